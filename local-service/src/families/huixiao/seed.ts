// Demo events in each state: an ongoing one (the orders' event) with two routes and
// invitations checked in and pending, an upcoming one, and an ended one with check-ins over
// its three days. The control operation `checkins` adds many more check-ins to an event.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord } from '../../records.ts';
import { seedId, storeId, userId, type SeedContext } from '../../seed.ts';
import { shanghaiDate, str } from '../customers/rules.ts';
import { EVENT_PRODUCTS, EVENTS, INVITATIONS } from './rules.ts';

const DAY = 86_400_000;
const day = (ms: number) => `${shanghaiDate(ms)}T00:00:00+08:00`;
export const eventId = (key: string) => seedId(`marketing-activity:${key}`);

export function seedHuixiao(db: DB, { nowMs }: SeedContext): void {
  const products = allRecords(db, 'products').slice(0, 3);
  const customers = allRecords(db, 'customers').slice(0, 12);
  const staff = { staff_id: userId('staff'), staff_name: '张伟' };
  const organiser = { organizer_user_id: userId('manager'), organizer_name: '王海燕' };
  const events = [
    ['spring', '春季康养旅游品鉴会', '朝阳总店三楼会议厅', -1, 1, 60],
    ['summer', '夏季海岛线路推介会', '海淀门店多功能厅', 10, 11, 40],
    ['autumn', '金秋红叶线路答谢会', '国家会议中心 B 厅', -40, -38, 80],
  ] as const;
  for (const [key, name, location, from, to, expected] of events) {
    insertRecord(db, EVENTS, eventId(key), {
      name, location, description: `${name}：现场讲解线路亮点，签到客户可享活动价。`, start_date: day(nowMs + from * DAY), end_date: day(nowMs + to * DAY),
      expected_attendees: expected, ...organiser,
    });
  }
  products.slice(0, 2).forEach((p, i) => {
    const price = Math.max(100, Math.round((Number(p.data.adult_price) || 3000) * 0.9));
    insertRecord(db, EVENT_PRODUCTS, seedId(`marketing-activity-product:spring:${i}`), {
      event_id: eventId('spring'), product_id: p.id, product_name: str(p.data.product_name) || str(p.data.name), price, sort: i, status: 'active',
    });
  });
  // the guests still to check in are 海淀门店's, whose store manager checks them in in the demo
  customers.slice(0, 8).forEach((c, i) => {
    const checked = c.data.store_id !== storeId('haidian') || i % 4 !== 1;
    insertRecord(db, INVITATIONS, seedId(`marketing-invitation:spring:${i}`), {
      event_id: eventId('spring'), customer_id: c.id, customer_name: str(c.data.customer_name), customer_phone: str(c.data.contact_phone) || str(c.data.phone),
      ...staff, invite_type: 'normal', invitation_time: new Date(nowMs - (5 - (i % 3)) * DAY).toISOString(),
      attendance_date: day(nowMs + ((i % 2) - 1) * DAY), attendance_period: i % 4 < 2 ? 'morning' : 'afternoon',
      checkin_status: checked ? 'checked_in' : 'pending', checkin_at: checked ? new Date(nowMs - 3600_000 * (i + 1)).toISOString() : null,
      remark: i === 0 ? '带家属一同参加' : '', signed_order_id: '',
    });
  });
  customers.slice(8, 12).forEach((c, i) => {
    insertRecord(db, INVITATIONS, seedId(`marketing-invitation:autumn:${i}`), {
      event_id: eventId('autumn'), customer_id: c.id, customer_name: str(c.data.customer_name), customer_phone: str(c.data.contact_phone) || str(c.data.phone),
      ...staff, invite_type: 'normal', invitation_time: new Date(nowMs - 45 * DAY).toISOString(),
      attendance_date: day(nowMs + (-40 + (i % 3)) * DAY), attendance_period: i % 2 ? 'afternoon' : 'morning',
      checkin_status: 'checked_in', checkin_at: new Date(nowMs + (-40 + (i % 3)) * DAY).toISOString(), remark: '', signed_order_id: '',
    });
  });
}

/** Adds `count` checked-in walk-in guests to an event (the ended one by default), spread over its days and half-days. */
export function generateCheckins(db: DB, body: Record<string, unknown>): Record<string, unknown> {
  const id = str(body.event_id) || eventId('autumn');
  const event = getRecord(db, EVENTS, id);
  const count = Number(body.count);
  if (!event || !Number.isInteger(count) || count < 1 || count > 5000) return { ok: false, generated: 0 };
  const start = Date.parse(str(event.data.start_date));
  const days = Math.max(1, Math.round((Date.parse(str(event.data.end_date)) - start) / DAY) + 1);
  db.transaction(() => {
    for (let i = 0; i < count; i++) {
      const at = start + (i % days) * DAY;
      insertRecord(db, INVITATIONS, crypto.randomUUID(), {
        event_id: id, customer_id: '', customer_name: `签到客户${i + 1}`, customer_phone: `139${String(i).padStart(8, '0')}`,
        staff_id: userId('staff'), staff_name: '张伟', invite_type: 'temporary', invitation_time: new Date(at).toISOString(),
        attendance_date: day(at), attendance_period: i % 2 ? 'afternoon' : 'morning', checkin_status: 'checked_in',
        checkin_at: new Date(at + 3600_000).toISOString(), remark: '', signed_order_id: '',
      });
    }
  })();
  return { ok: true, generated: count };
}
