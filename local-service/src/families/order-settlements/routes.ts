// Order final settlements: an order's versions, the precheck (one open precheck per order,
// rerun in place), finalize against the open precheck's version (one settled version per
// order), revisions of the settled version, and the commission records a settlement makes.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { CONFLICT_MESSAGE, defaultPresent, pageOfRows, registerCollection } from '../../collections.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { requireRecordStore } from '../../users.ts';
import type { DB } from '../../db.ts';
import { shanghaiDate } from '../../dates.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { ORDERS, PAYMENTS, round2 } from '../orders/rules.ts';
import { COMMISSIONS, SETTLEMENTS, STALE_BASE_COSTS, commissionsOf, finalizeRefusal, orderFigures, precheckItems } from './rules.ts';

const present = (rec: StoredRecord) => defaultPresent({ idField: 'settlement_id', versioned: true }, rec);
const OPEN = ['prechecked', 'precheck_failed'];

export function historyOf(db: DB, orderId: string): StoredRecord[] {
  return allRecords(db, SETTLEMENTS)
    .filter((s) => s.data.order_id === orderId)
    .sort((a, b) => Number(b.data.settlement_version) - Number(a.data.settlement_version) || b.version - a.version);
}

/** Writes a record under the version the caller read; a change in between is a 409. */
function write(db: DB, rec: StoredRecord, data: Doc): StoredRecord {
  const out = updateRecord(db, SETTLEMENTS, rec.id, data, rec.version);
  if (out === 'missing') throw notFound();
  if (out === 'conflict') throw new ApiError(409, CONFLICT_MESSAGE);
  return out;
}

export function addCommissions(db: DB, order: StoredRecord, settlement: StoredRecord): void {
  const now = new Date().toISOString();
  for (const c of commissionsOf(order, settlement)) {
    const id = crypto.randomUUID();
    insertRecord(db, COMMISSIONS, id, { commission_id: id, ...c, created_at: now });
  }
}

export function registerOrderSettlements(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const loadOrder = (id: string) => {
    const rec = isUuid(id) ? getRecord(db, ORDERS, id) : undefined;
    if (!rec) throw notFound();
    return rec;
  };
  const nextNumber = (orderId: string) => Math.max(0, ...historyOf(db, orderId).map((s) => Number(s.data.settlement_version) || 0)) + 1;

  addRoute(app, service, {
    method: 'GET',
    path: 'order-settlements',
    permission: 'finance.order_settlement.view',
    handler: (ctx) => {
      const orderId = typeof ctx.query.order_id === 'string' ? ctx.query.order_id : '';
      const status = typeof ctx.query.status === 'string' ? ctx.query.status : '';
      const rows = allRecords(db, SETTLEMENTS)
        .filter((s) => (!orderId || s.data.order_id === orderId) && (!status || s.data.status === status))
        .map(present);
      return pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'order-settlements/orders/:id',
    permission: 'finance.order_settlement.view',
    handler: (ctx) => historyOf(db, loadOrder(ctx.params.id).id).map(present),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'order-settlements/orders/:id/precheck',
    permission: 'finance.order_settlement.precheck',
    message: '结算预检已完成',
    handler: (ctx) => {
      const user = requireUser(ctx);
      return db.transaction(() => {
        const order = loadOrder(ctx.params.id);
        requireRecordStore(db, user, order.data);
        const items = precheckItems(db, order);
        const { figures, lines } = orderFigures(db, order);
        const canFinalize = items.every((i) => !i.required || i.status === 'passed');
        const history = historyOf(db, order.id);
        const data = {
          order_id: order.id, order_no: order.data.order_no, status: canFinalize ? 'prechecked' : 'precheck_failed',
          items, lines, ...figures, prechecked_at: new Date().toISOString(), prechecked_by_name: user.row.real_name,
        };
        const open = history.find((s) => OPEN.includes(String(s.data.status)));
        // With a settled version a precheck only reads: the revision is the way to change it.
        if (!history.some((s) => s.data.status === 'settled')) {
          if (open) write(db, open, { ...open.data, ...data });
          else {
            const id = crypto.randomUUID();
            insertRecord(db, SETTLEMENTS, id, { settlement_id: id, settlement_version: nextNumber(order.id), revision_reason: '', settled_at: '', settled_by_name: '', ...data });
          }
        }
        return { can_finalize: canFinalize, items, ...figures };
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'order-settlements/orders/:id/finalize',
    permission: 'finance.order_settlement.finalize',
    message: '订单已完成最终结算',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('FinalizeSettlementRequest', ctx.body, {
        expected_version: { type: 'integer', required: true, min: 0 },
        remark: { type: 'string', max: 500 },
        exceptions: { type: 'array' },
      });
      const exceptions = (Array.isArray(input.exceptions) ? input.exceptions : []).map((e) => {
        const code = e && typeof e === 'object' ? (e as Doc).code : undefined;
        const reason = e && typeof e === 'object' ? (e as Doc).reason : undefined;
        if (typeof code !== 'string' || typeof reason !== 'string' || reason.length > 500) throw new ApiError(400, '例外说明格式不正确');
        return { code, reason: reason.trim() };
      });
      return db.transaction(() => {
        const order = loadOrder(ctx.params.id);
        requireRecordStore(db, user, order.data);
        const history = historyOf(db, order.id);
        if (history.some((s) => s.data.status === 'settled')) throw new ApiError(409, '该订单已有有效的最终结算版本');
        const open = history.find((s) => OPEN.includes(String(s.data.status)));
        if (!open) throw new ApiError(400, '请先执行结算预检');
        if (open.version !== input.expected_version) throw new ApiError(409, CONFLICT_MESSAGE);
        // The order may have moved since the precheck: the rule is judged on its state now.
        const items = precheckItems(db, order);
        const refusal = finalizeRefusal(items, exceptions);
        if (refusal) throw new ApiError(400, refusal);
        const { figures, lines } = orderFigures(db, order);
        const waived = new Set(exceptions.map((e) => e.code));
        const settled = write(db, open, {
          ...open.data, ...figures, lines, status: 'settled', remark: typeof input.remark === 'string' ? input.remark : '',
          items: items.map((i) => (i.status !== 'passed' && waived.has(i.code) ? { ...i, status: 'exempted' } : i)),
          exceptions: exceptions.filter((e) => items.some((i) => i.code === e.code)),
          settled_at: new Date().toISOString(), settled_by_name: user.row.real_name,
        });
        addCommissions(db, order, settled);
        return present(settled);
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'order-settlements/:id/revise',
    permission: 'finance.order_settlement.revise',
    message: '已创建新的结算修订版本',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('ReviseSettlementRequest', ctx.body, {
        expected_version: { type: 'integer', required: true, min: 0 },
        reason: { type: 'string', required: true, min: 1, max: 200 },
        remark: { type: 'string', max: 500 },
      });
      const reason = String(input.reason).trim();
      if (!reason) throw new ApiError(400, '请填写结算修订原因');
      return db.transaction(() => {
        const current = isUuid(ctx.params.id) ? getRecord(db, SETTLEMENTS, ctx.params.id) : undefined;
        if (!current) throw notFound();
        const order = loadOrder(String(current.data.order_id));
        requireRecordStore(db, user, order.data);
        if (current.version !== input.expected_version) throw new ApiError(409, CONFLICT_MESSAGE);
        if (current.data.status !== 'settled') throw new ApiError(400, '只有有效的最终结算版本可以修订');
        write(db, current, { ...current.data, status: 'revised' });
        for (const c of allRecords(db, COMMISSIONS).filter((c) => c.data.settlement_id === current.id)) {
          updateRecord(db, COMMISSIONS, c.id, { ...c.data, status: 'reversed' });
        }
        const { figures, lines } = orderFigures(db, order);
        const id = crypto.randomUUID();
        const next = insertRecord(db, SETTLEMENTS, id, {
          ...current.data, ...figures, lines, settlement_id: id, settlement_version: nextNumber(order.id), status: 'settled',
          revision_reason: reason, remark: typeof input.remark === 'string' ? input.remark.trim() : '', revised_from: current.id,
          settled_at: new Date().toISOString(), settled_by_name: user.row.real_name,
        });
        addCommissions(db, order, next);
        return present(next);
      })();
    },
  });

  registerCollection(app, service, {
    name: COMMISSIONS,
    idField: 'commission_id',
    struct: 'CommissionRecordRequest',
    // Commissions are pay: read with the salary right.
    operations: { list: 'salary.view' },
    paging: 'page',
    filters: { order_id: { op: 'eq' }, status: { op: 'eq' }, employee_id: { op: 'eq' } },
    defaultSort: [{ field: 'created_at', dir: 'desc' }],
    rules: {},
  });
}

/** Test control: marks an order's route base cost as re-allocated (stale) or fresh again. */
export function baseCostControl(db: DB, body: Doc): Doc {
  const orderId = String(body.order_id ?? '');
  if (!getRecord(db, ORDERS, orderId)) throw new ApiError(400, 'unknown order_id');
  if (body.stale === false) deleteRecord(db, STALE_BASE_COSTS, orderId);
  else if (!getRecord(db, STALE_BASE_COSTS, orderId)) insertRecord(db, STALE_BASE_COSTS, orderId, { order_id: orderId });
  return { ok: true };
}

/** Test control: a payment taken after the order completed, still waiting for finance. */
export function latePaymentControl(db: DB, body: Doc): Doc {
  const orderId = String(body.order_id ?? '');
  if (!getRecord(db, ORDERS, orderId)) throw new ApiError(400, 'unknown order_id');
  const id = crypto.randomUUID();
  const now = new Date().toISOString();
  insertRecord(db, PAYMENTS, id, {
    payment_id: id, order_id: orderId, amount: round2(Number(body.amount) || 100), payment_method: 'cash', method: 'cash', receipt_no: '',
    payment_date: shanghaiDate(Date.parse(now)), payer_name: '', remark: '补收尾款', status: 'pending', operator_name: '测试', created_at: now,
  });
  return { payment_id: id };
}
