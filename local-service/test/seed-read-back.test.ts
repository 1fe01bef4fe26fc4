// Every seeded record, read through the routes that edit it and sent back unchanged, is accepted:
// the seed keeps the service's own rules.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from './helpers.ts';

const { call, data } = useResetService(['admin']);

type Doc = Record<string, any>;
const rows = async (path: string): Promise<Doc[]> => {
  const page = await data('admin', 'GET', `/api/${path}${path.includes('?') ? '&' : '?'}per_page=500`);
  return Array.isArray(page) ? page : page.data ?? page.list;
};

// [family, list, the write of one record: method, path and body made from the record as read; null for a record closed to edits]
const families: [string, string, (r: Doc) => [string, string, unknown] | null][] = [
  ['ground agents', 'ground-agents', (r) => ['PUT', `/api/ground-agents/${r.agent_id}`, r]],
  ['customers', 'customers', (r) => ['PUT', `/api/customers/${r.customer_id}`, { ...r, tag_ids: r.custom_fields?.tag_ids }]],
  ['intent customers', 'intent-customers', (r) => (r.status === 'converted' ? null : ['PUT', `/api/intent-customers/${r.intent_customer_id}`, r])],
  ['goods suppliers', 'goods-suppliers', (r) => ['PUT', `/api/goods-suppliers/${r.supplier_id}`, r]],
];

describe('seeded records go back through their edit routes unchanged', () => {
  for (const [family, list, write] of families) {
    test(family, async () => {
      const all = await rows(list);
      assert.ok(all.length > 0, `${family}: seeded`);
      for (const r of all) {
        const one = write(r);
        if (!one) continue;
        const [method, path, body] = one;
        const res = await call('admin', method, path, body);
        assert.ok(res.status === 200 || res.status === 204, `${family} ${path}: ${res.status} ${res.text}`);
      }
    });
  }

  test("a customer's spending in the list is the one of its detail", async () => {
    for (const c of await rows('customers')) {
      const profile = await data('admin', 'GET', `/api/customers/${c.customer_id}/profile`);
      assert.deepEqual([profile.total_spent, profile.order_count], [c.total_spent, c.order_count], c.customer_name);
    }
  });

  test('ledger rows that name an order name one the order correction accepts', async () => {
    const linked = (await rows('financial-records')).filter((r) => r.order_id);
    assert.ok(linked.length > 0);
    for (const id of new Set(linked.map((r) => r.order_id as string))) {
      const order = await data('admin', 'GET', `/api/orders/${id}`);
      const fields = ['customer_name', 'contact_person', 'contact_phone', 'product_name', 'destination', 'order_date', 'departure_date', 'return_date', 'total_amount', 'cost_amount', 'deposit_amount', 'deposit_ticket_no', 'group_fee_ticket_no', 'remark'];
      const body = { ...Object.fromEntries(fields.filter((f) => order[f] !== undefined && order[f] !== null).map((f) => [f, order[f]])), correction_reason: '核对' };
      const res = await call('admin', 'PUT', `/api/orders/${id}/finance-correction`, body);
      assert.equal(res.status, 200, `order ${id}: ${res.text}`);
    }
  });
});

test('a seeded payment or refund names the receiving account it was booked on, masked as that account is', async () => {
  const accounts = new Map((await rows('receiving-accounts')).map((a) => [a.account_id, a]));
  const snapshot = (v: unknown): Doc => (typeof v === 'string' ? JSON.parse(v) : v) as Doc;
  let seen = 0;
  for (const o of (await rows('orders')).slice(0, 12)) {
    const payments: Doc[] = await data('admin', 'GET', `/api/orders/${o.order_id}/payments`);
    const refunds: Doc[] = await data('admin', 'GET', `/api/orders/${o.order_id}/refunds`);
    const booked: [string, unknown][] = [
      ...payments.map((p): [string, unknown] => [p.receiving_account_id, p.receiving_account_snapshot]),
      ...refunds.filter((r) => r.actual_payment_account_snapshot).map((r): [string, unknown] => [r.payment_account_id, r.actual_payment_account_snapshot]),
    ];
    for (const [id, kept] of booked) {
      const account = accounts.get(id);
      assert.ok(account, `${o.order_no}: account ${id} exists`);
      const shot = snapshot(kept);
      assert.deepEqual([shot.account_alias, shot.bank_name, shot.masked_account_no], [account.account_alias, account.bank_name, account.masked_account_no], o.order_no);
      assert.equal(shot.account_no, undefined, `${o.order_no}: no whole number`);
      seen++;
    }
  }
  assert.ok(seen > 0);
});
