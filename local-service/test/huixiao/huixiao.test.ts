import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';
import { eventId } from '../../src/families/huixiao/seed.ts';
import { userId } from '../../src/seed.ts';

const { service, tokens, call, data } = useResetService(['admin', 'manager', 'finance']);

const SPRING = eventId('spring');
const SUMMER = eventId('summer');
const AUTUMN = eventId('autumn');
const shanghaiDay = (offsetDays = 0) => new Date(Date.now() + 8 * 3600_000 + offsetDays * 86_400_000).toISOString().slice(0, 10);

describe('marketing events', () => {
  test('seeded events read their state from the dates; lists filter by status and keyword', async () => {
    const page = await data('manager', 'GET', '/api/huixiao/events?per_page=50');
    const byId = Object.fromEntries(page.data.map((e: any) => [e.event_id, e.status]));
    assert.deepEqual([byId[SPRING], byId[SUMMER], byId[AUTUMN]], ['ongoing', 'upcoming', 'ended']);
    for (const [query, ids] of [['status=upcoming', [SUMMER]], ['status=ended', [AUTUMN]], [`keyword=${encodeURIComponent('品鉴会')}`, [SPRING]]] as const) {
      const rows = (await data('manager', 'GET', `/api/huixiao/events?${query}`)).data.map((e: any) => e.event_id);
      assert.deepEqual(rows, ids, query);
    }
    const stats = await data('manager', 'GET', `/api/huixiao/events/${SPRING}/stats`);
    assert.ok(stats.invitation_count >= 8 && stats.participation_count > 0 && stats.order_amount > 0, JSON.stringify(stats));
  });

  test('the organiser and the inviting staff are the signed-in user, whatever the body says', async () => {
    const created = await data('admin', 'POST', '/api/huixiao/events', {
      name: '冬季温泉品鉴会', start_date: `${shanghaiDay()}T00:00:00+08:00`, end_date: `${shanghaiDay(1)}T00:00:00+08:00`,
      location: '朝阳总店', description: '', organizer_user_id: userId('staff'),
    });
    assert.equal(created.organizer_user_id, userId('admin'));
    assert.equal(created.status, 'ongoing');
    const customers = (await data('admin', 'GET', '/api/customers?per_page=3')).data.map((c: any) => c.customer_id ?? c.id);
    const made = await data('manager', 'POST', `/api/huixiao/events/${created.event_id}/invitations`, {
      staff_id: userId('admin'), customer_ids: customers.slice(0, 2), invite_type: 'normal', attendance_date: `${shanghaiDay(1)}T00:00:00+08:00`, attendance_period: 'afternoon',
    });
    assert.deepEqual(made.map((i: any) => i.staff_id), [userId('manager'), userId('manager')]);
    // a customer already invited to this event is refused, and nothing of the request is kept
    const again = await call('manager', 'POST', `/api/huixiao/events/${created.event_id}/invitations`, {
      customer_ids: customers.slice(1, 3), attendance_date: shanghaiDay(), attendance_period: 'morning',
    });
    assert.equal(again.status, 409);
    const listed = await data('manager', 'GET', `/api/huixiao/events/${created.event_id}/invitations?page=1&per_page=500&page_size=500`);
    assert.equal(listed.total, 2);
    const outside = await call('manager', 'POST', `/api/huixiao/events/${created.event_id}/invitations`, {
      customer_ids: customers.slice(2, 3), attendance_date: shanghaiDay(5), attendance_period: 'morning',
    });
    assert.equal(outside.status, 400);
  });

  test('check-in and auto check-in are refused while the event is upcoming', async () => {
    const walkIn = (event: string, auto: boolean) => call('manager', 'POST', `/api/huixiao/events/${event}/invitations/temporary`, {
      customer_name: '临时客户', customer_phone: '13900001111', auto_checkin: auto, remark: '现场到访', attendance_date: (event === SUMMER ? shanghaiDay(10) : shanghaiDay()), attendance_period: 'morning',
    });
    assert.equal((await walkIn(SUMMER, true)).status, 400);
    const pending = await walkIn(SUMMER, false);
    assert.equal(pending.status, 200, pending.text);
    const refused = await call('manager', 'PUT', `/api/huixiao/invitations/${pending.json.data.invitation_id}`, { checkin_status: 'checked_in' });
    assert.equal(refused.status, 400);
    assert.match(refused.json.message, /尚未开始/);

    const auto = await walkIn(SPRING, true);
    assert.equal(auto.json.data.checkin_status, 'checked_in');
    const spring = await data('manager', 'GET', `/api/huixiao/events/${SPRING}/invitations?status=pending&per_page=50`);
    const one = spring.data[0];
    const checked = await data('manager', 'PUT', `/api/huixiao/invitations/${one.invitation_id}`, { checkin_status: 'checked_in' });
    assert.equal(checked.checkin_status, 'checked_in');
    assert.ok(checked.checkin_at);
    const plan = await data('manager', 'PUT', `/api/huixiao/invitations/${one.invitation_id}`, { attendance_date: shanghaiDay(1), attendance_period: 'afternoon', remark: ' 改期 ' });
    assert.deepEqual([plan.attendance_date, plan.attendance_period, plan.remark], [`${shanghaiDay(1)}T00:00:00+08:00`, 'afternoon', '改期']);
  });

  test('invitation filters and pages; the check-in generator pages past 500', async () => {
    const gen = await fetch(`${service().base}/__control/huixiao/checkins`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ count: 1200 }) });
    assert.equal(gen.status, 200);
    const base = `/api/huixiao/events/${AUTUMN}/invitations?status=checked_in`;
    const first = await data('manager', 'GET', `${base}&page=1&per_page=500&page_size=500`);
    assert.deepEqual([first.data.length, first.total], [500, 1204]);
    const third = await data('manager', 'GET', `${base}&page=3&page_size=500`);
    assert.equal(third.data.length, 204);
    for (const [query, keep] of [
      ['attendance_period=afternoon', (i: any) => i.attendance_period === 'afternoon'],
      [`search=${encodeURIComponent('签到客户12')}`, (i: any) => i.customer_name.includes('签到客户12')],
      [`staff_id=${userId('staff')}`, (i: any) => i.staff_id === userId('staff')],
    ] as const) {
      const page = await data('manager', 'GET', `/api/huixiao/events/${AUTUMN}/invitations?per_page=500&${query}`);
      assert.ok(page.total > 0 && page.data.every(keep), query);
    }
  });

  test('event products; every huixiao code is checked', async () => {
    const products = await data('admin', 'GET', `/api/huixiao/events/${SPRING}/products`);
    assert.equal(products.length, 2);
    assert.equal((await call('admin', 'POST', `/api/huixiao/events/${SPRING}/products`, { product_id: products[0].product_id, price: 1, sort: 5 })).status, 409);
    assert.equal((await call('admin', 'DELETE', `/api/huixiao/events/${SPRING}/products/${products[0].product_id}`)).status, 204);
    assert.equal((await data('admin', 'GET', `/api/huixiao/events/${SPRING}/products`)).length, 1);
    const invitation = (await data('manager', 'GET', `/api/huixiao/events/${SPRING}/invitations`)).data[0].invitation_id;
    for (const [user, method, path] of [
      ['finance', 'GET', '/api/huixiao/events'],
      ['manager', 'POST', '/api/huixiao/events'],
      ['manager', 'PUT', `/api/huixiao/events/${SPRING}`],
      ['manager', 'DELETE', `/api/huixiao/events/${SPRING}`],
      ['manager', 'POST', `/api/huixiao/events/${SPRING}/products`],
      ['manager', 'DELETE', `/api/huixiao/invitations/${invitation}`],
      ['finance', 'POST', `/api/huixiao/events/${SPRING}/invitations`],
      ['finance', 'PUT', `/api/huixiao/invitations/${invitation}`],
    ] as const) {
      assert.equal((await call(user, method, path, method === 'GET' || method === 'DELETE' ? undefined : {})).status, 403, `${user} ${method} ${path}`);
    }
  });
});
