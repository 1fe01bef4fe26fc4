// Test control of the departures: the empty roster-file switch, and reserved orders added
// to one departure (enough to page the reserved-order list).
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { deleteRecord, getRecord, insertRecord, type Doc } from '../../records.ts';
import { ORDERS } from '../orders/rules.ts';
import { departureId } from './seed.ts';
import { DEPARTURES, SWITCHES } from './rules.ts';

export function rosterExportEmpty(db: DB, body: Doc): Doc {
  deleteRecord(db, SWITCHES, 'roster-export-empty');
  if (body.on === true) insertRecord(db, SWITCHES, 'roster-export-empty', { on: true });
  return { on: body.on === true };
}

const STATUSES = ['pending', 'processing', 'deposit_paid', 'paid', 'cancelled', 'refunding'];

export function reserveOrders(db: DB, body: Doc): Doc {
  const id = typeof body.departure_id === 'string' && body.departure_id ? body.departure_id : departureId(0, 1);
  const count = Number(body.count ?? 23);
  if (!Number.isInteger(count) || count < 1 || count > 200) throw new ApiError(400, 'count 应为 1 至 200 的整数');
  const departure = getRecord(db, DEPARTURES, id);
  if (!departure) throw new ApiError(404, '团期不存在');
  const now = Date.now();
  db.transaction(() => {
    for (let i = 0; i < count; i++) {
      const orderId = crypto.randomUUID();
      insertRecord(db, ORDERS, orderId, {
        order_id: orderId,
        order_no: `RS${String(now).slice(-6)}${String(i + 1).padStart(3, '0')}`,
        status: STATUSES[i % STATUSES.length],
        order_type: 'reserved',
        customer_name: `预留客户${i + 1}`,
        contact_person: `预留客户${i + 1}`,
        contact_phone: `1390000${String(1000 + i)}`,
        handler_name: '张伟',
        product_id: departure.data.product_id,
        product_name: departure.data.product_name,
        departure_id: id,
        departure_date: departure.data.departure_date,
        return_date: departure.data.return_date,
        order_date: new Date(now).toISOString().slice(0, 10),
        total_amount: 1000 + i * 10,
        adult_count: 1 + (i % 3),
        child_count: i % 2,
        baby_count: 0,
        tourists: [],
        items: [],
        capacity_status: '',
        capacity_seats: 0,
        reservation_until: new Date(now + (2 + (i % 5)) * 24 * 3600 * 1000).toISOString(),
        remark: i % 4 === 0 ? '客户待定出行人数' : '',
        created_at: new Date(now - i * 60000).toISOString(),
      });
    }
  })();
  return { departure_id: id, added: count };
}
