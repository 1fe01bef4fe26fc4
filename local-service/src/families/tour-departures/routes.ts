// Departures (团期) of tour products: list, detail, writes, accounting, roster with its
// spreadsheet, capacity confirmation, ground arrangements, and the departure ledger.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { deleteRecord, getRecord, updateRecord, type StoredRecord } from '../../records.ts';
import { sendFile, xlsxBuffer } from '../../http/export.ts';
import { moneyIndex, moneyOf, ORDERS } from '../orders/rules.ts';
import {
  capacityBodyRules,
  capacityOrders,
  checkDepartureDelete,
  costDetails,
  departureBodyRules,
  DEPARTURES,
  desktopStatus,
  financeSummary,
  incomeDetails,
  prepareDeparture,
  presentDeparture,
  registerTourist,
  roster,
  ROSTER,
  rosterBodyRules,
  SWITCHES,
} from './rules.ts';

const text = (v: unknown) => String(Array.isArray(v) ? v[v.length - 1] : v ?? '').trim();

export function registerTourDepartures(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const load = (id: string): StoredRecord => {
    const rec = isUuid(id) ? getRecord(db, DEPARTURES, id) : undefined;
    if (!rec) throw notFound();
    return rec;
  };

  registerCollection(app, service, {
    name: DEPARTURES,
    idField: 'departure_id',
    struct: 'TourDepartureRequest',
    operations: {
      list: 'tour_departure.view',
      create: 'tour_departure.create',
      update: 'tour_departure.update',
      delete: 'tour_departure.delete',
    },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['product_name', 'tour_code', 'departure_city', 'leader_name'] },
      product_id: { op: 'eq' },
      date_from: { op: 'gte', field: 'departure_date' },
      date_to: { op: 'lte', field: 'departure_date' },
    },
    defaultSort: [{ field: 'departure_date', dir: 'asc' }],
    sortable: ['departure_date', 'created_at'],
    rules: departureBodyRules,
    updateRules: { ...departureBodyRules, product_id: { type: 'uuid' }, departure_date: { type: 'date' } },
    prepare: (input, ctx) => prepareDeparture(db, input, ctx.existing),
    beforeDelete: (rec) => checkDepartureDelete(db, rec),
    present: (rec) => presentDeparture(db, rec),
    // the status and tab filters read the derived status (full comes from the seats)
    scope: (q) => {
      const status = text(q.desktop_status);
      const tab = text(q.desktop_tab);
      const wanted = [status, tab].filter((v) => v && v !== 'all');
      if (wanted.length === 0) return [];
      const ids = db
        .prepare(`SELECT id FROM records WHERE collection = ?`)
        .all(DEPARTURES)
        .map((r) => (r as { id: string }).id)
        .filter((id) => {
          const d = presentDeparture(db, getRecord(db, DEPARTURES, id)!);
          const s = desktopStatus(d);
          return wanted.every((w) => (w === 'pending_accounting' ? d.accounting_status !== 'accounted' && s === 'completed' : w === 'accounted' ? d.accounting_status === 'accounted' : s === w));
        });
      return [{ sql: ids.length ? `id IN (${ids.map(() => '?').join(', ')})` : '0', params: ids }];
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-departures/:id/detail',
    permission: 'tour_departure.view',
    handler: (ctx) => presentDeparture(db, load(ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'tour-departures/:id/account',
    permission: 'tour_departure.update',
    message: '团期已报账',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const rec = load(ctx.params.id);
      if (rec.data.accounting_status === 'accounted') throw new ApiError(400, '该团期已报账，不能重复报账');
      if (rec.data.accounting_status === 'settled') throw new ApiError(400, '该团期已审结，不能报账');
      if (rec.data.status === 'cancelled') throw new ApiError(400, '已取消的团期不能报账');
      const out = updateRecord(db, DEPARTURES, rec.id, {
        ...rec.data,
        accounting_status: 'accounted',
        accounted_at: new Date().toISOString(),
        accounted_by: user.row.real_name,
      });
      if (out === 'missing' || out === 'conflict') throw notFound();
      return presentDeparture(db, out);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-departures/:id/roster',
    permission: 'tour_departure.view',
    handler: (ctx) => {
      const rec = load(ctx.params.id);
      const tourists = roster(db, rec.id);
      return { departure_id: rec.id, tourists, total: tourists.length };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-departures/:id/roster/export',
    permission: 'tour_departure.export',
    handler: async (ctx) => {
      const rec = load(ctx.params.id);
      // test control can make the service answer an empty file, as a failed export once did
      if (getRecord(db, SWITCHES, 'roster-export-empty')) return sendFile(ctx.reply, Buffer.alloc(0), 'departure-roster.xlsx');
      const rows = roster(db, rec.id);
      const bytes = await xlsxBuffer('游客名单', [
        { header: '姓名', key: 'name', width: 12 },
        { header: '性别', key: 'gender', width: 8 },
        { header: '身份证号', key: 'id_card', width: 22 },
        { header: '手机号', key: 'phone', width: 16 },
        { header: '游客类型', key: 'tourist_type_label', width: 10 },
        { header: '订单编号', key: 'order_no', width: 20 },
        { header: '客户姓名', key: 'customer_name', width: 12 },
        { header: '负责员工', key: 'handler_name', width: 12 },
        { header: '备注', key: 'remark', width: 24 },
      ], rows);
      return sendFile(ctx.reply, bytes, `departure-roster-${String(rec.data.departure_date ?? '')}.xlsx`);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'tour-departures/:id/register',
    permission: 'tour_departure.update',
    message: '游客已登记',
    handler: (ctx) => {
      const rec = load(ctx.params.id);
      const body = validateBody('RegisterTouristsRequest', ctx.body, { tourists: { type: 'array', required: true, min: 1, max: 200 } });
      const people = (body.tourists as unknown[]).map((t) => validateBody('RosterTouristRequest', t, rosterBodyRules));
      db.transaction(() => {
        for (const t of people) registerTourist(db, rec.id, t);
      })();
      return { registered: people.length };
    },
  });

  const rosterEntry = (departureId: string, rosterId: string) => {
    const entry = getRecord(db, ROSTER, rosterId);
    if (entry && entry.data.departure_id === departureId) return entry;
    // order tourists are changed on their order
    if (roster(db, departureId).some((t) => t.order_tourist_id === rosterId)) throw new ApiError(400, '订单游客请在订单中修改');
    throw notFound();
  };

  addRoute(app, service, {
    method: 'PUT',
    path: 'tour-departures/:id/roster/:rosterId',
    permission: 'tour_departure.update',
    handler: (ctx) => {
      const rec = load(ctx.params.id);
      const entry = rosterEntry(rec.id, ctx.params.rosterId);
      const input = validateBody('RosterTouristRequest', ctx.body, rosterBodyRules);
      const out = updateRecord(db, ROSTER, entry.id, { ...entry.data, ...input });
      if (out === 'missing' || out === 'conflict') throw notFound();
      return { ...out.data, roster_id: out.id };
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'tour-departures/:id/roster/:rosterId',
    permission: 'tour_departure.update',
    handler: (ctx) => {
      const rec = load(ctx.params.id);
      deleteRecord(db, ROSTER, rosterEntry(rec.id, ctx.params.rosterId).id);
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-departures/:id/capacity-orders',
    permission: 'tour_departure.view',
    handler: (ctx) => capacityOrders(db, load(ctx.params.id).id),
  });

  const capacityOrderIds = (body: unknown) => {
    const input = validateBody('CapacityRequest', body, capacityBodyRules);
    const ids = [...new Set((input.order_ids as unknown[]).map((v) => String(v ?? '').trim()))];
    if (ids.some((id) => !isUuid(id))) throw new ApiError(400, '订单编号无效');
    return { ids, remark: String(input.remark ?? '') };
  };

  addRoute(app, service, {
    method: 'POST',
    path: 'tour-departures/:id/capacity-confirm',
    permission: 'tour_departure.capacity_confirm',
    message: '团期容量已确认',
    handler: (ctx) => {
      const { ids, remark } = capacityOrderIds(ctx.body);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        const sums = moneyIndex(db);
        const departure = presentDeparture(db, rec);
        let seats = 0;
        const orders = ids.map((id) => {
          const order = getRecord(db, ORDERS, id);
          if (!order || order.data.departure_id !== rec.id) throw new ApiError(400, '订单不属于该团期');
          if (order.data.capacity_status !== 'pending') throw new ApiError(400, `订单 ${String(order.data.order_no)} 不在待确认状态`);
          // only orders whose full payment finance has confirmed take seats
          if (!moneyOf(order.data, sums(order.id)).fullyPaid) throw new ApiError(400, `订单 ${String(order.data.order_no)} 尚未由财务确认全款，不能确认容量`);
          seats += Number(order.data.capacity_seats) || 0;
          return order;
        });
        if (Number(departure.booked_seats) + seats > Number(departure.max_capacity)) throw new ApiError(400, '团期余位不足，无法确认容量');
        for (const order of orders) {
          updateRecord(db, ORDERS, order.id, { ...order.data, capacity_status: 'confirmed', capacity_remark: remark, capacity_confirmed_at: new Date().toISOString() });
        }
        return { confirmed: orders.length };
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'tour-departures/:id/capacity-reject',
    permission: 'tour_departure.capacity_confirm',
    message: '已驳回该订单的容量申请',
    handler: (ctx) => {
      const { ids, remark } = capacityOrderIds(ctx.body);
      if (ids.length !== 1) throw new ApiError(400, '每次只能驳回一个订单');
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        const order = getRecord(db, ORDERS, ids[0]);
        if (!order || order.data.departure_id !== rec.id) throw new ApiError(400, '订单不属于该团期');
        if (order.data.capacity_status !== 'pending') throw new ApiError(400, `订单 ${String(order.data.order_no)} 不在待确认状态`);
        updateRecord(db, ORDERS, order.id, { ...order.data, capacity_status: 'rejected', capacity_remark: remark });
        return { rejected: 1 };
      })();
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-departures/:id/ground-arrangements',
    permission: 'tour_departure.view',
    handler: (ctx) => {
      const rec = load(ctx.params.id);
      return (Array.isArray(rec.data.ground_arrangements) ? rec.data.ground_arrangements : []) as unknown[];
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/departures/:id/finance-summary',
    permission: 'tour_departure.view',
    handler: (ctx) => financeSummary(db, load(ctx.params.id)),
  });
  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/departures/:id/income-details',
    permission: 'tour_departure.view',
    handler: (ctx) => incomeDetails(db, load(ctx.params.id).id),
  });
  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/departures/:id/cost-details',
    permission: 'tour_departure.view',
    handler: (ctx) => costDetails(load(ctx.params.id)),
  });
}
