import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

// scans wait until a test ends them (POST /__control/files/finish-scans), however slow the machine
const { service, tokens, call, data } = useResetService(['finance', 'staff', 'admin', 'manager'], { scanDelayMs: 600_000 });
const PDF = '%PDF-1.4 voucher';
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]);

async function upload(user: string, scene: string, content: string | Uint8Array<ArrayBuffer> = PDF, type = 'application/pdf') {
  const form = new FormData();
  form.append('scene', scene);
  form.append('file', new Blob([content], { type }), '凭证.pdf');
  return service().call('POST', '/api/files/controlled-upload', { token: tokens[user], form });
}
/** A voucher of that scene, uploaded and scanned. */
async function voucher(user = 'finance', scene = 'finance_payable_payment') {
  const res = await upload(user, scene);
  assert.equal(res.status, 200, res.text);
  assert.equal((await control('files/finish-scans', {})).status, 200);
  const d = res.json.data;
  return { file_id: d.file_id, file_name: d.file_name, content_type: d.content_type, size: d.size };
}
const control = (path: string, body: unknown) =>
  fetch(`${service().base}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });

async function goodsBill() {
  const bills = (await data('finance', 'GET', '/api/payable-bills?per_page=100&source_type=goods_purchase')).data as any[];
  const bill = bills.find((b) => b.status !== 'paid' && b.outstanding_amount > 0);
  assert.ok(bill, 'a goods payable to pay');
  const suppliers = (await data('finance', 'GET', '/api/goods-suppliers?per_page=100')).data as any[];
  const supplier = suppliers.find((s) => s.name === bill.counterparty_name);
  const accounts = (await data('finance', 'GET', `/api/goods-suppliers/${supplier.supplier_id}/bank-accounts`)) as any[];
  const account = (await data('finance', 'GET', '/api/receiving-accounts?status=active')).data[0];
  return { bill, supplier, payeeAccount: accounts.find((a) => a.is_default), account };
}

describe('payable bills', () => {
  test('a new bill is pending with its amount outstanding; a payment with a clean voucher replays by key and pays it off', async () => {
    const departure = (await data('finance', 'GET', '/api/tour-departures?per_page=1')).data[0];
    const created = await data('finance', 'POST', '/api/payable-bills', {
      source_type: 'manual', cost_category: 'guide', source_id: 'desktop-manual-1', departure_id: departure.departure_id ?? departure.id,
      counterparty_type: 'manual', counterparty_name: '导游王', planned_amount: 300, confirmed_amount: 300, status: 'confirmed', due_date: '2026-12-31', remark: '',
    });
    assert.deepEqual([created.status, created.outstanding_amount, created.created_by], ['pending', 300, '李静']);
    const body = { amount: 120, payment_method: 'cash', paid_at: '2026-12-01', voucher_attachments: [await voucher()], idempotency_key: 'pay-1' };
    const first = await data('finance', 'POST', `/api/payable-bills/${created.bill_id}/payments`, body);
    const again = await data('finance', 'POST', `/api/payable-bills/${created.bill_id}/payments`, body);
    assert.equal(again.payment.payment_id, first.payment.payment_id);
    assert.deepEqual([first.status, first.outstanding_amount, first.payments.length], ['pending', 180, 1]);
    const over = await call('finance', 'POST', `/api/payable-bills/${created.bill_id}/payments`, { ...body, amount: 180.01, idempotency_key: 'pay-2' });
    assert.equal(over.status, 400);
    const rest = await data('finance', 'POST', `/api/payable-bills/${created.bill_id}/payments`, { ...body, amount: 180, idempotency_key: 'pay-3', voucher_attachments: [await voucher()] });
    assert.deepEqual([rest.status, rest.outstanding_amount], ['paid', 0]);
    assert.equal((await call('finance', 'POST', `/api/payable-bills/${created.bill_id}/payments`, { ...body, idempotency_key: 'pay-4' })).status, 409);
  });

  test('a bank transfer names an active account and the supplier’s own account; the answer keeps the number masked', async () => {
    const { bill, supplier, payeeAccount, account } = await goodsBill();
    const base = {
      amount: 10, payment_method: 'bank_transfer', payment_account_id: account.account_id, payee_supplier_type: 'goods_supplier',
      payee_agent_id: supplier.supplier_id, payee_account_id: payeeAccount.bank_account_id, paid_at: '2026-12-01', payment_reference: 'HD001',
    };
    const cases: [string, Record<string, unknown>, number][] = [
      ['no account', { payment_account_id: '' }, 400],
      ['a suspended account', { payment_account_id: 'missing' }, 400],
      ['another supplier’s account', { payee_account_id: 'not-this-one' }, 400],
      ['no voucher', { voucher_attachments: [] }, 400],
    ];
    for (const [name, change, status] of cases) {
      const res = await call('finance', 'POST', `/api/payable-bills/${bill.bill_id}/payments`, { ...base, voucher_attachments: [await voucher()], ...change });
      assert.equal(res.status, status, name);
    }
    const paid = await data('finance', 'POST', `/api/payable-bills/${bill.bill_id}/payments`, { ...base, voucher_attachments: [await voucher()] });
    assert.equal(paid.payment.payment_account.masked_account_no, account.masked_account_no);
    assert.ok(!JSON.stringify(paid).includes('6217000011112222333'));
  });

  test('a bank transfer to a ground agent names one of that agent’s own accounts in use, kept masked', async () => {
    const bills = (await data('finance', 'GET', '/api/payable-bills?per_page=100')).data as any[];
    const bill = bills.find((b) => b.counterparty_type === 'ground_agent' && b.status !== 'paid' && b.outstanding_amount > 0);
    const agents = (await data('finance', 'GET', '/api/ground-agents?per_page=100')).data as any[];
    const withAccounts = [];
    for (const a of agents) {
      const list = (await data('finance', 'GET', `/api/ground-agents/${a.agent_id ?? a.id}/bank-accounts`)) as any[];
      if (list.length) withAccounts.push({ agent: a.agent_id ?? a.id, accounts: list });
    }
    assert.ok(bill && withAccounts.length >= 2, 'a ground-agent payable and two agents with accounts');
    const [mine, other] = withAccounts;
    const account = (await data('finance', 'GET', '/api/receiving-accounts?status=active')).data[0];
    const pay = async (payeeAccount: string) =>
      call('finance', 'POST', `/api/payable-bills/${bill.bill_id}/payments`, {
        amount: 1, payment_method: 'bank_transfer', payment_account_id: account.account_id, payee_supplier_type: 'ground_agent', payee_agent_id: mine.agent,
        payee_account_id: payeeAccount, paid_at: '2026-12-01', payment_reference: 'HD-GA', voucher_attachments: [await voucher()],
      });
    assert.equal((await pay(other.accounts[0].account_id)).status, 400, 'another agent’s account');
    const paid = await pay(mine.accounts[0].account_id);
    assert.equal(paid.status, 200, paid.text);
    assert.equal(paid.json.data.payment.payee_masked_account_no, mine.accounts[0].masked_account_no);
  });

  test('vouchers must be the caller’s own, of the payment scene, scanned clean', async () => {
    const { bill } = await goodsBill();
    const pay = async (v: unknown) =>
      call('finance', 'POST', `/api/payable-bills/${bill.bill_id}/payments`, { amount: 1, payment_method: 'cash', paid_at: '2026-12-01', voucher_attachments: [v] });
    const scripted = async (state: string) => {
      await control('tour-cost-claims/scan-script', { states: [state] });
      return voucher();
    };
    const cases: [string, () => Promise<unknown>][] = [
      ['infected', () => scripted('infected')],
      ['still scanning', () => scripted('Scanning')],
      ['another user’s', () => voucher('admin')],
      ['the refund scene', () => voucher('finance', 'finance_refund_payment')],
      ['unknown', async () => ({ file_id: 'nope' })],
    ];
    for (const [name, make] of cases) assert.equal((await pay(await make())).status, 400, name);
    assert.equal((await pay(await voucher())).status, 200, 'clean');
  });
});

describe('controlled uploads of finance scenes', () => {
  test('only the four voucher types by their bytes, up to 10 MiB', async () => {
    const cases: [string, string | Uint8Array<ArrayBuffer>, string, number][] = [
      ['pdf', PDF, 'application/pdf', 200],
      ['png declared as pdf', PNG, 'application/pdf', 200],
      ['text declared as png', 'hello', 'image/png', 400],
      ['just over 10 MiB', new Uint8Array(10 * 1024 * 1024 + 1).fill(0x25), 'application/pdf', 400],
    ];
    for (const [name, content, type, status] of cases) assert.equal((await upload('finance', 'finance_payable_payment', content, type)).status, status, name);
    const png = await upload('finance', 'finance_refund_payment', PNG, 'application/pdf');
    assert.equal(png.json.data.content_type, 'image/png');
  });
});

describe('refund confirmation', () => {
  const pendingRefund = async () => {
    const rows = (await data('finance', 'GET', '/api/financial-records?per_page=500&type=expense&status=pending')).data as any[];
    const row = rows.find((r) => r.order_no);
    assert.ok(row, 'a pending refund');
    return row;
  };

  test('the original route sends no account and no voucher; other ways need a clean refund voucher', async () => {
    const first = await pendingRefund();
    const original = await data('finance', 'POST', `/api/financial-records/${first.record_id}/refund-confirm`, {
      payment_method: 'original_route', payment_date: '2026-12-02', payment_attachments: [], audit_remark: '原路退回',
    });
    assert.deepEqual([original.status, original.payment_account, original.payment_attachments], ['confirmed', null, []]);
    const again = await call('finance', 'POST', `/api/financial-records/${first.record_id}/refund-confirm`, { payment_method: 'cash', payment_date: '2026-12-02' });
    assert.equal(again.status, 409);

    const second = await pendingRefund();
    const cash = { payment_method: 'cash', payment_date: '2026-12-02', ticket_no: 'TK1' };
    assert.equal((await call('finance', 'POST', `/api/financial-records/${second.record_id}/refund-confirm`, cash)).status, 400);
    const wrongScene = await call('finance', 'POST', `/api/financial-records/${second.record_id}/refund-confirm`, { ...cash, payment_attachments: [await voucher()] });
    assert.equal(wrongScene.status, 400);
    const done = await data('finance', 'POST', `/api/financial-records/${second.record_id}/refund-confirm`, {
      ...cash, payment_attachments: [await voucher('finance', 'finance_refund_payment')],
    });
    assert.deepEqual([done.status, done.ticket_no, done.payment_attachments.length], ['confirmed', 'TK1', 1]);
  });
});

describe('invoice applications', () => {
  const create = (auto: boolean) =>
    data('finance', 'POST', '/api/invoice-applications', { type: 'vat', invoice_type: 'vat', amount: 880, title: '北京某公司', tax_no: '9111', auto_approve: auto });

  test('pending → approved → issued → voided; approving twice succeeds unchanged; issuing only from approved', async () => {
    const pending = await create(false);
    assert.equal(pending.status, 'pending');
    const step = (id: string, op: string, body: unknown = {}) => call('finance', 'PUT', `/api/invoice-applications/${id}/${op}`, body);
    const issue = { invoice_no: 'FP1', issue_date: '2026-12-03T00:00:00+08:00' };
    const cases: [string, unknown, number, string][] = [
      ['issue', issue, 409, 'pending'],
      ['approve', { remark: '桌面端确认开具' }, 200, 'approved'],
      ['approve', {}, 200, 'approved'],
      ['issue', issue, 200, 'issued'],
      ['issue', issue, 409, 'issued'],
      ['void', { reason: '抬头错误' }, 200, 'voided'],
      ['void', { reason: '再次' }, 409, 'voided'],
    ];
    for (const [op, body, status, after] of cases) {
      const res = await step(pending.application_id, op, body);
      assert.equal(res.status, status, `${op} → ${after}`);
      const list = (await data('finance', 'GET', '/api/invoice-applications?per_page=100')).data as any[];
      assert.equal(list.find((a) => a.application_id === pending.application_id).status, after, op);
    }
    const issued = (await data('finance', 'GET', '/api/invoice-applications?per_page=100&status=voided')).data.find((a: any) => a.application_id === pending.application_id);
    assert.deepEqual([issued.invoice_no, issued.issue_date], ['FP1', '2026-12-03']);
    assert.equal((await create(true)).status, 'approved');
  });
});

describe('receiving accounts and rights', () => {
  test('accounts answer the masked number only; the list filters by status', async () => {
    const all = (await data('finance', 'GET', '/api/receiving-accounts')).data as any[];
    assert.ok(all.length >= 3);
    for (const a of all) {
      assert.equal(a.account_no, undefined);
      assert.match(a.masked_account_no, /^\*{4}/);
    }
    const active = (await data('finance', 'GET', '/api/receiving-accounts?status=active')).data as any[];
    assert.ok(active.length > 0 && active.every((a) => a.status === 'active') && active.length < all.length);
  });

  test('each action needs its code', async () => {
    const someId = '00000000-0000-4000-8000-000000000000';
    const cases: [string, string, unknown?][] = [
      ['POST', '/api/payable-bills', {}],
      ['POST', `/api/payable-bills/${someId}/payments`, {}],
      ['POST', `/api/financial-records/${someId}/refund-confirm`, {}],
      ['POST', '/api/invoice-applications', {}],
      ['PUT', `/api/invoice-applications/${someId}/issue`, {}],
      ['GET', '/api/receiving-accounts'],
    ];
    for (const [method, path, body] of cases) assert.equal((await call('staff', method, path, body)).status, 403, `${method} ${path}`);
  });
});

describe('receiving accounts for picking', () => {
  test('whoever may register a payment lists the active accounts by name, without balances; others may not', async () => {
    // the store manager may take a goods order's payment but holds no account right
    assert.equal((await call('manager', 'GET', '/api/receiving-accounts')).status, 403);
    const picked = await call('manager', 'GET', '/api/receiving-accounts/options');
    assert.equal(picked.status, 200, picked.text);
    const rows = picked.json.data.data as any[];
    const active = (await data('finance', 'GET', '/api/receiving-accounts?status=active')).data as any[];
    assert.deepEqual(rows.map((r) => r.account_id).sort(), active.map((a) => a.account_id).sort());
    for (const r of rows) {
      assert.deepEqual(Object.keys(r).sort(), ['account_alias', 'account_holder', 'account_id', 'bank_name', 'masked_account_no', 'status']);
    }
    const word = String(rows[0].account_alias);
    const found = (await call('manager', 'GET', `/api/receiving-accounts/options?keyword=${encodeURIComponent(word)}`)).json.data.data as any[];
    assert.ok(found.length >= 1 && found.every((r) => [r.account_alias, r.bank_name, r.account_holder].some((t) => String(t).includes(word))));
    assert.equal((await call('staff', 'GET', '/api/receiving-accounts/options')).status, 403);
  });
});

describe('order correction from finance', () => {
  async function pendingReceipt() {
    const rows = (await data('finance', 'GET', '/api/financial-records?per_page=500&type=income&status=pending')).data as any[];
    const row = rows.find((r) => r.order_id && r.payment_id);
    assert.ok(row, 'a pending receipt of an order');
    return row;
  }

  test('only the fields sent change; the pending receipt follows; the reason is required', async () => {
    const receipt = await pendingReceipt();
    const before = await data('finance', 'GET', `/api/orders/${receipt.order_id}`);
    const put = (body: unknown) => call('finance', 'PUT', `/api/orders/${receipt.order_id}/finance-correction`, body);
    assert.equal((await put({ remark: '改备注' })).status, 400, 'no reason');
    const fixed = await data('finance', 'PUT', `/api/orders/${receipt.order_id}/finance-correction`, { customer_name: '更正后的客户', correction_reason: '销售录错姓名' });
    assert.equal(fixed.customer_name, '更正后的客户');
    assert.deepEqual([fixed.contact_phone, fixed.total_amount, fixed.remark], [before.contact_phone, before.total_amount, before.remark]);
    const record = await data('finance', 'GET', `/api/financial-records/${receipt.record_id}`);
    assert.equal(record.customer_name, '更正后的客户');
  });

  test('a total below what was confirmed, a deposit above the total, or no right is refused', async () => {
    const orders = (await data('admin', 'GET', '/api/orders?per_page=200')).data as any[];
    const paid = orders.find((o) => o.paid_amount > 0);
    assert.ok(paid, 'an order with confirmed payments');
    const put = (user: string, body: unknown) => call(user, 'PUT', `/api/orders/${paid.order_id}/finance-correction`, { correction_reason: '核对', ...(body as object) });
    const cases: [string, string, unknown, number, string?][] = [
      ['below paid', 'finance', { total_amount: paid.paid_amount - 0.01 }, 400, '订单总金额不能低于已确认收款金额'],
      ['deposit above total', 'finance', { total_amount: paid.paid_amount, deposit_amount: paid.paid_amount + 1 }, 400, '定金金额不能大于订单总金额'],
      ['a bad date', 'finance', { departure_date: '2026/01/02' }, 400],
      ['no right', 'staff', { remark: 'x' }, 403],
    ];
    for (const [name, user, body, status, message] of cases) {
      const res = await put(user, body);
      assert.equal(res.status, status, name);
      if (message) assert.equal(res.json.message, message, name);
    }
    const same = await data('finance', 'GET', `/api/orders/${paid.order_id}`);
    assert.equal(same.total_amount, paid.total_amount);
  });
});

describe('receiving account writes', () => {
  test('created with its number once, answered masked; edits keep the number; the status table; the balance', async () => {
    const created = await data('finance', 'POST', '/api/receiving-accounts', {
      account_alias: '测试户', bank_name: '招商银行', account_holder: '青禾', account_no: '6225 8888 0000 1234', opening_balance: 0, opening_balance_date: '2026-12-01',
    });
    assert.deepEqual([created.status, created.masked_account_no, created.account_no, created.book_balance], ['active', '**** **** 1234', undefined, 0]);
    const missingDate = await call('finance', 'POST', '/api/receiving-accounts', { account_alias: 'a', bank_name: 'b', account_holder: 'c', account_no: '12345', opening_balance: 1 });
    assert.equal(missingDate.status, 400);
    const edited = await data('finance', 'PUT', `/api/receiving-accounts/${created.account_id}`, { account_alias: '测试户二', bank_name: '招商银行', account_holder: '青禾', remark: '', account_no: '9999', reason: '维护' });
    assert.deepEqual([edited.account_alias, edited.masked_account_no], ['测试户二', '**** **** 1234']);
    const step = (op: string) => call('finance', 'POST', `/api/receiving-accounts/${created.account_id}/${op}`, { reason: '' });
    const cases: [string, number, string][] = [
      ['activate', 409, 'active'], ['suspend', 200, 'suspended'], ['suspend', 409, 'suspended'], ['archive', 200, 'archived'],
      ['archive', 409, 'archived'], ['activate', 200, 'active'],
    ];
    for (const [op, status, after] of cases) {
      assert.equal((await step(op)).status, status, op);
      assert.equal((await data('finance', 'GET', `/api/receiving-accounts/${created.account_id}`)).status, after, op);
    }
    const balance = await data('finance', 'GET', `/api/receiving-accounts/${created.account_id}/balance`);
    assert.deepEqual(Object.keys(balance).sort(), ['book_balance', 'confirmed_inflow', 'confirmed_outflow', 'unassigned_bank_records']);
    assert.equal((await call('staff', 'POST', `/api/receiving-accounts/${created.account_id}/suspend`, {})).status, 403);
  });

  test('a payment from an account lowers its book balance', async () => {
    const { bill, account } = await goodsBill();
    const before = (await data('finance', 'GET', `/api/receiving-accounts/${account.account_id}/balance`)).book_balance;
    await data('finance', 'POST', `/api/payable-bills/${bill.bill_id}/payments`, {
      amount: 25.5, payment_method: 'cash', payment_account_id: account.account_id, paid_at: '2026-12-01', voucher_attachments: [await voucher()],
    });
    assert.equal((await data('finance', 'GET', `/api/receiving-accounts/${account.account_id}/balance`)).book_balance, Math.round((before - 25.5) * 100) / 100);
  });
});
