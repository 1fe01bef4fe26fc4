import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { getRecord, updateRecord } from '../../src/records.ts';
import { sleep, useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'planner', 'finance', 'staff'], { scanDelayMs: 0 });

const control = async (op: string, body: Record<string, unknown>) => {
  const res = await fetch(`${service().base}/__control/tour-cost-claims/${op}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  assert.equal(res.status, 200, await res.clone().text());
  return res.json();
};
const upload = async (user: string, content = '%PDF-1.4 voucher', scene = 'tour_cost_claim_business') => {
  const form = new FormData();
  form.append('scene', scene);
  form.append('file', new Blob([content], { type: 'application/pdf' }), '发票.pdf');
  return service().call('POST', '/api/files/controlled-upload', { token: tokens[user], form });
};
const scanned = async (user: string, id: string) => {
  for (let i = 0; i < 20; i++) {
    const s = await data(user, 'GET', `/api/files/controlled/${id}/scan-status`);
    if (s.scan_status !== 'pending') return s.scan_status;
    await sleep(20);
  }
  return 'pending';
};

async function context() {
  const departures = await data('admin', 'GET', '/api/tour-departures?per_page=5');
  const stores = await data('planner', 'GET', '/api/stores/current');
  const agents = await data('planner', 'GET', '/api/ground-agents?per_page=5');
  const orders = await data('admin', 'GET', '/api/orders/scattered-tour-plans?per_page=5');
  return { departureId: (departures.data ?? departures)[0].departure_id ?? (departures.data ?? departures)[0].id, storeId: stores[0].store_id, agent: agents.data[0], orderId: orders.data[0].order_id };
}

async function voucher(user = 'planner') {
  const res = await upload(user);
  assert.equal(res.status, 200, res.text);
  const file = res.json.data;
  assert.equal(await scanned(user, file.file_id), 'clean');
  return { file_id: file.file_id, file_name: file.original_name, content_type: file.content_type, size: file.size };
}

const body = (ctx: Awaited<ReturnType<typeof context>>, attachments: unknown[], extra: Record<string, unknown> = {}) => ({
  store_id: ctx.storeId,
  departure_id: ctx.departureId,
  expense_category: 'meal',
  cost_source: 'additional_cost',
  payee_type: 'temporary',
  payee_name: '丽江餐厅',
  requested_amount: 1000,
  expense_date: '2026-12-01',
  description: '团餐费用',
  business_attachments: attachments,
  ...extra,
});

describe('tour cost claims', () => {
  test('create is replayed by its key, a body key must equal it; draft, submit and withdraw check their version and state', async () => {
    const ctx = await context();
    const v = await voucher();
    const key = 'desktop-cost-claim:k1';
    assert.equal((await call('planner', 'POST', '/api/tour-cost-claims', body(ctx, [v]))).status, 400, 'no header key');
    assert.equal((await call('planner', 'POST', '/api/tour-cost-claims', body(ctx, [v], { idempotency_key: 'other' }), { 'X-Idempotency-Key': key })).status, 400);
    const first = await data('planner', 'POST', '/api/tour-cost-claims', body(ctx, [v], { idempotency_key: key }), { 'X-Idempotency-Key': key });
    const again = await data('planner', 'POST', '/api/tour-cost-claims', body(ctx, [v], { idempotency_key: key }), { 'X-Idempotency-Key': key });
    assert.equal(again.claim_id, first.claim_id);
    const list = await data('planner', 'GET', `/api/tour-cost-claims?departure_id=${ctx.departureId}`);
    assert.equal(list.length, 1);
    assert.equal(first.status, 'draft');
    assert.equal(first.payee_name_snapshot, '丽江餐厅');

    const stale = await call('planner', 'PUT', `/api/tour-cost-claims/${first.claim_id}/draft`, body(ctx, [v], { version: first.version + 1, requested_amount: 800 }));
    assert.equal(stale.status, 409);
    const edited = await data('planner', 'PUT', `/api/tour-cost-claims/${first.claim_id}/draft`, body(ctx, [v], { version: first.version, requested_amount: 800 }));
    assert.equal(edited.requested_amount, 800);
    assert.equal((await call('planner', 'POST', `/api/tour-cost-claims/${first.claim_id}/submit`, { version: first.version })).status, 409);
    const submitted = await data('planner', 'POST', `/api/tour-cost-claims/${first.claim_id}/submit`, { version: edited.version });
    assert.equal(submitted.status, 'pending_finance');
    const bills = await data('finance', 'GET', '/api/payable-bills?source_type=departure_cost_claim&per_page=100');
    const bill = bills.data.find((b: any) => b.source_id === first.claim_id);
    assert.equal(bill.planned_amount, 800);
    assert.equal((await call('planner', 'POST', `/api/tour-cost-claims/${first.claim_id}/submit`, { version: submitted.version })).status, 409, 'only from an editable state');

    // a payment moves the claim
    const paid = await control('pay', { claim_id: first.claim_id, amount: 300 });
    assert.deepEqual([paid.paid_amount, paid.payment_status], [300, 'partially_paid']);
    const withdrawn = await data('planner', 'POST', `/api/tour-cost-claims/${first.claim_id}/withdraw`, { version: paid.version, review_remark: '申请人撤回' });
    assert.equal(withdrawn.status, 'withdrawn');
    const resubmitted = await data('planner', 'POST', `/api/tour-cost-claims/${first.claim_id}/submit`, { version: withdrawn.version });
    assert.equal(resubmitted.generated_payable_bill_id, withdrawn.generated_payable_bill_id, 'the same payable again');
  });

  test('submit and withdraw are writes of the claim’s store: refused once the applicant no longer acts for it', async () => {
    const ctx = await context();
    const key = 'desktop-cost-claim:store-1';
    const claim = await data('planner', 'POST', '/api/tour-cost-claims', body(ctx, [await voucher()], { idempotency_key: key }), { 'X-Idempotency-Key': key });
    const submitted = await data('planner', 'POST', `/api/tour-cost-claims/${claim.claim_id}/submit`, { version: claim.version });
    // the claim now stands in a store the planner does not act for
    const own = new Set(((await data('planner', 'GET', '/api/stores/current')) as any[]).map((s) => s.store_id));
    const other = ((await data('admin', 'GET', '/api/stores')) as any[]).find((s) => !own.has(s.store_id ?? s.id));
    assert.ok(other, 'a store the planner does not act for');
    const db = service().running.db;
    const rec = getRecord(db, 'tour-cost-claims', claim.claim_id)!;
    updateRecord(db, 'tour-cost-claims', rec.id, { ...rec.data, store_id: other.store_id ?? other.id });
    const moved = getRecord(db, 'tour-cost-claims', claim.claim_id)!;
    const withdraw = await call('planner', 'POST', `/api/tour-cost-claims/${claim.claim_id}/withdraw`, { version: moved.version, review_remark: '申请人撤回' });
    assert.equal(withdraw.status, 403, withdraw.text);
    assert.equal(getRecord(db, 'tour-cost-claims', claim.claim_id)!.data.status, submitted.status);
  });

  test('vouchers: another user’s, infected or of another scene are refused; scans can be scripted', async () => {
    const ctx = await context();
    const mine = await voucher('admin');
    const key = { 'X-Idempotency-Key': 'v1' };
    assert.equal((await call('planner', 'POST', '/api/tour-cost-claims', body(ctx, [mine]), key)).status, 400);
    const bad = await upload('planner', 'X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*');
    assert.equal(await scanned('planner', bad.json.data.file_id), 'infected');
    assert.equal((await call('planner', 'POST', '/api/tour-cost-claims', body(ctx, [{ file_id: bad.json.data.file_id }]), key)).status, 400);
    const other = await upload('planner', '%PDF-1.4', 'finance_payable_payment');
    assert.equal((await call('planner', 'POST', '/api/tour-cost-claims', body(ctx, [{ file_id: other.json.data.file_id }]), key)).status, 400);

    await control('scan-script', { states: ['pending', 'ready'], field: 'status' });
    const scripted = (await upload('planner')).json.data;
    const reads = [];
    for (let i = 0; i < 3; i++) reads.push(await data('planner', 'GET', `/api/files/controlled/${scripted.file_id}/scan-status`));
    assert.deepEqual(reads.map((r) => [r.status, r.scan_status]), [['pending', undefined], ['ready', undefined], ['ready', undefined]]);
    assert.equal((await call('planner', 'POST', '/api/tour-cost-claims', body(ctx, [{ file_id: scripted.file_id }]), key)).status, 200);
  });

  test('an order’s claim like an active one is a suspected duplicate unless acknowledged with a reason of five characters', async () => {
    const ctx = await context();
    const v = await voucher();
    const order = (extra: Record<string, unknown> = {}) => body(ctx, [v], { departure_id: '', order_id: ctx.orderId, ...extra });
    await data('planner', 'POST', '/api/tour-cost-claims', order(), { 'X-Idempotency-Key': 'o1' });
    const twin = await call('planner', 'POST', '/api/tour-cost-claims', order(), { 'X-Idempotency-Key': 'o2' });
    assert.equal(twin.status, 400);
    assert.match(twin.json.message, /疑似重复/);
    for (const [reason, status] of [['四个字符', 400], ['五个字原因', 200]] as const) {
      const res = await call('planner', 'POST', '/api/tour-cost-claims', order({ duplicate_warning_acknowledged: true, duplicate_warning_reason: reason }), { "X-Idempotency-Key": `o-${reason.length}-${status}` });
      assert.equal(res.status, status, reason);
    }
    assert.equal((await call('planner', 'POST', '/api/tour-cost-claims', order({ requested_amount: 999 }), { 'X-Idempotency-Key': 'o3' })).status, 200, 'another amount is no twin');
  });

  test('tickets give a short tokenless address of that claim’s file only; rights per code', async () => {
    const ctx = await context();
    const v = await voucher();
    const claim = await data('planner', 'POST', '/api/tour-cost-claims', body(ctx, [v]), { 'X-Idempotency-Key': 't1' });
    const ticket = await data('finance', 'POST', `/api/tour-cost-claims/${claim.claim_id}/attachments/${v.file_id}/access-ticket`);
    const file = await fetch(`${service().base}${ticket.access_url}`);
    assert.equal(file.status, 200);
    assert.equal(file.headers.get('x-content-type-options'), 'nosniff');
    assert.match(await file.text(), /^%PDF/);
    const other = await voucher();
    assert.equal((await call('finance', 'POST', `/api/tour-cost-claims/${claim.claim_id}/attachments/${other.file_id}/access-ticket`)).status, 404);
    assert.equal((await fetch(`${service().base}/api/tour-cost-claims/attachment-files/not-a-ticket`)).status, 404);

    for (const [user, method, path, payload] of [
      ['staff', 'GET', `/api/tour-cost-claims?departure_id=${ctx.departureId}`, undefined],
      ['finance', 'POST', '/api/tour-cost-claims', body(ctx, [v])],
      ['finance', 'POST', `/api/tour-cost-claims/${claim.claim_id}/withdraw`, { version: claim.version }],
    ] as const) {
      assert.equal((await call(user, method, path, payload, { 'X-Idempotency-Key': `p-${user}-${method}` })).status, 403, `${user} ${path}`);
    }
    const form = new FormData();
    form.append('scene', 'tour_cost_claim_business');
    form.append('file', new Blob(['%PDF-1.4'], { type: 'application/pdf' }), 'a.pdf');
    assert.equal((await service().call('POST', '/api/files/controlled-upload', { token: tokens.finance, form })).status, 403, 'file.create for the scene');
  });
});
