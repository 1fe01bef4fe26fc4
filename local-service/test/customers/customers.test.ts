import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { categoryId, poolCustomerId, tagId } from '../../src/families/customers/seed.ts';
import { storeId, userId } from '../../src/seed.ts';
import { listedCustomers } from '../../src/families/customers/rules.ts';
import { authUser, type UserRow } from '../../src/users.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};

before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'manager', 'staff', 'finance', 'custom']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown) => svc.call(method, path, { token: tokens[user], body });
const data = async (user: string, path: string) => {
  const res = await call(user, 'GET', path);
  assert.equal(res.status, 200, `${user} ${path}: ${res.text}`);
  return res.json.data;
};
const ok = async (user: string, method: string, path: string, body?: unknown) => {
  const res = await call(user, method, path, body);
  assert.ok(res.status === 200 || res.status === 204, `${user} ${method} ${path}: ${res.status} ${res.text}`);
  return res.json?.data;
};

describe('permissions: 401 before 403', () => {
  const cases: [string | null, string, string, number][] = [
    [null, 'GET', '/api/customers', 401],
    [null, 'GET', '/api/customer-pool', 401],
    ['finance', 'POST', '/api/customers', 403],
    ['finance', 'GET', '/api/customer-pool', 403],
    ['custom', 'PUT', `/api/customer-pool/${poolCustomerId(0)}`, 403],
    ['custom', 'POST', `/api/customer-pool/${poolCustomerId(0)}/claim`, 403],
    ['manager', 'PUT', '/api/customer-pool/rules', 403],
    ['custom', 'DELETE', `/api/customers/${poolCustomerId(0)}`, 403],
    ['staff', 'DELETE', '/api/customers/batch', 403],
    ['staff', 'POST', '/api/customers/batch-assign', 403],
    ['manager', 'POST', '/api/customers/batch-update-store', 403],
    ['manager', 'POST', '/api/customers/batch-import', 403],
    ['manager', 'POST', '/api/customer-pool/batch-assign', 403],
    ['staff', 'POST', '/api/customer-pool/batch-import', 403],
    ['staff', 'GET', '/api/customer-fields', 200],
    ['staff', 'GET', '/api/users/intent-customer-owner-candidates', 200],
  ];
  for (const [user, method, path, status] of cases) {
    test(`${user ?? 'nobody'} ${method} ${path} -> ${status}`, async () => {
      const res = await svc.call(method, path, { token: user ? tokens[user] : undefined, body: method === 'GET' ? undefined : {} });
      assert.equal(res.status, status, res.text);
    });
  }
});

describe('customer list', () => {
  test('answer shape: names, owner, store, level, tags, balance', async () => {
    const page = await data('admin', '/api/customers?per_page=5');
    assert.equal(page.total, 40);
    assert.equal(page.per_page, 5);
    const c = page.data[0];
    for (const k of ['customer_id', 'customer_name', 'phone', 'owner_id', 'owner_name', 'store_id', 'store_name', 'category_id', 'category_name', 'source', 'customer_type', 'status', 'created_at']) {
      assert.ok(typeof c[k] === 'string' && c[k] !== '', `${k}: ${c[k]}`);
    }
    assert.equal(typeof c.total_spent, 'number');
    assert.match(c.balance_available, /^\d+\.\d{2}$/);
    assert.equal(c.is_in_pool, false);
    assert.ok(Array.isArray(c.custom_fields.tag_ids) && c.custom_fields.tag_names.length === c.custom_fields.tag_ids.length);
  });

  test('who sees what: everyone, the own store, the own customers', async () => {
    const all = (await data('admin', '/api/customers?per_page=500')).data;
    const store = (await data('manager', '/api/customers?per_page=500')).data;
    const own = (await data('staff', '/api/customers?per_page=500')).data;
    assert.equal((await data('finance', '/api/customers?per_page=1')).total, 40);
    assert.ok(store.length > 0 && store.every((c: any) => c.store_id === storeId('haidian')));
    assert.equal(store.length, all.filter((c: any) => c.store_id === storeId('haidian')).length);
    assert.ok(own.length > 0 && own.every((c: any) => c.owner_id === userId('staff')));
    const other = all.find((c: any) => c.store_id === storeId('chaoyang'));
    assert.equal((await call('manager', 'GET', `/api/customers/${other.customer_id}`)).status, 404);
    // a look-up of an id the user may not see finds nothing
    assert.equal((await data('staff', `/api/customers?customer_ids=${other.customer_id}`)).total, 0);
  });

  test('filters', async () => {
    const all = (await data('admin', '/api/customers?per_page=500')).data;
    const first = all[0];
    const count = async (query: string) => (await data('admin', `/api/customers?per_page=500&${query}`)).total;
    const cases: [string, number][] = [
      [`keyword=${encodeURIComponent(first.customer_name)}`, all.filter((c: any) => c.customer_name.includes(first.customer_name) || c.phone.includes(first.customer_name)).length],
      [`tag_id=${tagId(1)}`, all.filter((c: any) => c.custom_fields.tag_ids.includes(tagId(1))).length],
      [`category_id=${categoryId(2)}`, all.filter((c: any) => c.category_id === categoryId(2)).length],
      [`owner_id=${userId('custom')}`, all.filter((c: any) => c.owner_id === userId('custom')).length],
      ['customer_type=enterprise', all.filter((c: any) => c.customer_type === 'enterprise').length],
      ['min_total_spent=20000', all.filter((c: any) => c.total_spent >= 20000).length],
      ['max_total_spent=3200', all.filter((c: any) => c.total_spent <= 3200).length],
      ['premium_only=true', all.filter((c: any) => c.is_premium === true).length],
      [`visited_destination=${encodeURIComponent('三亚')}`, all.filter((c: any) => c.custom_fields.visited_destinations.some((d: string) => d.includes('三亚'))).length],
      [`birthday_month=${first.birthday.slice(5, 7)}`, all.filter((c: any) => c.birthday.slice(5, 7) === first.birthday.slice(5, 7)).length],
      [`customer_ids=${all[0].customer_id},${all[1].customer_id}`, 2],
      [`excluded_customer_ids=${all[0].customer_id}`, 39],
      [`match_field=phone&match_value=${first.phone}`, 1],
      ['match_field=phone&match_value=', 0],
      [`no_follow_since=2000-01-01`, all.filter((c: any) => !c.last_follow_up_at).length],
    ];
    for (const [query, expected] of cases) assert.equal(await count(query), expected, query);
    for (const field of ['password', 'id_card', 'customer_name']) assert.equal((await call('admin', 'GET', `/api/customers?match_field=${field}&match_value=x`)).status, 400, field);
    assert.equal((await call('admin', 'GET', '/api/customers?min_total_spent=abc')).status, 400);
    assert.equal((await call('admin', 'GET', '/api/customers?no_follow_since=yesterday')).status, 400);
  });

  test('batch import look-ups match identity (id card or passport), phone and name', async () => {
    const made = await ok('admin', 'POST', '/api/customers', { customer_name: '  查重客户甲', phone: '13911110001', id_card: '11010119900307123x', passport: 'E 9876-5432' });
    const twin = await ok('admin', 'POST', '/api/customers', { customer_name: '查重客户甲', phone: '13911110002' });
    const found = async (field: string, value: string) =>
      (await data('admin', `/api/customers?per_page=50&match_field=${field}&match_value=${encodeURIComponent(value)}`)).data.map((c: any) => c.customer_id).sort();
    const cases: [string, string, string[]][] = [
      ['identity', '11010119900307123X', [made.customer_id]],
      ['identity', 'E98765432', [made.customer_id]],
      ['identity', '110101199003071230', []],
      ['phone', '13911110001', [made.customer_id]],
      ['name', '查重客户甲', [made.customer_id, twin.customer_id].sort()],
      ['name', '查重客户', []],
    ];
    for (const [field, value, expected] of cases) assert.deepEqual(await found(field, value), expected, `${field}=${value}`);
    for (const c of [made, twin]) await ok('admin', 'DELETE', `/api/customers/${c.customer_id}`);
  });

  test('statistics under the same filters', async () => {
    const all = (await data('admin', '/api/customers?per_page=500&customer_type=individual')).data;
    const stats = await data('admin', '/api/customers?statistics_only=true&customer_type=individual&include_consumption_statistics=true');
    assert.deepEqual(
      { ...stats, average_spent: undefined },
      {
        customer_count: all.length,
        follow_up_count: all.filter((c: any) => c.follow_up_count > 0 || c.last_follow_up_at).length,
        ordered_customer_count: all.filter((c: any) => c.order_count > 0).length,
        pending_count: all.filter((c: any) => c.status === 'pending').length,
        total_spent: all.reduce((s: number, c: any) => s + c.total_spent, 0),
        average_spent: undefined,
      },
    );
  });

  test('generated customers page past 100 and 500', async () => {
    const res = await fetch(`${svc.base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family: 'customers', count: 520 }) });
    assert.equal(res.status, 200);
    const last = await data('admin', '/api/customers?per_page=100&page=6');
    assert.equal(last.total, 560);
    assert.equal(last.data.length, 60);
    assert.equal((await data('admin', '/api/customers?per_page=500&page=2')).data.length, 60);
    assert.equal((await call('admin', 'GET', '/api/customers?per_page=501')).status, 400);
    const unknown = await fetch(`${svc.base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family: 'session', count: 1 }) });
    assert.equal(unknown.status, 404);
    await fetch(`${svc.base}/__control/reset`, { method: 'POST' });
    for (const u of Object.keys(tokens)) tokens[u] = await svc.login(u);
  });
});

describe('customer list: what a page shows follows every change', () => {
  test('a write, a balance, a store\'s name and a write undone are all seen by the next page', async () => {
    const first = async () => (await data('admin', '/api/customers?per_page=500')).data.find((c: any) => c.customer_id === target.customer_id);
    const target = (await data('admin', '/api/customers?per_page=1')).data[0];
    await ok('admin', 'PUT', `/api/customers/${target.customer_id}`, { customer_name: '改过的名字' });
    assert.equal((await first()).customer_name, '改过的名字');
    const cents = Number((await data('admin', `/api/customer-balances/${target.customer_id}`)).available_cents);
    await ok('admin', 'POST', `/api/customer-balances/${target.customer_id}/adjustments`, { direction: 'increase', amount: '12.00', reason: '充值', client_request_id: crypto.randomUUID() });
    assert.equal((await first()).balance_available, ((cents + 1200) / 100).toFixed(2));
    const store = await data('admin', `/api/stores/${target.store_id}`);
    await ok('admin', 'PUT', `/api/stores/${target.store_id}`, { store_name: '新店名', status: store.status, sort: store.sort ?? 0 });
    assert.equal((await first()).store_name, '新店名');
    // a list read inside a write that is then undone
    const db = svc.running.db;
    assert.throws(() => db.transaction(() => {
      db.prepare("UPDATE records SET data = json_set(data, '$.customer_name', '撤销的名字') WHERE collection = 'customers' AND id = ?").run(target.customer_id);
      assert.equal(listedCustomers(db, authUser(db, db.prepare('SELECT * FROM users WHERE user_id = ?').get(userId('admin')) as UserRow), {}, false).find((c) => c.customer_id === target.customer_id)?.customer_name, '撤销的名字');
      throw new Error('undone');
    })(), /undone/);
    assert.equal((await first()).customer_name, '改过的名字');
  });
});

describe('customer writes', () => {
  test('create, read, update with versions; unknown references refused', async () => {
    const created = await ok('manager', 'POST', '/api/customers', {
      customer_name: ' 测试客户 ', phone: '13912345678', gender: 'female', birthday: '1990-05-06', source: 'WEBSITE',
      customer_type: 'individual', category_id: categoryId(1), tag_ids: [tagId(0)], custom_fields: { extra_fields: [{ name: '爱好', value: '摄影' }] },
    });
    assert.equal(created.customer_name, '测试客户');
    assert.equal(created.owner_id, userId('manager'));
    assert.equal(created.owner_name, '王海燕');
    assert.equal(created.store_id, storeId('haidian'));
    assert.equal(created.source, 'website');
    assert.equal(created.category_name, '银卡会员');
    assert.deepEqual(created.custom_fields.tag_ids, [tagId(0)]);
    assert.deepEqual(created.custom_fields.tag_names, ['高净值']);
    assert.equal(created.balance_available, '0.00');
    assert.equal(created.version, 1);

    const id = created.customer_id;
    const updated = await ok('manager', 'PUT', `/api/customers/${id}`, { customer_name: '测试客户乙', tag_ids: [], status: 'sleeping', version: 1 });
    assert.equal(updated.customer_name, '测试客户乙');
    assert.equal(updated.phone, '13912345678');
    assert.deepEqual(updated.custom_fields.tag_ids, []);
    assert.deepEqual(updated.custom_fields.extra_fields, [{ name: '爱好', value: '摄影' }]);
    assert.equal((await call('manager', 'PUT', `/api/customers/${id}`, { customer_name: '旧', version: 1 })).status, 409);

    const refusals: [unknown, number][] = [
      [{ phone: '13900000000' }, 400],
      [{ customer_name: '甲', category_id: storeId('haidian') }, 400],
      [{ customer_name: '甲', tag_ids: ['nope'] }, 400],
      [{ customer_name: '甲', owner_id: 'nobody' }, 400],
      [{ customer_name: '甲', birthday: '06/05/1990' }, 400],
      [{ customer_name: '甲', birthday: '2026-02-30' }, 400],
      [{ customer_name: '甲', status: 'deleted' }, 400],
    ];
    for (const [body, status] of refusals) assert.equal((await call('manager', 'POST', '/api/customers', body)).status, status, JSON.stringify(body));
  });

  test('follow-ups: booked, listed newest first, noted on the customer', async () => {
    const c = (await data('staff', '/api/customers?per_page=1')).data[0];
    const f = await ok('staff', 'POST', `/api/customers/${c.customer_id}/follow-ups`, { content: '电话回访', type: 'phone', next_follow_date: '2030-01-02' });
    assert.equal(f.content, '电话回访');
    assert.equal(f.user_name, '张伟');
    assert.equal(f.next_follow_date, '2030-01-02');
    const list = await data('staff', `/api/customers/${c.customer_id}/follow-ups?page=1&per_page=20`);
    assert.equal(list.data[0].follow_up_id, f.follow_up_id);
    const after = await data('staff', `/api/customers/${c.customer_id}`);
    assert.equal(after.follow_up_count, c.follow_up_count + 1);
    assert.equal(after.next_follow_date, '2030-01-02');
    assert.equal((await call('staff', 'POST', `/api/customers/${c.customer_id}/follow-ups`, { content: ' ' })).status, 400);
  });

  test('assign and merge (the source is removed, its relatives and balance move)', async () => {
    const [a, b] = (await data('admin', '/api/customers?per_page=2')).data;
    const assigned = await ok('admin', 'POST', `/api/customers/${a.customer_id}/assign`, { owner_id: userId('custom') });
    assert.equal(assigned.owner_id, userId('custom'));
    assert.equal(assigned.owner_name, '赵敏');
    assert.equal((await call('admin', 'POST', `/api/customers/${a.customer_id}/assign`, { owner_id: 'nobody' })).status, 400);

    const relativesA = await data('admin', `/api/customers/${a.customer_id}/relatives`);
    const relativesB = await data('admin', `/api/customers/${b.customer_id}/relatives`);
    const balanceA = await data('admin', `/api/customer-balances/${a.customer_id}`);
    const balanceB = await data('admin', `/api/customer-balances/${b.customer_id}`);
    const merged = await ok('admin', 'POST', `/api/customers/${a.customer_id}/merge`, { source_customer_id: b.customer_id });
    assert.equal(merged.customer_id, a.customer_id);
    assert.equal(merged.order_count, a.order_count + b.order_count);
    assert.equal((await call('admin', 'GET', `/api/customers/${b.customer_id}`)).status, 404);
    assert.equal((await data('admin', `/api/customers/${a.customer_id}/relatives`)).length, relativesA.length + relativesB.length);
    assert.equal((await data('admin', `/api/customer-balances/${a.customer_id}`)).available_cents, balanceA.available_cents + balanceB.available_cents);
    assert.equal((await call('admin', 'POST', `/api/customers/${a.customer_id}/merge`, { source_customer_id: a.customer_id })).status, 400);
    assert.equal((await call('admin', 'POST', `/api/customers/${a.customer_id}/merge`, { source_customer_id: b.customer_id })).status, 404);
  });

  test('relatives: write body rules, answers, delete', async () => {
    const c = (await data('manager', '/api/customers?per_page=1')).data[0];
    const path = `/api/customers/${c.customer_id}/relatives`;
    const created = await ok('manager', 'POST', path, { name: ' 王小明 ', relation: 'son', gender: 'male', birthday: null, id_card: '', passport: '', phone: '13800001111', remark: '' });
    assert.equal(created.name, '王小明');
    assert.equal(created.relation_code, 'son');
    assert.equal(created.customer_id, c.customer_id);
    const edited = await ok('manager', 'PUT', `${path}/${created.relative_id}`, { name: '王小明', relation: 'travel_companion', gender: '', birthday: '2001-02-03', phone: '' });
    assert.equal(edited.relation, 'travel_companion');
    assert.equal(edited.birthday, '2001-02-03');
    for (const body of [{ name: '', relation: 'son' }, { name: '甲', relation: 'cousin' }, { name: '甲', relation: 'son', phone: '1380000111' }]) {
      assert.equal((await call('manager', 'POST', path, body)).status, 400, JSON.stringify(body));
    }
    const other = (await data('admin', '/api/customers?per_page=2')).data.find((x: any) => x.customer_id !== c.customer_id);
    assert.equal((await call('admin', 'DELETE', `/api/customers/${other.customer_id}/relatives/${created.relative_id}`)).status, 404);
    assert.equal((await call('manager', 'DELETE', `${path}/${created.relative_id}`)).status, 204);
    assert.ok(!(await data('manager', path)).some((r: any) => r.relative_id === created.relative_id));
  });
});

describe('pool', () => {
  test('list and counters; a pool customer is not in the customer list', async () => {
    const pool = await data('manager', '/api/customer-pool?per_page=50&include_follow_up=true');
    assert.equal(pool.total, 12);
    assert.ok(pool.data.every((c: any) => c.is_in_pool === true && c.owner_id === ''));
    const stats = await data('manager', '/api/customer-pool?statistics_only=true');
    assert.equal(stats.customer_count, 12);
    assert.equal(stats.pending_count, pool.data.filter((c: any) => c.status === 'pending').length);
    assert.equal((await data('admin', `/api/customers?customer_ids=${poolCustomerId(0)}`)).total, 0);
    assert.equal((await data('manager', '/api/customer-pool?status=pending')).total, stats.pending_count);
  });

  test('claim makes it the user\'s customer; the daily limit of the rule in force holds', async () => {
    assert.equal((await call('staff', 'PUT', '/api/customer-pool/rules', { rules: [] })).status, 403);
    await ok('admin', 'PUT', '/api/customer-pool/rules', {
      rules: [
        { name: '停用规则', conditions: {}, days_no_follow: 10, daily_claim_limit: 0, is_enabled: false },
        { name: '默认公海规则', conditions: { remark: '测试' }, days_no_follow: 30, daily_claim_limit: 2, is_enabled: true },
      ],
    });
    assert.equal((await data('staff', '/api/customer-pool/rules'))[1].daily_claim_limit, 2);
    await ok('staff', 'POST', `/api/customer-pool/${poolCustomerId(1)}/claim`);
    const claimed = await data('staff', `/api/customers/${poolCustomerId(1)}`);
    assert.equal(claimed.is_in_pool, false);
    assert.equal(claimed.owner_id, userId('staff'));
    // taken already: refused as such
    assert.equal((await call('staff', 'POST', `/api/customer-pool/${poolCustomerId(1)}/claim`)).status, 409);
    await ok('staff', 'POST', `/api/customer-pool/${poolCustomerId(2)}/claim`);
    const third = await call('staff', 'POST', `/api/customer-pool/${poolCustomerId(3)}/claim`);
    assert.equal(third.status, 400);
    assert.match(third.json.message, /今日认领已达上限（2 个）/);
    // another user has a limit of their own
    await ok('manager', 'POST', `/api/customer-pool/${poolCustomerId(3)}/claim`);
    const bounds: [number, number, number][] = [[0, 1, 400], [366, 1, 400], [12.5, 1, 400], [30, -1, 400], [30, 1000, 400], [365, 999, 204], [1, 0, 204]];
    for (const [days, limit, status] of bounds) {
      const res = await call('admin', 'PUT', '/api/customer-pool/rules', { rules: [{ name: 'x', days_no_follow: days, daily_claim_limit: limit, is_enabled: false }, { name: '默认公海规则', days_no_follow: 30, daily_claim_limit: 2, is_enabled: true }] });
      assert.equal(res.status, status, `days ${days}, limit ${limit}: ${res.text}`);
    }
    // an administrator's batch assignment is not a claim: the staff member at the limit still gets them
    const assigned = await ok('admin', 'POST', '/api/customer-pool/batch-assign', { customer_ids: [poolCustomerId(5), poolCustomerId(6), poolCustomerId(1)], owner_id: userId('staff'), owner_ids: [userId('staff')] });
    assert.equal(assigned.assigned_count, 2);
    assert.equal((await data('staff', `/api/customers/${poolCustomerId(6)}`)).owner_id, userId('staff'));
    assert.equal((await call('staff', 'POST', `/api/customer-pool/${poolCustomerId(7)}/claim`)).status, 400);
  });

  test('pool update and follow-up', async () => {
    const id = poolCustomerId(4);
    const saved = await ok('admin', 'PUT', `/api/customer-pool/${id}`, { customer_name: '蒋慧', remark: '已电话联系', tag_ids: [tagId(2)] });
    assert.equal(saved.remark, '已电话联系');
    assert.equal(saved.is_in_pool, true);
    const f = await ok('manager', 'POST', `/api/customer-pool/${id}/follow-ups`, { content: '有意向', type: 'phone' });
    assert.equal(f.customer_id, id);
    assert.equal((await call('admin', 'PUT', `/api/customer-pool/${(await data('admin', '/api/customers?per_page=1')).data[0].customer_id}`, { remark: 'x' })).status, 404);
  });

  test('abandon moves a customer to the pool', async () => {
    const c = (await data('manager', '/api/customers?per_page=1')).data[0];
    assert.equal((await call('manager', 'POST', `/api/customers/${c.customer_id}/abandon`)).status, 204);
    assert.equal((await call('manager', 'GET', `/api/customers?customer_ids=${c.customer_id}`)).json.data.total, 0);
    const inPool = await data('manager', `/api/customer-pool?keyword=${encodeURIComponent(c.phone)}`);
    assert.equal(inPool.data[0].pool_entry_source, 'manual_reclaim');
  });
});

describe('references', () => {
  test('tags, levels, fields and owner candidates', async () => {
    const tags = await data('staff', '/api/customers/tags');
    assert.equal(tags.length, 6);
    assert.deepEqual(Object.keys(tags[0]).sort(), ['color', 'created_at', 'id', 'name', 'tag_id']);
    assert.deepEqual((await data('staff', '/api/customers/categories')).map((c: any) => c.name), ['普通客户', '银卡会员', '金卡会员', '钻石会员']);
    const fields = await data('staff', '/api/customer-fields');
    assert.equal(fields.find((f: any) => f.field_key === 'customer_type').options.length, 3);
    const owners = await data('staff', '/api/users/intent-customer-owner-candidates');
    assert.ok(owners.some((o: any) => o.user_id === userId('manager') && o.real_name === '王海燕'));
    assert.ok(owners.every((o: any) => !('password_hash' in o)));
  });
});

describe('create and export', () => {
  const body = (extra: Record<string, unknown> = {}) => ({ customer_name: '导出测试客户', phone: '13955556666', customer_type: 'individual', ...extra });

  const cards: [string, number][] = [
    ['11010519491231002', 400],
    ['1101051949123100XX', 400],
    [' 11010519491231002x', 200],
    ['110105491231002', 200],
  ];
  for (const [card, status] of cards) test(`id card ${card} -> ${status}`, async () => {
    const res = await call('manager', 'POST', '/api/customers', body({ id_card: card }));
    assert.equal(res.status, status, res.text);
    if (status === 200) assert.match(res.json.data.id_card, /^(\d{15}|\d{17}X)$/);
    else assert.equal(res.json.message, '身份证号格式不正确');
  });

  test('a retried create with the same key makes one customer; another body with it is refused', async () => {
    const headers = { 'X-Idempotency-Key': 'customer-create-retry-1' };
    const first = await svc.call('POST', '/api/customers', { token: tokens.manager, body: body({ phone: '13955557777' }), headers });
    const again = await svc.call('POST', '/api/customers', { token: tokens.manager, body: body({ phone: '13955557777' }), headers });
    assert.equal(first.status, 200, first.text);
    assert.equal(again.json.data.customer_id, first.json.data.customer_id);
    const found = await data('manager', `/api/customers?keyword=13955557777`);
    assert.equal(found.total, 1);
    const other = await svc.call('POST', '/api/customers', { token: tokens.manager, body: body({ phone: '13955558888' }), headers });
    assert.notEqual(other.status, 200);
  });

  test('export: the named visible customers as a CSV; refused without customer.export or ids', async () => {
    const page = await data('manager', '/api/customers?per_page=2');
    const ids = page.data.map((c: any) => c.customer_id);
    const res = await call('manager', 'POST', '/api/customers/export', { customer_ids: [...ids, poolCustomerId(0)] });
    assert.equal(res.status, 200, res.text);
    assert.match(res.headers.get('content-type') ?? '', /^text\/csv/);
    assert.ok(res.text.replace(/^\ufeff/, '').startsWith('客户姓名,手机,'), res.text.slice(0, 40));
    const lines = res.text.trim().split('\r\n');
    // the pool customer is not the manager's list
    assert.equal(lines.length, 3);
    assert.ok(lines[1].startsWith(page.data[0].customer_name));
    assert.equal((await call('staff', 'POST', '/api/customers/export', { customer_ids: ids })).status, 403);
    assert.equal((await call('manager', 'POST', '/api/customers/export', { customer_ids: [] })).status, 400);
  });
});

describe('batches and import', () => {
  const row = (name: string, extra: Record<string, unknown> = {}) => ({ customer_name: name, phone: '', id_card: '', gender: '', customer_type: 'individual', ...extra });
  const find = async (keyword: string) => (await data('admin', `/api/customers?keyword=${encodeURIComponent(keyword)}`)).data;

  test('import: created, matched by id card or by name and phone, repeats in the file skipped, bad rows failed', async () => {
    const [known] = (await data('admin', '/api/customers?per_page=1')).data;
    const res = await call('admin', 'POST', '/api/customers/batch-import', {
      owner_id: userId('staff'),
      store_id: storeId('haidian'),
      store_name_snapshot: '海淀店',
      customers: [
        row('导入甲', { phone: '13912340001', id_card: '11010519900101001x', tag_name: '高意向', extra_fields: [{ name: '意向目的地', value: '三亚' }] }),
        row('导入甲乙', { id_card: '11010519900101001X' }),
        row(known.customer_name, { phone: known.phone, address: '新地址 1 号' }),
        row('导入乙', { phone: '12ab' }),
        row(''),
      ],
    });
    assert.equal(res.status, 200, res.text);
    assert.deepEqual([res.json.data.imported, res.json.data.skipped, res.json.data.errors], [2, 1, 2]);
    const [created] = await find('13912340001');
    assert.deepEqual([created.owner_id, created.store_id, created.id_card, created.is_in_pool], [userId('staff'), storeId('haidian'), '11010519900101001X', false]);
    const [matched] = await find(known.phone);
    assert.deepEqual([matched.customer_id, matched.address, matched.owner_id], [known.customer_id, '新地址 1 号', userId('staff')]);
    assert.equal((await call('admin', 'POST', '/api/customers/batch-import', { owner_id: userId('staff'), store_id: storeId('haidian'), customers: [] })).status, 400);
  });

  test('assign, store change and delete count the distinct customers the user reaches', async () => {
    const made = await Promise.all(['批量一', '批量二', '批量三'].map((n, i) => ok('admin', 'POST', '/api/customers', { customer_name: n, phone: `1391234010${i}` })));
    const ids = made.map((c: any) => c.customer_id);
    const cases: [string, string, Record<string, unknown>, string, number][] = [
      ['POST', '/api/customers/batch-assign', { customer_ids: [...ids, ids[0], poolCustomerId(0)], owner_id: userId('manager'), owner_ids: [userId('manager')], store_id: storeId('haidian') }, 'assigned_count', 3],
      ['POST', '/api/customers/batch-update-store', { customer_ids: ids.slice(0, 2), store_id: storeId('chaoyang'), store_name_snapshot: '朝阳店' }, 'updated_count', 2],
      ['DELETE', '/api/customers/batch', { customer_ids: [...ids, ids[2]] }, 'deleted_count', 3],
    ];
    for (const [method, path, body, field, count] of cases) {
      const res = await call('admin', method, path, body);
      assert.equal(res.status, 200, `${path}: ${res.text}`);
      assert.equal(res.json.data[field], count, path);
      if (field === 'assigned_count') {
        const [one] = await find('13912340100');
        assert.deepEqual([one.owner_id, one.store_id], [userId('manager'), storeId('haidian')]);
      }
      if (field === 'updated_count') assert.equal((await find('13912340101'))[0].store_id, storeId('chaoyang'));
    }
    assert.equal((await find('1391234010')).length, 0);
    const refusals: [string, Record<string, unknown>][] = [
      ['/api/customers/batch-assign', { customer_ids: [ids[0]], owner_id: 'nobody' }],
      ['/api/customers/batch-update-store', { customer_ids: [ids[0]], store_id: 'nowhere' }],
      ['/api/customers/batch-assign', { customer_ids: [], owner_id: userId('manager') }],
    ];
    for (const [path, body] of refusals) assert.equal((await call('admin', 'POST', path, body)).status, 400, path);
  });

  test('pool import: new customers enter the pool without owner; one someone works stays theirs', async () => {
    const [worked] = (await data('admin', '/api/customers?per_page=1')).data;
    const res = await ok('admin', 'POST', '/api/customer-pool/batch-import', {
      store_id: storeId('chaoyang'),
      customers: [row('公海导入一', { phone: '13912340201' }), row(worked.customer_name, { phone: worked.phone })],
    });
    assert.deepEqual([res.imported, res.skipped, res.errors], [1, 1, 0]);
    const [entered] = (await data('admin', '/api/customer-pool?keyword=13912340201')).data;
    assert.deepEqual([entered.is_in_pool, entered.owner_id, entered.pool_entry_source, entered.store_id], [true, '', 'batch_import', storeId('chaoyang')]);
    assert.equal((await data('admin', `/api/customers/${worked.customer_id}`)).is_in_pool, false);
  });
});
