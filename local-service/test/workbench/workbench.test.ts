import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mondayOf } from '../../src/families/workbench/rules.ts';
import { storeId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
const users = ['admin', 'manager', 'finance', 'staff', 'custom', 'rootmanager', 'nocodes'];

before(async () => {
  svc = await startService();
  for (const u of users) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const get = async (user: string, path: string) => svc.call('GET', path, { token: tokens[user] });
const data = async (user: string, path: string) => {
  const res = await get(user, path);
  assert.equal(res.status, 200, `${user} ${path}: ${res.text}`);
  return res.json.data;
};
const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);

describe('permissions of the shell and workbench operations', () => {
  const cases: [string, string, number][] = [
    ['staff', '/api/enterprises/info', 403],
    ['nocodes', '/api/enterprises/info', 200],
    ['rootmanager', '/api/enterprises/info', 200],
    ['staff', '/api/statistics/personal', 403],
    ['staff', '/api/statistics/dashboard-summary', 403],
    ['manager', '/api/statistics/dashboard-summary', 200],
    ['manager', '/api/statistics/finance/overview', 403],
    ['finance', '/api/statistics/finance/overview', 200],
    ['manager', '/api/financial-records', 403],
    ['staff', '/api/todos', 200],
    ['staff', '/api/messages/unread-count', 200],
  ];
  for (const [user, path, status] of cases) {
    test(`${user} GET ${path} -> ${status}`, async () => {
      const res = await get(user, path);
      assert.equal(res.status, status, res.text);
      if (status === 403) assert.ok(res.json.data.required_permission, 'names the missing code');
    });
  }

  test('a store manager cannot read the figures of another store', async () => {
    const res = await get('manager', `/api/statistics/dashboard-summary?store_id=${storeId('chaoyang')}`);
    assert.equal(res.status, 403);
    assert.equal((await get('manager', `/api/statistics/dashboard-summary?store_id=${storeId('haidian')}`)).status, 200);
  });
});

describe('shell', () => {
  test('enterprise information carries the brand and the receipt-print settings', async () => {
    const info = await data('admin', '/api/enterprises/info');
    assert.equal(info.name, '青禾国际旅行社有限公司');
    assert.equal(info.short_name, '青禾旅行');
    assert.equal(typeof info.logo, 'string');
    const r = info.receipt_print_settings;
    assert.equal(r.fields.length, 16);
    assert.ok(r.fields.every((f: any) => typeof f.id === 'string' && typeof f.visible === 'boolean'));
    for (const k of ['line_width', 'font_mode', 'line_spacing', 'left_margin', 'feed_lines', 'copies', 'cut_paper', 'title', 'footer']) {
      assert.ok(k in r, k);
    }
  });

  test('a profile without codes of its own, whose role record has them', async () => {
    const me = await data('nocodes', '/api/users/current');
    assert.deepEqual(me.permissions, []);
    assert.deepEqual(me.role_data.permissions, []);
    const roles = await data('nocodes', '/api/roles?page=1&per_page=500');
    const role = roles.data.find((x: any) => x.role_id === me.role_id);
    assert.ok(role.permissions.includes('role.view') && role.permissions.length > 5);
  });

  test('the root store manager is root with the store-manager role', async () => {
    const me = await data('rootmanager', '/api/users/current');
    assert.equal(me.is_root, true);
    assert.equal(me.role, 'store_manager');
  });

  test('unread count counts the unread messages of the user only', async () => {
    const counts = await Promise.all(['admin', 'manager'].map(async (u) => (await data(u, '/api/messages/unread-count')).count));
    for (const c of counts) assert.ok(Number.isInteger(c) && c > 0);
    const adminId = (await data('admin', '/api/users/current')).user_id;
    const expected = (svc.running.db.prepare("SELECT data FROM records WHERE collection = 'messages'").all() as { data: string }[])
      .map((r) => JSON.parse(r.data))
      .filter((m) => m.recipient_user_id === adminId && !m.is_read).length;
    assert.equal(counts[0], expected);
  });
});

describe('todos', () => {
  test('list answers {items} with the fields the workbench reads', async () => {
    const { items } = await data('staff', '/api/todos');
    assert.ok(items.length >= 4);
    for (const t of items) {
      for (const k of ['id', 'title', 'description', 'completed', 'readonly', 'due_date', 'priority']) assert.ok(k in t, k);
      assert.ok(['low', 'medium', 'high', 'urgent'].includes(t.priority));
    }
    assert.ok(items.some((t: any) => t.readonly) && items.some((t: any) => t.completed));
  });

  test('toggling a todo is kept; a read-only one is refused and unchanged', async () => {
    const { items } = await data('manager', '/api/todos');
    const open = items.find((t: any) => !t.readonly && !t.completed);
    const res = await svc.call('PUT', `/api/todos/${open.id}`, { token: tokens.manager, body: { completed: true } });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.json.data.completed, true);
    const after1 = (await data('manager', '/api/todos')).items.find((t: any) => t.id === open.id);
    assert.equal(after1.completed, true);

    const locked = items.find((t: any) => t.readonly);
    const refused = await svc.call('PUT', `/api/todos/${locked.id}`, { token: tokens.manager, body: { completed: true } });
    assert.equal(refused.status, 400);
    assert.match(refused.json.message, /系统生成待办/);
    assert.equal((await data('manager', '/api/todos')).items.find((t: any) => t.id === locked.id).completed, false);
  });

  test("another user's todo is not found; completed must be a boolean", async () => {
    const theirs = (await data('finance', '/api/todos')).items[0];
    assert.equal((await svc.call('PUT', `/api/todos/${theirs.id}`, { token: tokens.staff, body: { completed: true } })).status, 404);
    const mine = (await data('staff', '/api/todos')).items.find((t: any) => !t.readonly);
    const bad = await svc.call('PUT', `/api/todos/${mine.id}`, { token: tokens.staff, body: { completed: 'yes' } });
    assert.equal(bad.status, 400);
    assert.equal((await svc.call('PUT', `/api/todos/${mine.id}`, { token: tokens.staff, body: {} })).json.errors[0].tag, 'required');
  });
});

describe('statistics', () => {
  test('dashboard summary: the nested fields the dashboard reads', async () => {
    const s = await data('admin', '/api/statistics/dashboard-summary?ranking_period=range&limit=20');
    for (const k of ['total_paid_amount', 'total_amount', 'total_order_count', 'total_people']) assert.ok(isNumber(s.sales_summary.summary[k]), k);
    for (const k of ['new_customers', 'monthly_target', 'monthly_revenue', 'monthly_orders', 'today_orders', 'today_revenue']) assert.ok(isNumber(s.overview[k]), k);
    for (const k of ['pending_receivable', 'overdue_receivables', 'pending_approvals', 'pending_refunds', 'upcoming_departures', 'pending_total', 'pending_final_payment_orders', 'pending_final_payment_amount']) {
      assert.ok(isNumber(s.operations[k]), k);
    }
    const d = s.operations.upcoming_departure_summary;
    for (const k of ['group_traveler_count', 'group_departure_count', 'scattered_traveler_count', 'scattered_plan_count']) assert.ok(isNumber(d[k]), k);
    assert.match(d.group_earliest_departure_date, /^\d{4}-\d{2}-\d{2}$/);
    assert.ok(s.employee_ranking.length > 0 && s.employee_ranking.length <= 20);
    for (const e of s.employee_ranking) {
      for (const k of ['employee_name', 'department_name', 'employee_no']) assert.equal(typeof e[k], 'string', k);
      for (const k of ['order_count', 'total_amount', 'followed_customer_count', 'paid_amount']) assert.ok(isNumber(e[k]), k);
    }
    assert.ok(s.sales_performance.trend.length >= 3, 'at least three months');
    for (const p of s.sales_performance.trend) assert.match(p.period, /^\d{4}-\d{2}$/);
    assert.ok(s.hot_products.items[0].product_name);
  });

  test('seeded ledger rows name their order\'s departure; the coming-week panel still has group and scattered rows', async () => {
    const orders = new Map<string, any>(((await data('admin', '/api/orders?per_page=100')).data as any[]).map((o) => [o.order_id, o]));
    const rows: any[] = [];
    for (let page = 1; ; page++) {
      const got = await data('admin', `/api/financial-records?per_page=100&page=${page}`);
      rows.push(...got.data);
      if (rows.length >= got.total || got.data.length === 0) break;
    }
    const named = rows.filter((r) => orders.has(r.order_id));
    assert.ok(named.length > 200, 'the seeded rows name orders');
    const apart = named.filter((r) => r.departure_date !== orders.get(r.order_id).departure_date || r.departure_name !== orders.get(r.order_id).departure_name);
    assert.deepEqual(apart.map((r) => [r.order_no, r.departure_date]), []);
    const d = (await data('admin', '/api/statistics/dashboard-summary')).operations.upcoming_departure_summary;
    assert.ok(d.group_departure_count > 0 && d.group_traveler_count > 0, JSON.stringify(d));
    assert.ok(d.scattered_plan_count > 0 && d.scattered_traveler_count > 0, JSON.stringify(d));
  });

  test('figures follow the ledger: paid amount = confirmed income of the range and store', async () => {
    const range = 'start_date=2000-01-01&end_date=2100-12-31';
    const store = storeId('haidian');
    const s = await data('admin', `/api/statistics/dashboard-summary?${range}&store_id=${store}`);
    const ledger = await data('admin', `/api/financial-records?${range}&store_id=${store}&type=income&status=confirmed&per_page=500`);
    const paid = ledger.data.reduce((a: number, r: any) => a + r.amount, 0);
    assert.equal(s.sales_summary.summary.total_paid_amount, paid);
    const f = await data('admin', `/api/statistics/finance/overview?${range}&store_id=${store}`);
    assert.equal(f.confirmed_income, paid);
    assert.equal(f.gross_profit, Math.round((f.confirmed_income - f.combined_expense) * 100) / 100);
    // A range without records has nothing to sum.
    const empty = await data('admin', '/api/statistics/finance/overview?start_date=2001-01-01&end_date=2001-01-31');
    assert.equal(empty.confirmed_income, 0);
  });

  test('finance overview and personal figures carry their fields', async () => {
    const f = await data('finance', '/api/statistics/finance/overview');
    for (const k of ['confirmed_income', 'pending_receivable', 'combined_expense', 'confirmed_expense', 'unpaid_amount', 'gross_profit', 'coupon_cost', 'loss_departure_count', 'risk_departure_count', 'pending_refunds']) {
      assert.ok(isNumber(f[k]), k);
    }
    const p = await data('manager', '/api/statistics/personal');
    for (const k of ['today_revenue', 'weekly_revenue', 'monthly_revenue', 'monthly_target', 'target_completion_rate', 'monthly_orders', 'follow_up_customers', 'customer_satisfaction', 'task_completion_rate']) {
      assert.ok(isNumber(p[k]), k);
    }
    assert.ok(p.weekly_revenue >= p.today_revenue);
    const t = await data('manager', '/api/statistics/personal-tasks');
    for (const k of ['pending_confirm_orders', 'pending_ticket_orders', 'follow_up_customers', 'overdue_receivable_nodes', 'pending_refunds', 'pending_final_payment_orders', 'pending_final_payment_amount']) {
      assert.ok(isNumber(t[k]), k);
    }
    const alerts = t.customer_alerts;
    assert.ok(alerts.follow_ups.length > 0 && alerts.follow_ups[0].customer_name && alerts.follow_ups[0].next_follow_date);
    assert.ok(Array.isArray(alerts.birthdays) && Array.isArray(alerts.vip_visits));
  });

  test('bad dates are refused', async () => {
    assert.equal((await get('admin', '/api/statistics/finance/overview?start_date=2026-13-40')).status, 400);
    assert.equal((await get('admin', '/api/statistics/finance/overview?start_date=2026-05-02&end_date=2026-05-01')).status, 400);
  });

  test('weeks start on Monday; a Sunday belongs to the week before', () => {
    assert.equal(mondayOf('2026-03-15'), '2026-03-09'); // Sunday
    assert.equal(mondayOf('2026-03-16'), '2026-03-16'); // Monday
    assert.equal(mondayOf('2026-03-18'), '2026-03-16');
  });
});

describe('financial records', () => {
  test('an export at 100 per page takes three pages and sees every record once', async () => {
    const ids = new Set<string>();
    let page = 1;
    let total = 0;
    let requests = 0;
    for (;;) {
      const p = await data('finance', `/api/financial-records?page=${page}&per_page=100`);
      requests++;
      total = p.total;
      if (p.data.length === 0) break;
      for (const r of p.data) ids.add(r.record_id);
      if (ids.size >= total) break;
      page = p.current_page + 1;
    }
    assert.ok(total >= 250 && total <= 300, `total ${total}`);
    assert.equal(requests, 3);
    assert.equal(ids.size, total);
  });

  test('filters: status, type, dates, keyword; a record reads alone', async () => {
    const p = await data('finance', '/api/financial-records?status=confirmed&type=expense&per_page=500');
    assert.ok(p.data.length > 0);
    assert.ok(p.data.every((r: any) => r.status === 'confirmed' && r.type === 'expense'));
    const first = p.data[0];
    for (const k of ['record_id', 'type', 'status', 'record_date', 'amount', 'category_name', 'order_no', 'project_name', 'payment_method', 'payment_method_label', 'ticket_no', 'store_name_snapshot']) {
      assert.ok(k in first, k);
    }
    const day = await data('finance', `/api/financial-records?start_date=${first.record_date}&end_date=${first.record_date}&per_page=500`);
    assert.ok(day.data.every((r: any) => r.record_date === first.record_date));
    const byOrder = await data('finance', `/api/financial-records?keyword=${first.order_no}`);
    assert.ok(byOrder.data.some((r: any) => r.record_id === first.record_id));
    assert.equal((await data('finance', `/api/financial-records/${first.record_id}`)).amount, first.amount);
  });
});
