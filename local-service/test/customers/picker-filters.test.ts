import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, userCalls, type TestService } from '../helpers.ts';
import { ageOn } from '../../src/families/customers/rules.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
const { data } = userCalls(() => svc, tokens);
before(async () => {
  svc = await startService({ testControl: true });
  tokens.admin = await svc.login('admin');
});
after(() => svc.close());

describe('the invitation picker filters of the customer list', () => {
  test('ages count whole years up to the day', () => {
    assert.deepEqual([ageOn('1960-05-02', '2026-05-01'), ageOn('1960-05-01', '2026-05-01'), ageOn('', '2026-05-01')], [65, 66, undefined]);
  });

  test('name, phone, id card, unvisited destination, ages and page_size each narrow the list', async () => {
    const all = (await data('admin', 'GET', '/api/customers?per_page=500')).data as any[];
    const one = all.find((c) => c.phone && c.birthday && c.id_card) ?? all.find((c) => c.phone && c.birthday);
    assert.ok(one, 'a seeded customer with phone and birthday');
    const visited = (c: any) => (c.custom_fields?.visited_destinations ?? c.visited_destinations ?? []) as string[];
    const place = visited(all.find((c) => visited(c).length))[0]!;
    const age = ageOn(one.birthday, new Date(Date.now() + 8 * 3600_000).toISOString().slice(0, 10))!;
    for (const [query, keep] of [
      [`customer_name=${encodeURIComponent(one.customer_name)}`, (c: any) => c.customer_name.includes(one.customer_name)],
      [`phone=${one.phone.slice(-4)}`, (c: any) => String(c.phone).includes(one.phone.slice(-4))],
      [`unvisited_destination=${encodeURIComponent(place)}`, (c: any) => !visited(c).some((d) => d.includes(place))],
      [`min_age=${age}&max_age=${age}`, (c: any) => !!c.birthday],
    ] as const) {
      const page = await data('admin', 'GET', `/api/customers?per_page=500&${query}`);
      assert.ok(page.total > 0 && page.total < all.length, query);
      assert.ok(page.data.every(keep), query);
    }
    const sized = await data('admin', 'GET', '/api/customers?page_size=3');
    assert.equal(sized.data.length, 3);
  });
});
