// Finance's operations beyond the ledger list: figures, filter options, export, the record
// transitions (a confirmed order-payment record confirms that payment on the order), the
// receivable plan, the payable-bill and invoice-application lists, and the salary register.
import type { FastifyInstance } from 'fastify';
import { defaultPresent, pageOfRows, registerCollection } from '../../collections.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { requireNamedStore, requireRecordStore } from '../../users.ts';
import { validateBody } from '../../http/validate.ts';
import crypto from 'node:crypto';
import { getRecord, insertRecord, updateRecord } from '../../records.ts';
import { sendFile } from '../../http/export.ts';
import { confirmPayments } from '../orders/rules.ts';
import { confirmGoodsCashRecord } from '../goods/orders.ts';
import { LEDGER } from '../workbench/ledger.ts';
import { registerFinanceActions } from './actions.ts';
import { registerOrderCorrection } from './correction.ts';
import { registerSalaries } from './salaries.ts';
import {
  INVOICE_APPLICATIONS,
  PAYABLE_BILLS,
  TRANSITIONS,
  filterPlanNodes,
  ledgerCsv,
  ledgerFilterOptions,
  ledgerRecords,
  ledgerStatistics,
  planSummary,
  receivablePlanNodes,
  recordStatus,
  type Transition,
} from './rules.ts';

const CONFLICT = 409;

export function registerFinance(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const present = (rec: Parameters<typeof defaultPresent>[1]) => defaultPresent({ idField: 'record_id' }, rec);

  addRoute(app, service, {
    method: 'GET',
    path: 'financial-records/statistics',
    permission: 'finance.view',
    handler: (ctx) => ledgerStatistics(ledgerRecords(db, ctx.query).map((r) => r.data)),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'financial-records/filter-options',
    permission: 'finance.view',
    handler: () => ledgerFilterOptions(db),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'financial-records/export',
    permission: 'finance.export',
    handler: (ctx) => {
      const csv = ledgerCsv(ledgerRecords(db, ctx.query).map((r) => r.data));
      return sendFile(ctx.reply, Buffer.from(csv, 'utf8'), 'financial-records.csv', 'text/csv; charset=utf-8');
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'financial-records/receivable-plan',
    permission: 'receivable_plan.view',
    handler: (ctx) => {
      const nodes = filterPlanNodes(receivablePlanNodes(db), ctx.query);
      const page = pageOfRows(nodes, ctx.query, 10);
      return { list: page.data, total: page.total, summary: planSummary(nodes) };
    },
  });

  // A new ledger record, pending until finance confirms it; a repeat with the same
  // idempotency_key replays the first answer (the route layer keeps the keys).
  addRoute(app, service, {
    method: 'POST',
    path: 'financial-records',
    permission: 'finance.create',
    message: '财务记录已创建',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('FinancialRecordRequest', ctx.body ?? {}, {
        type: { type: 'string', required: true, oneof: ['income', 'expense'] },
        amount: { type: 'money', required: true, min: 0.01, max: 100_000_000 },
        description: { type: 'string', required: true, max: 500 },
        record_date: { type: 'date', required: true },
        store_id: { type: 'string', max: 64 },
        store_name_snapshot: { type: 'string', max: 100 },
        product_name: { type: 'string', max: 200 },
        departure_name: { type: 'string', max: 200 },
        ticket_no: { type: 'string', max: 100 },
        remark: { type: 'string', max: 500 },
        source_service: { type: 'string', max: 100 },
        idempotency_key: { type: 'string', max: 200 },
      });
      // the store's name is the store's own, not what the body calls it
      const store = input.store_id ? requireNamedStore(db, user, String(input.store_id)) : undefined;
      const id = crypto.randomUUID();
      const description = String(input.description);
      const rec = insertRecord(db, LEDGER, id, {
        record_id: id,
        type: input.type,
        status: 'pending',
        amount: Math.round(Number(input.amount) * 100) / 100,
        record_date: input.record_date,
        category_name: description.split('：')[0] ?? '',
        description,
        product_name: input.product_name ?? '',
        departure_name: input.departure_name ?? '',
        ticket_no: input.ticket_no ?? '',
        remark: input.remark ?? '',
        source_service: input.source_service ?? '',
        store_id: store?.id ?? '',
        store_name_snapshot: typeof store?.data.store_name === 'string' ? store.data.store_name : '',
        operator_name: user.row.real_name,
        created_at: new Date().toISOString(),
      });
      return present(rec);
    },
  });

  for (const op of Object.keys(TRANSITIONS) as Transition[]) {
    const rule = TRANSITIONS[op];
    addRoute(app, service, {
      method: 'POST',
      path: `financial-records/:id/${op}`,
      permission: 'finance.audit',
      message: op === 'confirm' ? '财务记录已确认' : op === 'reject' ? '财务记录已驳回' : '财务记录已作废',
      handler: (ctx) => {
        const user = requireUser(ctx);
        const input = validateBody('FinancialRecordAuditRequest', ctx.body ?? {}, { audit_remark: { type: 'string', max: 500 } });
        return db.transaction(() => {
          const rec = getRecord(db, LEDGER, ctx.params.id);
          if (!rec) throw notFound();
          requireRecordStore(db, user, rec.data);
          if (!rule.from(recordStatus(rec.data))) throw new ApiError(CONFLICT, rule.message);
          const name = user.row.real_name;
          const next = {
            ...rec.data,
            status: rule.to,
            audit_remark: typeof input.audit_remark === 'string' ? input.audit_remark : rec.data.audit_remark ?? '',
            auditor_name: name,
            ...(op === 'confirm' ? { confirmed_by_name: name, confirmed_at: new Date().toISOString() } : {}),
          };
          const out = updateRecord(db, LEDGER, rec.id, next, rec.version);
          if (out === 'missing' || out === 'conflict') throw new ApiError(CONFLICT, '数据已被其他操作更新，请刷新后重试');
          if (op === 'confirm' && typeof rec.data.payment_id === 'string' && rec.data.payment_id) {
            confirmPayments(db, { payment_id: rec.data.payment_id });
          }
          if (op === 'confirm') confirmGoodsCashRecord(db, rec.data);
          return present(out);
        })();
      },
    });
  }

  registerCollection(app, service, {
    name: PAYABLE_BILLS,
    idField: 'bill_id',
    struct: 'PayableBillRequest',
    operations: { list: 'finance.payable.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['counterparty_name', 'departure_product_name', 'customer_name', 'payment_reference', 'remark'] },
      status: { op: 'eq' },
      source_type: { op: 'eq' },
      start_date: { op: 'gte', field: 'created_at' },
      end_date: { op: 'lte', field: 'created_at' },
    },
    defaultSort: [{ field: 'created_at', dir: 'desc' }],
    rules: {},
  });

  registerCollection(app, service, {
    name: INVOICE_APPLICATIONS,
    idField: 'application_id',
    struct: 'InvoiceApplicationRequest',
    operations: { list: 'invoice.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['application_no', 'title', 'header_name', 'applicant_name', 'order_no', 'invoice_no', 'tax_no'] },
      status: { op: 'eq' },
      start_date: { op: 'gte', field: 'created_at' },
      end_date: { op: 'lte', field: 'created_at' },
    },
    defaultSort: [{ field: 'created_at', dir: 'desc' }],
    rules: {},
  });

  registerFinanceActions(app, service);
  registerOrderCorrection(app, service);
  registerSalaries(app, service);
}
