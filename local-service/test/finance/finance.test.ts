import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { filterPlanNodes, ledgerStatistics, planSummary } from '../../src/families/finance/rules.ts';
import { storeId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { call, data } = useResetService(['admin', 'finance', 'manager', 'staff']);
const ledger = async (query: string) => (await data('finance', 'GET', `/api/financial-records?per_page=500&${query}`)).data as any[];

describe('ledger figures', () => {
  test('the statistics of a query sum the same records the list selects', async () => {
    for (const query of ['', 'store_name=海淀门店', 'type=income&start_date=2000-01-01', 'keyword=团费']) {
      const records = await ledger(query);
      const stats = await data('finance', 'GET', `/api/financial-records/statistics?${query}`);
      assert.deepEqual(stats, ledgerStatistics(records), query);
    }
  });

  test('settlement and coupon costs count once per order, only with confirmed income', () => {
    const s = ledgerStatistics([
      { type: 'income', status: 'confirmed', amount: 1000, order_id: 'a', settlement_amount: 700, coupon_discount: 50 },
      { type: 'income', status: 'confirmed', amount: 500, order_id: 'a', settlement_amount: 700, coupon_discount: 50 },
      { type: 'income', status: 'pending', amount: 300, order_id: 'b', settlement_amount: 200, coupon_discount: 10 },
      { type: 'expense', status: 'confirmed', amount: 120, order_id: 'a' },
      { type: 'expense', status: 'pending', amount: 80 },
      { type: 'income', status: 'voided', amount: 999, order_id: 'c', settlement_amount: 900 },
    ]);
    assert.deepEqual(s, {
      income: 1500, expense: 120, settlement_cost: 700, coupon_expense: 50, combined_expense: 870,
      pending_income: 300, pending_expense: 80, gross_profit: 750,
    });
  });

  test('filter options list each store, employee and operator once; the export follows the query', async () => {
    const options = await data('finance', 'GET', '/api/financial-records/filter-options');
    assert.deepEqual(Object.keys(options).sort(), ['employeeName', 'operatorName', 'storeName']);
    assert.ok(options.storeName.includes('海淀门店') && new Set(options.employeeName).size === options.employeeName.length);
    const res = await call('finance', 'GET', '/api/financial-records/export?type=expense&status=confirmed');
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-type') ?? '', /^text\/csv/);
    const lines = res.text.replace(/^\ufeff/, '').split('\r\n');
    assert.equal(lines.length - 1, (await ledger('type=expense&status=confirmed')).length);
    assert.ok(lines.slice(1).every((l) => l.split(',')[1] === '支出' && l.split(',')[2] === '已确认'));
    assert.equal((await call('manager', 'GET', '/api/financial-records/statistics')).status, 403);
  });
});

describe('record transitions', () => {
  const byStatus = async (status: string) => (await ledger(`status=${status}`)).find((r) => !r.payment_id);
  const cases: [string, string, number, string?][] = [
    ['confirm', 'pending', 200, 'confirmed'],
    ['confirm', 'confirmed', 409],
    ['confirm', 'rejected', 409],
    ['reject', 'pending', 200, 'rejected'],
    ['reject', 'confirmed', 409],
    ['reject', 'voided', 409],
    ['void', 'confirmed', 200, 'voided'],
    ['void', 'rejected', 200, 'voided'],
    ['void', 'voided', 409],
  ];
  test('each operation leaves only from its states, with the auditor and remark', async () => {
    for (const [op, from, status, to] of cases) {
      const record = await byStatus(from);
      const res = await call('finance', 'POST', `/api/financial-records/${record.record_id}/${op}`, { audit_remark: `${op} 备注` });
      assert.equal(res.status, status, `${op} from ${from}: ${res.text}`);
      const after = await data('finance', 'GET', `/api/financial-records/${record.record_id}`);
      assert.equal(after.status, to ?? from, `${op} from ${from}`);
      if (to) assert.deepEqual([after.audit_remark, after.auditor_name], [`${op} 备注`, '李静']);
    }
  });

  test('confirming needs finance.audit; an unknown record is a 404', async () => {
    const record = await byStatus('pending');
    assert.equal((await call('manager', 'POST', `/api/financial-records/${record.record_id}/confirm`, {})).status, 403);
    assert.equal((await call('finance', 'POST', '/api/financial-records/00000000-0000-4000-8000-000000000000/void', {})).status, 404);
  });

  test('confirming the record of an order payment confirms that payment on the order', async () => {
    const record = (await ledger('status=pending')).find((r) => r.payment_id);
    assert.ok(record, 'a seeded record of a pending order payment');
    const before = await data('admin', 'GET', `/api/orders/${record.order_id}/payments`);
    assert.equal(before.find((p: any) => p.payment_id === record.payment_id).status, 'pending');
    await data('finance', 'POST', `/api/financial-records/${record.record_id}/confirm`, { audit_remark: '到账' });
    const payments = await data('admin', 'GET', `/api/orders/${record.order_id}/payments`);
    assert.equal(payments.find((p: any) => p.payment_id === record.payment_id).status, 'confirmed');
  });
});

describe('reconciliation filters', () => {
  test('action_required keeps undecided records, mismatch none of the seeded ones; the figures follow', async () => {
    const all = await ledger('order_only=true&type=income');
    const action = await ledger('order_only=true&type=income&reconciliation_status=action_required');
    assert.deepEqual(action.map((r) => r.record_id).sort(), all.filter((r) => r.status === 'pending').map((r) => r.record_id).sort());
    assert.deepEqual(await ledger('reconciliation_status=mismatch'), []);
    const stats = await data('finance', 'GET', '/api/financial-records/statistics?order_only=true&type=income&reconciliation_status=action_required');
    assert.equal(stats.income, 0);
  });
});

describe('record creation', () => {
  const body = (over: Record<string, unknown> = {}) => ({
    type: 'income', amount: 1288.46, description: '订单收款：门店现金', record_date: '2026-03-02', store_id: storeId('chaoyang'),
    store_name_snapshot: '朝阳总店', idempotency_key: 'desktop-financial-record:key-1', ...over,
  });

  test('the related route and departure typed into the form are kept on the record', async () => {
    const made = await data('finance', 'POST', '/api/financial-records', body({ idempotency_key: 'k-linked', record_date: '2099-12-31', product_name: '云南六日游', departure_name: '3月2日团' }));
    const listed = (await data('finance', 'GET', '/api/financial-records?per_page=5')).data.find((r: { record_id: string }) => r.record_id === made.record_id);
    assert.deepEqual([listed.product_name, listed.departure_name], ['云南六日游', '3月2日团']);
  });

  test('a pending record; the same key replays it, no second record', async () => {
    const before = (await data('finance', 'GET', '/api/financial-records?per_page=1')).total;
    const first = await data('finance', 'POST', '/api/financial-records', body());
    const again = await call('finance', 'POST', '/api/financial-records', body());
    assert.equal(again.json.data.record_id, first.record_id);
    assert.deepEqual([first.status, first.amount, first.category_name, first.operator_name], ['pending', 1288.46, '订单收款', '李静']);
    assert.equal((await data('finance', 'GET', '/api/financial-records?per_page=1')).total, before + 1);
  });

  test('refusals: fields, date, rights', async () => {
    const cases: [string, Record<string, unknown>, number][] = [
      ['finance', body({ idempotency_key: 'k2', amount: 0 }), 400],
      ['finance', body({ idempotency_key: 'k2b', amount: 1288.456 }), 400],
      ['finance', body({ idempotency_key: 'k3', description: ' ' }), 400],
      ['finance', body({ idempotency_key: 'k4', type: 'transfer' }), 400],
      ['finance', body({ idempotency_key: 'k5', record_date: '02/03/2026' }), 400],
      ['manager', body({ idempotency_key: 'k6' }), 403],
    ];
    for (const [user, b, status] of cases) assert.equal((await call(user, 'POST', '/api/financial-records', b)).status, status, JSON.stringify(b));
  });
});

describe('receivable plan', () => {
  test('an answer of list, total and summary, paged by ten; the tabs split the nodes', async () => {
    const all = await data('finance', 'GET', '/api/financial-records/receivable-plan?per_page=500');
    assert.ok(all.total > 10 && all.list.length === all.total);
    const first = await data('finance', 'GET', '/api/financial-records/receivable-plan');
    assert.equal(first.list.length, 10);
    const counts: Record<string, number> = {};
    for (const status of ['pending', 'overdue', 'confirmed']) {
      counts[status] = (await data('finance', 'GET', `/api/financial-records/receivable-plan?per_page=500&status=${status}`)).total;
      assert.ok(counts[status] > 0, status);
    }
    assert.equal(counts.pending + counts.overdue + counts.confirmed, all.total);
    assert.equal(all.summary.selected_amount, Math.round((all.summary.pending_amount + all.summary.confirmed_amount) * 100) / 100);
    assert.equal((await call('manager', 'GET', '/api/financial-records/receivable-plan')).status, 403);
  });

  test('overdue is unpaid and due before today; keyword and dates select', () => {
    const nodes = [
      { record_id: '1', status: 'pending', record_date: '2026-03-09', amount: 100, order_no: 'TO1' },
      { record_id: '2', status: 'pending', record_date: '2026-03-10', amount: 200, order_no: 'TO2' },
      { record_id: '3', status: 'confirmed', record_date: '2026-03-01', amount: 300, order_no: 'TO1' },
    ];
    const ids = (q: Record<string, unknown>) => filterPlanNodes(nodes, q, '2026-03-10').map((n) => n.record_id);
    assert.deepEqual(ids({ status: 'overdue' }), ['1']);
    assert.deepEqual(ids({ status: 'pending' }), ['2']);
    assert.deepEqual(ids({ status: 'confirmed' }), ['3']);
    assert.deepEqual(ids({ keyword: 'TO1' }), ['1', '3']);
    assert.deepEqual(ids({ start_date: '2026-03-05', end_date: '2026-03-09' }), ['1']);
    assert.deepEqual(planSummary(nodes, '2026-03-10'), { selected_amount: 600, pending_amount: 300, confirmed_amount: 300, overdue_amount: 100 });
  });
});

describe('payables and invoices', () => {
  test('lists with their permissions and status filters', async () => {
    const bills = await data('finance', 'GET', '/api/payable-bills?per_page=100');
    assert.ok(bills.total >= 10);
    assert.deepEqual(new Set(bills.data.map((b: any) => b.status)), new Set(['pending', 'pending_review', 'paid']));
    assert.ok((await data('finance', 'GET', '/api/payable-bills?status=paid')).data.every((b: any) => b.outstanding_amount === 0));
    const invoices = await data('finance', 'GET', '/api/invoice-applications?per_page=100');
    assert.ok(invoices.data.some((a: any) => a.status === 'issued' && a.invoice_no));
    assert.equal((await call('staff', 'GET', '/api/payable-bills')).status, 403);
    assert.equal((await call('staff', 'GET', '/api/invoice-applications')).status, 403);
  });
});
