// How the workbench figures are computed from the stored records: the stores and dates a
// request covers, the dashboard summary, the finance overview and the user's own figures.
import { isCalendarDate } from '../../http/validate.ts';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import type { RouteContext } from '../../http/routes.ts';
import { requireUser } from '../../http/routes.ts';
import { allRecords, getRecord, type Doc } from '../../records.ts';
import { ENTERPRISE_ID } from '../../seed.ts';
import { actingStores, type AuthUser } from '../../users.ts';

const DAY = 24 * 3600 * 1000;
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const str = (v: unknown) => (typeof v === 'string' ? v : '');
const sum = (rows: Doc[], f: (r: Doc) => number = (r) => num(r.amount)) => Math.round(rows.reduce((a, r) => a + f(r), 0) * 100) / 100;
const distinct = (rows: Doc[], field: string) => new Set(rows.map((r) => str(r[field])).filter(Boolean)).size;

function queryDate(q: Record<string, unknown>, name: string): string | undefined {
  const v = q[name];
  if (v === undefined || v === null || v === '') return undefined;
  const s = String(Array.isArray(v) ? v[v.length - 1] : v).trim();
  if (!isCalendarDate(s)) {
    throw new ApiError(400, `invalid ${name}: ${s}`, [{ field: name, message: `invalid ${name}` }]);
  }
  return s;
}

/** Monday of the week of a date (Sunday belongs to the week that began six days before). */
export function mondayOf(date: string): string {
  const ms = Date.parse(`${date}T00:00:00Z`);
  const weekday = new Date(ms).getUTCDay();
  return isoDate(ms - ((weekday + 6) % 7) * DAY);
}

/** The figures of one service's data. */
export function workbenchFigures(db: DB) {
  const today = () => isoDate(Date.now());
  const monthStart = () => `${today().slice(0, 8)}01`;

  /** The stores a statistics request covers: null = all (administrators without a store). */
  const storeScope = (user: AuthUser, q: Record<string, unknown>): string[] | null => {
    const asked = typeof q.store_id === 'string' && q.store_id.trim() && q.store_id !== 'all' ? q.store_id.trim() : '';
    const acting = actingStores(db, user);
    if (asked && acting && !acting.includes(asked)) throw new ApiError(403, '权限不足，无法查看该门店的数据', null, { required_permission: null });
    return asked ? [asked] : acting;
  };
  const inStores = (stores: string[] | null) => (r: Doc) => stores === null || stores.includes(str(r.store_id));
  const range = (q: Record<string, unknown>) => {
    const start = queryDate(q, 'start_date') ?? monthStart();
    const end = queryDate(q, 'end_date') ?? today();
    if (start > end) throw new ApiError(400, '开始日期不能晚于结束日期');
    return { start, end };
  };
  const inRange = (start: string, end: string, field = 'record_date') => (r: Doc) => {
    const d = str(r[field]).slice(0, 10);
    return d >= start && d <= end;
  };
  const records = () => allRecords(db, 'financial-records').map((r) => r.data);
  const live = (r: Doc) => r.status !== 'rejected' && r.status !== 'voided';
  const income = (r: Doc) => r.type === 'income';
  const expense = (r: Doc) => r.type === 'expense';
  const confirmed = (r: Doc) => r.status === 'confirmed';
  const pending = (r: Doc) => r.status === 'pending';
  const refund = (r: Doc) => expense(r) && str(r.category_name).includes('退款');

  const customers = () => allRecords(db, 'customers').map((r) => r.data);

  const customerAlerts = (employeeId: string) => {
    const mine = customers().filter((c) => c.owner_employee_id === employeeId);
    const now = today();
    const soon = isoDate(Date.now() + 3 * DAY);
    const inWeek = new Set(Array.from({ length: 8 }, (_, i) => isoDate(Date.now() + i * DAY).slice(5)));
    const base = (c: Doc) => ({ customer_id: c.customer_id, customer_name: c.name, name: c.name, phone: c.phone });
    return {
      follow_ups: mine
        .filter((c) => str(c.next_follow_date) <= soon)
        .sort((a, b) => str(a.next_follow_date).localeCompare(str(b.next_follow_date)))
        .map((c) => ({ ...base(c), next_follow_date: c.next_follow_date, next_follow_at: c.next_follow_date, overdue: str(c.next_follow_date) < now })),
      birthdays: mine
        .filter((c) => inWeek.has(str(c.birthday).slice(5)))
        .map((c) => ({ ...base(c), birthday: c.birthday })),
      vip_visits: mine.filter((c) => c.level === 'VIP').map((c) => ({ ...base(c), level: c.level, customer_level: c.level })),
    };
  };

  const todosOf = (userIds: string[] | null) =>
    allRecords(db, 'todos').filter((t) => userIds === null || userIds.includes(str(t.data.owner_user_id)));

  const usersOfStores = (stores: string[] | null): string[] | null =>
    stores === null
      ? null
      : (db.prepare(`SELECT user_id, store_id FROM users`).all() as { user_id: string; store_id: string }[])
          .filter((u) => stores.includes(u.store_id))
          .map((u) => u.user_id);

  const departureSummary = (rows: Doc[]) => {
    const from = today();
    const to = isoDate(Date.now() + 7 * DAY);
    const upcoming = rows.filter(live).filter(inRange(from, to, 'departure_date'));
    const side = (mode: string) => {
      const list = upcoming.filter((r) => (r.tour_mode === 'scattered') === (mode === 'scattered'));
      const byOrder = new Map(list.map((r) => [str(r.order_no), r]));
      const dates = list.map((r) => str(r.departure_date)).sort();
      return {
        travelers: sum([...byOrder.values()], (r) => num(r.tourist_count)),
        earliest: dates[0] ?? '',
        count: mode === 'scattered' ? byOrder.size : distinct(list, 'departure_name'),
      };
    };
    const group = side('group');
    const scattered = side('scattered');
    return {
      upcoming_departures: group.count,
      upcoming_departure_summary: {
        group_traveler_count: group.travelers,
        group_earliest_departure_date: group.earliest,
        group_departure_count: group.count,
        scattered_traveler_count: scattered.travelers,
        scattered_earliest_departure_date: scattered.earliest,
        scattered_plan_count: scattered.count,
      },
    };
  };

  const financeOverview = (scoped: Doc[], start: string, end: string) => {
    const rows = scoped.filter(inRange(start, end)).filter(live);
    const confirmedIncome = sum(rows.filter(income).filter(confirmed));
    const confirmedExpense = sum(rows.filter(expense).filter(confirmed));
    const couponCost = sum(rows.filter(income).filter(confirmed), (r) => num(r.coupon_discount));
    const byDeparture = new Map<string, { income: number; expense: number }>();
    for (const r of rows) {
      const key = str(r.departure_name);
      if (!key) continue;
      const e = byDeparture.get(key) ?? { income: 0, expense: 0 };
      if (income(r)) e.income += num(r.amount);
      else e.expense += num(r.amount);
      byDeparture.set(key, e);
    }
    const departures = [...byDeparture.values()];
    return {
      confirmed_income: confirmedIncome,
      pending_receivable: sum(rows.filter(income).filter(pending)),
      confirmed_expense: confirmedExpense,
      coupon_cost: couponCost,
      combined_expense: Math.round((confirmedExpense + couponCost) * 100) / 100,
      unpaid_amount: sum(rows.filter(expense).filter(pending)),
      gross_profit: Math.round((confirmedIncome - confirmedExpense - couponCost) * 100) / 100,
      loss_departure_count: departures.filter((d) => d.expense > d.income).length,
      risk_departure_count: departures.filter((d) => d.expense <= d.income && d.expense > d.income * 0.9).length,
      pending_refunds: rows.filter(refund).filter(pending).length,
      start_date: start,
      end_date: end,
    };
  };

  const employeesById = () => new Map(allRecords(db, 'employees').map((e) => [e.id, e.data]));

  const dashboardSummary = (user: AuthUser, q: Record<string, unknown>) => {
    const stores = storeScope(user, q);
    const { start, end } = range(q);
    const limitRaw = Number(q.limit ?? 20);
    const limit = Number.isInteger(limitRaw) && limitRaw > 0 ? Math.min(limitRaw, 100) : 20;
    const scoped = records().filter(inStores(stores));
    const rows = scoped.filter(inRange(start, end)).filter(live);
    const incomes = rows.filter(income);
    const firstPerOrder = [...new Map(incomes.map((r) => [str(r.order_no), r])).values()];
    const now = today();
    const thisMonth = scoped.filter(live).filter(income).filter(inRange(monthStart(), now));
    const todayRows = scoped.filter(live).filter(income).filter(inRange(now, now));
    const enterprise = getRecord(db, 'enterprise', ENTERPRISE_ID)?.data ?? {};
    const activeStores = allRecords(db, 'stores').filter((s) => s.data.status === 'active').length || 1;
    const target = num(enterprise.monthly_target) * (stores === null ? 1 : stores.length / activeStores);
    const pendingApprovals = todosOf(usersOfStores(stores)).filter((t) => t.data.source === 'approval' && !t.data.completed).length;
    const overdue = scoped.filter(income).filter(pending).filter((r) => str(r.due_date) < now).length;
    const pendingRefunds = scoped.filter(refund).filter(pending).length;
    const finalPayments = scoped.filter(income).filter(pending).filter((r) => num(r.outstanding_amount) > 0);
    const employees = employeesById();
    const ranking = new Map<string, Doc[]>();
    for (const r of incomes) ranking.set(str(r.employee_id), [...(ranking.get(str(r.employee_id)) ?? []), r]);
    const allCustomers = customers().filter(inStores(stores));

    // Months from the start (at least the two before the end's month) to the end.
    const endMonth = end.slice(0, 7);
    const endMs = Date.parse(`${endMonth}-01T00:00:00Z`);
    const twoBefore = new Date(endMs);
    twoBefore.setUTCMonth(twoBefore.getUTCMonth() - 2);
    const firstMonth = [start.slice(0, 7), twoBefore.toISOString().slice(0, 7)].sort()[0];
    const trend: Doc[] = [];
    for (const cursor = new Date(`${firstMonth}-01T00:00:00Z`); cursor.toISOString().slice(0, 7) <= endMonth; cursor.setUTCMonth(cursor.getUTCMonth() + 1)) {
      const period = cursor.toISOString().slice(0, 7);
      const monthRows = scoped.filter(live).filter(income).filter((r) => str(r.record_date).startsWith(period));
      trend.push({ period, total_amount: sum(monthRows), paid_amount: sum(monthRows.filter(confirmed)), order_count: distinct(monthRows, 'order_no') });
    }

    const products = new Map<string, Doc[]>();
    for (const r of incomes) products.set(str(r.project_name), [...(products.get(str(r.project_name)) ?? []), r]);

    const operations = {
      pending_receivable: sum(scoped.filter(income).filter(pending)),
      overdue_receivables: overdue,
      pending_approvals: pendingApprovals,
      pending_refunds: pendingRefunds,
      pending_final_payment_orders: distinct(finalPayments, 'order_no'),
      pending_final_payment_amount: sum(finalPayments, (r) => num(r.outstanding_amount)),
      pending_total: pendingApprovals + pendingRefunds + overdue,
      ...departureSummary(scoped),
    };
    const overview = {
      new_customers: allCustomers.filter(inRange(start, end, 'created_at')).length,
      monthly_target: Math.round(target),
      monthly_revenue: sum(thisMonth.filter(confirmed)),
      monthly_orders: distinct(thisMonth, 'order_no'),
      today_orders: distinct(todayRows, 'order_no'),
      today_revenue: sum(todayRows.filter(confirmed)),
    };
    return {
      start_date: start,
      end_date: end,
      store_id: stores?.length === 1 ? stores[0] : '',
      ranking_period: typeof q.ranking_period === 'string' ? q.ranking_period : 'range',
      overview,
      operations,
      sales_summary: {
        summary: {
          total_paid_amount: sum(incomes.filter(confirmed)),
          total_amount: sum(incomes),
          total_order_count: firstPerOrder.length,
          total_people: sum(firstPerOrder, (r) => num(r.tourist_count)),
        },
      },
      employee_ranking: [...ranking.entries()]
        .map(([employeeId, list]) => {
          const e = employees.get(employeeId) ?? {};
          const total = sum(list);
          const paid = sum(list.filter(confirmed));
          return {
            employee_id: employeeId,
            employee_name: str(e.name) || str(list[0].employee_name),
            department_name: str(e.department_name),
            employee_no: str(e.employee_no),
            order_count: distinct(list, 'order_no'),
            total_amount: total,
            paid_amount: paid,
            followed_customer_count: allCustomers.filter((c) => c.owner_employee_id === employeeId).length,
            conversion_rate: total > 0 ? Math.round((paid / total) * 10000) / 10000 : 0,
          };
        })
        .sort((a, b) => b.total_amount - a.total_amount)
        .slice(0, limit),
      sales_performance: { trend },
      hot_products: {
        items: [...products.entries()]
          .map(([name, list]) => ({ product_name: name, order_count: distinct(list, 'order_no'), total_amount: sum(list) }))
          .sort((a, b) => b.order_count - a.order_count || b.total_amount - a.total_amount)
          .slice(0, 5),
      },
    };
  };

  /** The signed-in user's own records, optionally of one store. */
  const personalRows = (ctx: RouteContext) => {
    const user = requireUser(ctx);
    const store = typeof ctx.query.store_id === 'string' && ctx.query.store_id !== 'all' ? ctx.query.store_id.trim() : '';
    const employeeId = user.row.employee_id ?? '';
    const rows = records().filter((r) => r.employee_id === employeeId && (!store || r.store_id === store));
    return { user, employeeId, rows };
  };

  const personal = (ctx: RouteContext) => {
    const { user, employeeId, rows } = personalRows(ctx);
    const now = today();
    const paid = rows.filter(income).filter(confirmed);
    const monthly = sum(paid.filter(inRange(monthStart(), now)));
    const employee = getRecord(db, 'employees', employeeId)?.data ?? {};
    const target = num(employee.monthly_target);
    const todos = todosOf([user.row.user_id]);
    return {
      today_revenue: sum(paid.filter(inRange(now, now))),
      weekly_revenue: sum(paid.filter(inRange(mondayOf(now), now))),
      monthly_revenue: monthly,
      monthly_target: target,
      target_completion_rate: target > 0 ? Math.round((monthly / target) * 10000) / 10000 : 0,
      monthly_orders: distinct(rows.filter(income).filter(live).filter(inRange(monthStart(), now)), 'order_no'),
      follow_up_customers: customers().filter((c) => c.owner_employee_id === employeeId && str(c.next_follow_date) <= isoDate(Date.now() + 7 * DAY)).length,
      customer_satisfaction: num(employee.customer_satisfaction),
      task_completion_rate: todos.length ? Math.round((todos.filter((t) => t.data.completed).length / todos.length) * 10000) / 10000 : 0,
      customer_alerts: customerAlerts(employeeId),
    };
  };

  const personalTasks = (ctx: RouteContext) => {
    const { employeeId, rows } = personalRows(ctx);
    const now = today();
    const finalPayments = rows.filter(income).filter(pending).filter((r) => num(r.outstanding_amount) > 0);
    return {
      pending_confirm_orders: distinct(rows.filter(income).filter(pending), 'order_no'),
      // Confirmed orders leaving within two weeks still need their tickets.
      pending_ticket_orders: distinct(rows.filter(income).filter(confirmed).filter(inRange(now, isoDate(Date.now() + 14 * DAY), 'departure_date')), 'order_no'),
      follow_up_customers: customers().filter((c) => c.owner_employee_id === employeeId && str(c.next_follow_date) <= now).length,
      overdue_receivable_nodes: rows.filter(income).filter(pending).filter((r) => str(r.due_date) < now).length,
      pending_refunds: rows.filter(refund).filter(pending).length,
      pending_final_payment_orders: distinct(finalPayments, 'order_no'),
      pending_final_payment_amount: sum(finalPayments, (r) => num(r.outstanding_amount)),
      customer_alerts: customerAlerts(employeeId),
    };
  };

  /** The finance overview of the stores and dates a request asks for. */
  const financeOverviewFor = (user: AuthUser, q: Record<string, unknown>) => {
    const stores = storeScope(user, q);
    const { start, end } = range(q);
    return financeOverview(records().filter(inStores(stores)), start, end);
  };

  return { dashboardSummary, financeOverview: financeOverviewFor, personal, personalTasks, todosOf };
}
