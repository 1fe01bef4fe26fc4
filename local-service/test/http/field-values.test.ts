// What a write may hold, family by family: dates are calendar days, instants carry their
// offset, texts are texts within their form's limit and money has at most two decimals.
// Each row names one field; every bad value is refused naming that field and the good one
// raises no complaint about it (other fields of the sparse body may still be missing).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { approvalTypeId } from '../../src/families/approval-types/seed.ts';
import { employeeId, seedId } from '../../src/seed.ts';
import { useResetService, type Answer } from '../helpers.ts';
import { isCalendarDate, isInstant, isMoney } from '../../src/http/validate.ts';

const { call, data } = useResetService(['admin']);

const NO_ORDER = '00000000-0000-4000-8000-000000000001';
const DAYS = ['2026-13-01', '2026-02-30', '0000-01-01', '1899-12-31', 'yesterday', '2026-12-16T25:61:00Z', 20261216];
const DAY_OR_TIME = ['2026-13-01', '2026-02-30', '0000-01-01', 'yesterday', '2026-12-16T25:61:00Z', '2026-12-16T10:00:00+25:00', 1];
const INSTANTS = ['2026-12-16T25:61:00Z', '2026-02-30T10:00:00+08:00', '2026-12-16T10:00:00', '2026-12-16', 'yesterday', '0000-01-01T00:00:00Z'];
const MONTHS = ['2026-13', '0000-01', 'March', '2026-1', '2026-12-01'];
const MONEY = [0.001, 12.345, '12.50', {}];
const KEYED = { 'X-Idempotency-Key': 'field-values' };
const text = (limit: number) => [{}, ['x'], 12, true, 'x'.repeat(limit + 1)];

interface Row {
  family: string;
  path: string | (() => Promise<string>);
  field: string;
  bad: unknown[];
  good: unknown;
  /** Places the value in the body (default: the field at the top). */
  body?: (value: unknown) => Record<string, unknown>;
  method?: string;
  headers?: Record<string, string>;
}

const offline = (extra: Record<string, unknown>) => ({ customer_name: '补录客户', contact_phone: '13900000002', product_name: '自定线路', order_type: 'offline_adjustment', total_amount: 100, ...extra });
const firstLead = async () => `/api/intent-customers/${(await data('admin', 'GET', '/api/intent-customers?per_page=1')).data[0].intent_customer_id}/follow-ups`;
const shanghaiToday = new Date(Date.now() + 8 * 3600_000).toISOString().slice(0, 10);
const ongoingEvent = async () => `/api/huixiao/events/${(await data('admin', 'GET', '/api/huixiao/events?status=ongoing')).data[0].event_id}/invitations/temporary`;
const approval = (code: string, content: Record<string, unknown>) => ({ type_id: approvalTypeId(code), title: '申请', content: { description: '事由', ...content } });
const firstCustomer = async () => `/api/customers/${(await data('admin', 'GET', '/api/customers?per_page=1')).data[0].customer_id}/follow-ups`;

const rows: Row[] = [
  { family: 'orders', path: '/api/orders', field: 'departure_date', bad: DAYS, good: '2028-02-29' },
  { family: 'orders', path: '/api/orders', field: 'return_date', bad: DAYS, good: '2026-12-31' },
  { family: 'orders', path: '/api/orders', field: 'order_date', bad: DAYS, good: '2026-12-16' },
  { family: 'orders', path: '/api/orders', field: 'remark', bad: text(1000), good: 'x'.repeat(1000) },
  { family: 'orders', path: '/api/orders', field: 'total_amount', bad: MONEY, good: 12.5 },
  { family: 'orders', path: '/api/orders', field: 'tourists[0].tourist_price', bad: MONEY, good: 0.1, body: (v) => offline({ tourists: [{ name: '张三', tourist_price: v }] }) },
  { family: 'orders', path: '/api/orders', field: 'tourists[0].name', bad: text(50), good: '张三', body: (v) => offline({ tourists: [{ name: v }] }) },
  { family: 'orders', path: '/api/orders', field: 'items[0].unit_price', bad: MONEY, good: 99.9, body: (v) => offline({ items: [{ name: '线路', unit_price: v }] }) },
  { family: 'order payments', path: `/api/orders/${NO_ORDER}/payments`, field: 'payment_date', bad: DAYS, good: '2026-12-16', body: (v) => ({ amount: 1, payment_date: v }) },
  { family: 'order payments', path: `/api/orders/${NO_ORDER}/payments`, field: 'amount', bad: MONEY, good: 100 },
  { family: 'order refunds', path: `/api/orders/${NO_ORDER}/refunds`, field: 'refund_date', bad: DAYS, good: '2026-12-16' },
  { family: 'order refunds', path: `/api/orders/${NO_ORDER}/refunds`, field: 'amount', bad: MONEY, good: 100 },
  { family: 'customers', path: '/api/customers', field: 'birthday', bad: DAYS, good: '1990-02-28' },
  { family: 'customer follow-ups', path: firstCustomer, field: 'next_follow_date', bad: DAY_OR_TIME, good: '2026-12-20 09:30:00', body: (v) => ({ content: '回访', next_follow_date: v }) },
  { family: 'intent customers', path: '/api/intent-customers', field: 'travel_date', bad: DAYS.slice(0, 6), good: '2027-01-15', body: (v) => ({ name: '王五', phone: '13800001111', travel_date: v }) },
  { family: 'intent customers', path: '/api/intent-customers', field: 'budget', bad: MONEY, good: 12000.5, body: (v) => ({ customer_name: '王五', phone: '13800001112', budget: v }) },
  { family: 'intent follow-ups', path: firstLead, field: 'next_follow_at', bad: DAY_OR_TIME, good: '2026-12-20', body: (v) => ({ content: '电话沟通', next_follow_at: v }) },
  { family: 'employees', path: '/api/employees', field: 'birthday', bad: DAYS, good: '1990-01-31' },
  { family: 'employees', path: '/api/employees', field: 'entry_date', bad: DAYS, good: '2026-01-05' },
  { family: 'sales tasks', path: `/api/employees/${employeeId('staff')}/sales-tasks`, field: 'start_date', bad: DAYS, good: '2026-03-01' },
  { family: 'sales tasks', path: `/api/employees/${employeeId('staff')}/sales-tasks`, field: 'target_amount', bad: MONEY, good: 1000 },
  { family: 'tour departures', path: '/api/tour-departures', field: 'departure_date', bad: DAYS, good: '2027-05-01' },
  { family: 'tour departures', path: '/api/tour-departures', field: 'adult_price', bad: MONEY, good: 2999 },
  { family: 'financial records', path: '/api/financial-records', field: 'record_date', bad: DAYS, good: '2026-03-02' },
  { family: 'financial records', path: '/api/financial-records', field: 'amount', bad: MONEY, good: 1288.46 },
  { family: 'payable bills', path: '/api/payable-bills', field: 'due_date', bad: DAYS, good: '2026-03-02' },
  { family: 'payable bills', path: '/api/payable-bills', field: 'planned_amount', bad: MONEY, good: 10 },
  { family: 'salaries', path: '/api/salaries', field: 'salary_month', bad: MONTHS, good: '2026-12' },
  { family: 'salaries', path: '/api/salaries', field: 'base_salary', bad: MONEY, good: 8000.5 },
  { family: 'work reports', path: '/api/work-reports', field: 'report_date', bad: DAYS, good: '2026-12-16' },
  { family: 'messages', path: '/api/messages/send', field: 'scheduled_at', bad: INSTANTS, good: '2026-07-01T09:30:00+08:00' },
  { family: 'coupon batches', path: '/api/coupon-batches', field: 'start_date', bad: DAY_OR_TIME, good: '2026-12-16' },
  { family: 'coupon batches', path: '/api/coupon-batches', field: 'min_order_amount', bad: MONEY, good: 100 },
  { family: 'coupon batches', path: '/api/coupon-batches', field: 'discount_value', bad: MONEY, good: 0.85 },
  { family: 'coupon packages', path: '/api/coupon-packages', field: 'end_date', bad: DAY_OR_TIME, good: '2026-12-31T23:59:59+08:00' },
  { family: 'marketing events', path: '/api/huixiao/events', field: 'start_date', bad: DAY_OR_TIME, good: '2026-12-16' },
  { family: 'cost claims', path: '/api/tour-cost-claims', field: 'expense_date', bad: DAY_OR_TIME, good: '2026-12-16', headers: KEYED },
  { family: 'cost claims', path: '/api/tour-cost-claims', field: 'requested_amount', bad: MONEY, good: 10, headers: KEYED },
  { family: 'products', path: '/api/products', field: 'adult_price', bad: MONEY, good: 3999 },
  { family: 'route types', path: '/api/products/tour-types', field: 'code', bad: text(100), good: 'x'.repeat(100) },
  { family: 'route types', path: '/api/products/tour-types', field: 'name', bad: text(30), good: '研学游' },
  { family: 'goods categories', path: '/api/goods/categories', field: 'name', bad: text(50), good: '旅行用品' },
  { family: 'goods stock-in', path: '/api/goods-purchases/stock-in', field: 'remark', bad: [...text(500), 'x'.repeat(100_000)], good: '首批到货' },
  { family: 'goods stock-in', path: '/api/goods-purchases/stock-in', field: 'items[0].unit_price', bad: [{}, 12.5], good: '12.50', body: (v) => ({ items: [{ qty: 1, unit_price: v }] }) },
  { family: 'goods transfers', path: '/api/goods-stock-transfers', field: 'remark', bad: text(500), good: '补货' },
  { family: 'goods stocktakes', path: '/api/goods-stocktakes', field: 'remark', bad: text(500), good: '月末盘点' },
  { family: 'goods orders', path: '/api/goods-orders', field: 'remark', bad: text(500), good: '门店自提' },
  { family: 'goods orders', path: '/api/goods-orders', field: 'items[0].qty', bad: ['1', 1.5], good: 1, body: (v) => ({ items: [{ sku_id: 'x', qty: v }] }) },
  { family: 'base-cost pools', path: '/api/product-base-cost-pools', field: 'remark', bad: text(500), good: '' },
  { family: 'approval requests', path: '/api/approval-requests', field: 'content.start_date', bad: DAYS, good: '2026-12-16', body: (v) => approval('leave', { start_date: v }) },
  { family: 'approval requests', path: '/api/approval-requests', field: 'content.end_date', bad: DAYS, good: '2026-12-17', body: (v) => approval('leave', { end_date: v }) },
  { family: 'approval requests', path: '/api/approval-requests', field: 'content.amount', bad: MONEY, good: 12.5, body: (v) => approval('reimbursement', { amount: v }) },
  { family: 'approval requests', path: '/api/approval-requests', field: 'content.description', bad: text(500), good: 'x'.repeat(500), body: (v) => approval('reimbursement', { description: v, amount: 1 }) },
  { family: 'approval requests', path: '/api/approval-requests', field: 'content.handover_user_name', bad: text(50), good: '王海燕', body: (v) => approval('leave', { handover_user_name: v }) },
  { family: 'marketing invitations', path: ongoingEvent, field: 'attendance_date', bad: DAYS, good: `${shanghaiToday}T00:00:00+08:00`,
    body: (v) => ({ customer_name: '临时客户', customer_phone: '13900007777', attendance_date: v, attendance_period: 'morning' }) },
  { family: 'ground agents', path: '/api/ground-agents', field: 'contract_start', bad: DAYS, good: '2026-01-01' },
  { family: 'ground agents', path: '/api/ground-agents', field: 'contract_end', bad: DAYS, good: '2026-12-31' },
  { family: 'base-cost pools', path: `/api/product-base-cost-pools/${NO_ORDER}/void`, field: 'reason', bad: text(500), good: '录入错误' },
  { family: 'base-cost pools', path: '/api/product-base-cost-pools', field: 'items[0].category_name', bad: [{}, ['x'], 12], good: '大交通', body: (v) => ({ product_id: seedId('product:2'), items: [{ category_name: v, amount: '10.00' }] }) },
];

/** Whether an answer complains about the field: a decoder line or a validation entry naming it. */
function complaintAbout(res: Answer, field: string): boolean {
  const last = field.replace(/\[\d+\]/g, '').split('.').pop()!;
  const decoder = typeof res.json?.message === 'string' && res.json.message.includes(`.${last} of type`);
  const entries = Array.isArray(res.json?.errors) && res.json.errors.some((e: { field?: string }) => e.field === field);
  return res.status === 400 && (decoder || entries);
}

describe('valid values only', () => {
  test('every family refuses impossible dates, non-texts, overlong texts and sub-cent money', async () => {
    for (const row of rows) {
      const path = typeof row.path === 'string' ? row.path : await row.path();
      const body = row.body ?? ((v: unknown) => ({ [row.field]: v }));
      for (const value of row.bad) {
        const res = await call('admin', row.method ?? 'POST', path, body(value), row.headers);
        assert.ok(complaintAbout(res, row.field), `${row.family} ${row.field} = ${JSON.stringify(value).slice(0, 40)}: ${res.status} ${res.text.slice(0, 300)}`);
      }
      const res = await call('admin', row.method ?? 'POST', path, body(row.good), row.headers);
      assert.ok(!complaintAbout(res, row.field), `${row.family} ${row.field} = ${JSON.stringify(row.good).slice(0, 40)} is taken: ${res.text.slice(0, 300)}`);
    }
  });

  test('the date, instant and money checks', () => {
    const cases: [string, unknown, boolean][] = [
      ['a leap day', '2028-02-29', true],
      ['no leap day', '2026-02-29', false],
      ['the last of April', '2026-04-31', false],
      ['the first year taken', '1900-01-01', true],
      ['the last year taken', '2100-12-31', true],
      ['beyond', '2101-01-01', false],
      ['not zero-padded', '2026-1-01', false],
    ];
    for (const [name, value, ok] of cases) assert.equal(isCalendarDate(value), ok, name);
    const instants: [unknown, boolean, boolean][] = [
      ['2026-12-16T23:59:59Z', true, true],
      ['2026-12-16T10:00:00.123+08:00', true, true],
      ['2026-12-16T24:00:00Z', false, false],
      ['2026-12-16T10:00:60Z', false, false],
      ['2026-12-16 10:00:00', false, true],
      ['2026-12-16T10:00:00-15:00', false, false],
    ];
    for (const [value, strict, wall] of instants) {
      assert.equal(isInstant(value), strict, `${value}`);
      assert.equal(isInstant(value, { wallTime: true }), wall, `${value} as a wall time`);
    }
    for (const [value, ok] of [[0.1 + 0.2, true], [1288.46, true], [19.99, true], [1e9, true], [0.001, false], [12.345, false], [NaN, false]] as const) {
      assert.equal(isMoney(value), ok, String(value));
    }
  });
});
