// An employee's sales tasks: a sales amount, or orders of one tour product, over a date range.
// Progress is not stored: the client reads it from the employee's sales statistics.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import type { DB } from '../../db.ts';
import { ApiError, NO_CONTENT } from '../../http/envelope.ts';
import { addRoute, type Service } from '../../http/routes.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

const taskRules: Rules = {
  task_name: { type: 'string', required: true, max: 100 },
  start_date: { type: 'date', required: true },
  end_date: { type: 'date', required: true },
  target_type: { type: 'string', required: true, oneof: ['amount', 'product_order_count'] },
  target_amount: { type: 'money', min: 0, max: 1e10 },
  target_order_count: { type: 'integer', min: 0, max: 1e6 },
  product_id: { type: 'string', max: 64 },
  product_name: { type: 'string', max: 200 },
  remark: { type: 'string', max: 500 },
};

/** The stored task: the fields of the other kind cleared, the dates and target checked. */
export function taskOf(db: DB, input: Doc): Doc {
  const start = text(input.start_date);
  const end = text(input.end_date);
  if (start > end) throw new ApiError(400, '开始日期不能晚于结束日期');
  const amount = input.target_type === 'amount';
  const out: Doc = {
    task_name: text(input.task_name),
    start_date: start,
    end_date: end,
    target_type: input.target_type,
    target_amount: amount ? Math.round(Number(input.target_amount ?? 0) * 100) / 100 : 0,
    target_order_count: amount ? 0 : Number(input.target_order_count ?? 0),
    product_id: amount ? '' : text(input.product_id),
    product_name: '',
    remark: text(input.remark),
  };
  if (!out.task_name) throw new ApiError(400, '任务名称不能为空');
  if (amount && !((out.target_amount as number) > 0)) throw new ApiError(400, '销售额目标需大于 0');
  if (!amount) {
    if (!((out.target_order_count as number) >= 1)) throw new ApiError(400, '订单数目标至少为 1 单');
    const product = getRecord(db, 'products', out.product_id as string)?.data;
    if (!product) throw new ApiError(400, '指定线路不存在或已被删除，请重新选择');
    out.product_name = text(product.name) || text(product.product_name) || text(input.product_name);
  }
  return out;
}

export function registerSalesTasks(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const employee = (id: string) => {
    if (!getRecord(db, 'employees', id)) throw new ApiError(404, '员工不存在或已被删除');
  };
  const task = (employeeId: string, taskId: string) => {
    const rec = getRecord(db, 'sales_tasks', taskId);
    if (!rec || rec.data.employee_id !== employeeId) throw new ApiError(404, '销售任务不存在或已被删除');
    return rec;
  };
  const present = (id: string, data: Doc) => ({ ...data, task_id: id });

  addRoute(app, service, {
    method: 'GET',
    path: 'employees/:id/sales-tasks',
    permission: 'employee.sales_task',
    handler: (ctx) => {
      employee(ctx.params.id);
      return allRecords(db, 'sales_tasks')
        .filter((r) => r.data.employee_id === ctx.params.id)
        .sort((a, b) => text(b.data.end_date).localeCompare(text(a.data.end_date)))
        .map((r) => present(r.id, r.data));
    },
  });
  addRoute(app, service, {
    method: 'POST',
    path: 'employees/:id/sales-tasks',
    permission: 'employee.sales_task',
    handler: (ctx) => {
      employee(ctx.params.id);
      const data = taskOf(db, validateBody('SalesTaskRequest', ctx.body, taskRules));
      const id = crypto.randomUUID();
      insertRecord(db, 'sales_tasks', id, { ...data, employee_id: ctx.params.id, created_at: new Date().toISOString() });
      return present(id, data);
    },
  });
  addRoute(app, service, {
    method: 'PUT',
    path: 'employees/:id/sales-tasks/:task_id',
    permission: 'employee.sales_task',
    handler: (ctx) => {
      const rec = task(ctx.params.id, ctx.params.task_id);
      const data = taskOf(db, validateBody('SalesTaskRequest', ctx.body, taskRules));
      const out = updateRecord(db, 'sales_tasks', rec.id, { ...rec.data, ...data }, rec.version);
      if (out === 'missing') throw new ApiError(404, '销售任务不存在或已被删除');
      if (out === 'conflict') throw new ApiError(409, '数据已被其他操作更新，请刷新后重试');
      return present(rec.id, out.data);
    },
  });
  addRoute(app, service, {
    method: 'DELETE',
    path: 'employees/:id/sales-tasks/:task_id',
    permission: 'employee.sales_task',
    handler: (ctx) => {
      deleteRecord(db, 'sales_tasks', task(ctx.params.id, ctx.params.task_id).id);
      return NO_CONTENT;
    },
  });
}
