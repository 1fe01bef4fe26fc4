// The salary register: one record per employee and month, six components and the amount paid.
// Records of an earlier payroll run and paid ones are read-only; paying books one salary
// expense in the ledger, inside the same transaction as the status change.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { defaultPresent, filterConditions, pageOfRows, type QueryFilter } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, queryRecords, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { sendFile } from '../../http/export.ts';
import { round2 } from '../orders/rules.ts';
import { LEDGER } from '../workbench/ledger.ts';
import { csvText } from './rules.ts';

export const SALARIES = 'salaries';
const CONFLICT = 409;
const MONTH_RE = /^\d{4}-(0[1-9]|1[0-2])$/;

export const SALARY_COMPONENTS = ['base_salary', 'performance_salary', 'group_tour_allowance', 'operation_fee', 'social_security', 'deduction'] as const;

const str = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const money = { type: 'money', min: 0, max: 100_000_000 } as const;
const amountRules: Rules = Object.fromEntries([...SALARY_COMPONENTS, 'actual_amount'].map((k) => [k, money]));

export const SALARY_FILTERS: Record<string, QueryFilter> = {
  keyword: { op: 'like', fields: ['employee_name', 'department_name', 'remark'] },
  salary_month: { op: 'eq' },
  employee_id: { op: 'eq' },
  department_id: { op: 'eq' },
  status: { op: 'eq' },
  min_salary: { op: 'gte', field: 'actual_amount', type: 'number' },
  max_salary: { op: 'lte', field: 'actual_amount', type: 'number' },
};

/** Why a record may not change ('' when it may). */
export function lockReason(d: Doc): string {
  if (str(d.payroll_run_id)) return '历史核算记录不能修改';
  if (d.status === 'paid') return '已发放的薪资记录不能修改';
  return '';
}

function salaryRows(db: DB, query: Record<string, unknown>): StoredRecord[] {
  return queryRecords(db, SALARIES, {
    where: filterConditions(SALARY_FILTERS, query),
    orderBy: [
      { field: 'salary_month', dir: 'desc' },
      { field: 'employee_name', dir: 'asc' },
    ],
  }).rows;
}

const STATUS_LABELS: Record<string, string> = { pending: '待发放', paid: '已发放' };
const EXPORT_COLUMNS: readonly [string, (r: Doc) => unknown][] = [
  ['薪资月份', (r) => r.salary_month],
  ['员工', (r) => r.employee_name],
  ['部门', (r) => r.department_name],
  ['基本工资', (r) => num(r.base_salary)],
  ['绩效奖金', (r) => num(r.performance_salary)],
  ['带团补助', (r) => num(r.group_tour_allowance)],
  ['计调操作费', (r) => num(r.operation_fee)],
  ['社保缴纳', (r) => num(r.social_security)],
  ['扣除', (r) => num(r.deduction)],
  ['实发工资', (r) => num(r.actual_amount)],
  ['状态', (r) => STATUS_LABELS[str(r.status)] ?? str(r.status)],
  ['来源', (r) => (str(r.payroll_run_id) ? '历史核算记录' : '手工录入')],
  ['备注', (r) => r.remark],
];

const amountsOf = (input: Doc): Doc => Object.fromEntries([...SALARY_COMPONENTS, 'actual_amount'].map((k) => [k, round2(num(input[k]))]));

export function registerSalaries(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const present = (rec: StoredRecord) => defaultPresent({ idField: 'salary_id' }, rec);
  const load = (id: string) => {
    const rec = getRecord(db, SALARIES, id);
    if (!rec) throw notFound('薪资记录不存在');
    return rec;
  };
  const editable = (rec: StoredRecord) => {
    const reason = lockReason(rec.data);
    if (reason) throw new ApiError(CONFLICT, reason);
  };
  const save = (rec: StoredRecord, data: Doc) => {
    const out = updateRecord(db, SALARIES, rec.id, data, rec.version);
    if (out === 'missing' || out === 'conflict') throw new ApiError(CONFLICT, '数据已被其他操作更新，请刷新后重试');
    return out;
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'salary-scope-options',
    permission: 'salary.view',
    handler: () => {
      const option = (value: unknown, label: unknown) => ({ value: str(value), label: str(label) });
      const employees = allRecords(db, 'employees')
        .filter((e) => str(e.data.status) !== 'inactive' && str(e.data.status) !== 'resigned')
        .map((e) => option(e.id, e.data.name));
      const departments = allRecords(db, 'departments')
        .filter((d) => str(d.data.status) !== 'inactive')
        .map((d) => option(d.id, d.data.name));
      return { employees, departments };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'salaries',
    permission: 'salary.view',
    handler: (ctx) => {
      const page = pageOfRows(salaryRows(db, ctx.query), ctx.query, 20);
      return { ...page, data: page.data.map(present) };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'salaries/export',
    permission: 'salary.export',
    handler: (ctx) => {
      const csv = csvText(EXPORT_COLUMNS, salaryRows(db, ctx.query).map((r) => r.data));
      return sendFile(ctx.reply, Buffer.from(csv, 'utf8'), 'salaries.csv', 'text/csv; charset=utf-8');
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'salaries/:id',
    permission: 'salary.view',
    handler: (ctx) => present(load(ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'salaries',
    permission: 'salary.create',
    message: '薪资明细已保存',
    handler: (ctx) => {
      const input = validateBody('SalaryRequest', ctx.body ?? {}, {
        employee_id: { type: 'string', required: true, max: 64 },
        employee_name: { type: 'string', max: 50 },
        department_id: { type: 'string', max: 64 },
        department_name: { type: 'string', max: 100 },
        salary_month: { type: 'month', required: true },
        ...amountRules,
        registered_amount: money,
        status: { type: 'string', oneof: ['pending'] },
        remark: { type: 'string', max: 500 },
      });
      const month = str(input.salary_month);
      if (!MONTH_RE.test(month)) throw new ApiError(400, '薪资月份格式应为 YYYY-MM');
      const employee = getRecord(db, 'employees', str(input.employee_id));
      if (!employee) throw new ApiError(400, '员工不存在');
      return db.transaction(() => {
        const taken = queryRecords(db, SALARIES, {
          where: filterConditions({ employee_id: { op: 'eq' }, salary_month: { op: 'eq' } }, { employee_id: employee.id, salary_month: month }),
          orderBy: [],
        }).total;
        if (taken > 0) throw new ApiError(CONFLICT, '该员工当月已有薪资记录');
        const id = crypto.randomUUID();
        const now = new Date().toISOString();
        const amounts = amountsOf(input);
        return present(
          insertRecord(db, SALARIES, id, {
            salary_id: id,
            employee_id: employee.id,
            employee_name: str(employee.data.name) || str(input.employee_name),
            department_id: str(input.department_id),
            department_name: str(input.department_name),
            salary_month: month,
            ...amounts,
            registered_amount: input.registered_amount === undefined ? amounts.actual_amount : round2(num(input.registered_amount)),
            status: 'pending',
            payroll_run_id: null,
            remark: str(input.remark),
            created_at: now,
          }),
        );
      })();
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'salaries/:id',
    permission: 'salary.update',
    message: '薪资明细已更新',
    handler: (ctx) => {
      // employee and month stay as they are; only the amounts, department and remark change
      const input = validateBody('SalaryUpdateRequest', ctx.body ?? {}, {
        ...amountRules,
        department_id: { type: 'string', max: 64 },
        department_name: { type: 'string', max: 100 },
        remark: { type: 'string', max: 500 },
      });
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        editable(rec);
        const sent = Object.fromEntries(Object.entries(input).filter(([, v]) => v !== undefined));
        const amounts = Object.fromEntries(Object.entries(amountsOf(input)).filter(([k]) => k in sent));
        return present(save(rec, { ...rec.data, ...sent, ...amounts }));
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'salaries/:id/pay',
    permission: 'salary.pay',
    message: '薪资已标记为已发放',
    handler: (ctx) => {
      const user = requireUser(ctx);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        editable(rec);
        const d = rec.data;
        const now = new Date().toISOString();
        const recordId = crypto.randomUUID();
        const description = `薪资发放：${str(d.employee_name)} ${str(d.salary_month)}`;
        insertRecord(db, LEDGER, recordId, {
          record_id: recordId,
          type: 'expense',
          status: 'confirmed',
          amount: round2(num(d.actual_amount)),
          record_date: now.slice(0, 10),
          category_name: '薪资支出',
          description,
          employee_name: str(d.employee_name),
          remark: str(d.remark),
          source_service: 'salary',
          salary_id: rec.id,
          operator_name: user.row.real_name,
          confirmed_by_name: user.row.real_name,
          confirmed_at: now,
          created_at: now,
        });
        return present(save(rec, { ...d, status: 'paid', paid_at: now, paid_by_name: user.row.real_name, financial_record_id: recordId }));
      })();
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'salaries/:id',
    permission: 'salary.delete',
    handler: (ctx) => {
      db.transaction(() => {
        const rec = load(ctx.params.id);
        editable(rec);
        deleteRecord(db, SALARIES, rec.id);
      })();
      return NO_CONTENT;
    },
  });
}

/** Demo salaries: this month's pending records, last month's paid ones and one payroll-run record. */
export function seedSalaries(db: DB, nowMs: number, seedId: (name: string) => string): void {
  const monthOf = (ms: number) => new Date(ms + 8 * 3600 * 1000).toISOString().slice(0, 7);
  const thisMonth = monthOf(nowMs);
  const first = Date.parse(`${thisMonth}-01T00:00:00+08:00`);
  const lastMonth = monthOf(first - 24 * 3600 * 1000);
  const employees = allRecords(db, 'employees').filter((e) => str(e.data.status) === 'active').slice(0, 6);
  employees.forEach((e, i) => {
    const plans: [string, string, string | null][] = [[thisMonth, 'pending', null]];
    if (i < 4) plans.push([lastMonth, i === 1 || i === 2 ? 'paid' : 'pending', i === 3 ? seedId(`payroll-run:${lastMonth}`) : null]);
    for (const [month, status, run] of plans) {
      const id = seedId(`salary:${e.id}:${month}`);
      const parts = { base_salary: 5000 + i * 500, performance_salary: 800 + i * 150, group_tour_allowance: i % 2 ? 600 : 0, operation_fee: i % 3 === 0 ? 300 : 0, social_security: 800, deduction: i === 2 ? 200 : 0 };
      const actual = parts.base_salary + parts.performance_salary + parts.group_tour_allowance + parts.operation_fee - parts.social_security - parts.deduction;
      const at = new Date(nowMs - (month === thisMonth ? 2 : 32) * 24 * 3600 * 1000 + i * 60_000).toISOString();
      insertRecord(db, SALARIES, id, {
        salary_id: id,
        employee_id: e.id,
        employee_name: e.data.name,
        department_id: e.data.department_id ?? '',
        department_name: e.data.department_name ?? '',
        salary_month: month,
        ...parts,
        actual_amount: actual,
        registered_amount: actual,
        status,
        payroll_run_id: run,
        remark: run ? '自动核算批次导入' : '',
        created_at: at,
        ...(status === 'paid' ? { paid_at: at } : {}),
      });
    }
  });
}
