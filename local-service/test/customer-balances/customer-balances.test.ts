import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { centsText, parseCents } from '../../src/families/customer-balances/rules.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
let customer = '';

before(async () => {
  svc = await startService();
  for (const u of ['admin', 'finance', 'manager', 'staff']) tokens[u] = await svc.login(u);
  customer = (await svc.call('GET', '/api/customers?per_page=1', { token: tokens.admin })).json.data.data[0].customer_id;
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown) => svc.call(method, path, { token: tokens[user], body });
const adjust = (body: Record<string, unknown>, user = 'finance') =>
  call(user, 'POST', `/api/customer-balances/${customer}/adjustments`, { customer_id: customer, reason: '手工调账', ...body });
const available = async () => (await call('finance', 'GET', `/api/customer-balances/${customer}`)).json.data.available_cents as number;

describe('amounts in fen', () => {
  test('typed amounts are read digit by digit', () => {
    const cases: [string, number | null][] = [['12', 1200], ['12.5', 1250], ['0.07', 7], [' 100.00 ', 10000], ['999999999.99', 99999999999], ['1.005', null], ['-1', null], ['1e3', null], ['', null], ['12.', null]];
    for (const [text, cents] of cases) assert.equal(parseCents(text), cents, text);
    assert.deepEqual([centsText(0), centsText(1250), centsText(-7), centsText(100000)], ['0.00', '12.50', '-0.07', '1000.00']);
  });
});

describe('balances', () => {
  test('permissions: view and adjust', async () => {
    assert.equal((await call('staff', 'GET', `/api/customer-balances/${customer}`)).status, 403);
    assert.equal((await call('manager', 'POST', `/api/customer-balances/${customer}/adjustments`, {})).status, 403);
    assert.equal((await svc.call('GET', `/api/customer-balances/${customer}`)).status, 401);
    assert.equal((await call('finance', 'GET', '/api/customer-balances/not-a-uuid')).status, 404);
  });

  test('an adjustment books once per client_request_id; no balance below zero', async () => {
    const before = await available();
    const first = await adjust({ direction: 'increase', amount: '100.10', client_request_id: `${customer}-1` });
    assert.equal(first.status, 200, first.text);
    assert.equal(first.json.data.available, centsText(before + 10010));
    const again = await adjust({ direction: 'increase', amount: '100.10', client_request_id: `${customer}-1` });
    assert.equal(again.status, 200);
    assert.equal(again.json.data.available, first.json.data.available);
    assert.equal(again.json.data.replayed, true);
    assert.equal(await available(), before + 10010);
    assert.equal((await adjust({ direction: 'decrease', amount: '1', client_request_id: `${customer}-1` })).status, 409);

    const tooMuch = await adjust({ direction: 'decrease', amount: centsText(before + 10011), client_request_id: `${customer}-2` });
    assert.equal(tooMuch.status, 400);
    assert.match(tooMuch.json.message, /余额不足/);
    assert.equal(await available(), before + 10010);
    // the refused attempt may be retried with its id
    const retried = await adjust({ direction: 'decrease', amount: '0.10', client_request_id: `${customer}-2` });
    assert.equal(retried.json.data.available, centsText(before + 10000));
  });

  test('refusals', async () => {
    const cases: [Record<string, unknown>, number][] = [
      [{ direction: 'increase', amount: '0', client_request_id: 'r-1' }, 400],
      [{ direction: 'increase', amount: 'abc', client_request_id: 'r-2' }, 400],
      [{ direction: 'increase', amount: 10, client_request_id: 'r-3' }, 400],
      [{ direction: 'sideways', amount: '1', client_request_id: 'r-4' }, 400],
      [{ direction: 'increase', amount: '1' }, 400],
      [{ direction: 'increase', amount: '1', client_request_id: 'r-5', customer_id: '00000000-0000-4000-8000-000000000000' }, 400],
      [{ direction: 'increase', amount: '10000000', client_request_id: 'r-6' }, 400],
    ];
    for (const [body, status] of cases) assert.equal((await adjust(body)).status, status, JSON.stringify(body));
  });

  test('ledger: paged, newest first, texts with two places', async () => {
    const page = (await call('finance', 'GET', `/api/customer-balances/${customer}/ledgers?page=1&per_page=2`)).json.data;
    assert.equal(page.per_page, 2);
    assert.ok(page.total >= 3);
    const [newest, older] = page.data;
    assert.equal(newest.ledger_type, 'decrease');
    assert.equal(newest.delta, '-0.10');
    assert.match(newest.balance_after, /^\d+\.\d{2}$/);
    assert.ok(newest.created_at >= older.created_at);
    for (const k of ['ledger_id', 'ledger_type', 'delta', 'balance_after', 'reason', 'created_at']) assert.ok(k in newest, k);
  });
});

describe('a pool customer', () => {
  test('its balance, ledger and relatives read as its record and profile do; adjusting waits for a claim', async () => {
    const pooled = (await call('admin', 'GET', '/api/customer-pool?per_page=1')).json.data.data[0].customer_id as string;
    for (const user of ['admin', 'manager']) {
      for (const path of [`/api/customers/${pooled}`, `/api/customers/${pooled}/profile`, `/api/customers/${pooled}/relatives`, `/api/customer-balances/${pooled}`, `/api/customer-balances/${pooled}/ledgers`]) {
        const answer = await call(user, 'GET', path);
        assert.equal(answer.status, 200, `${user} ${path}: ${answer.text}`);
      }
    }
    const adjusted = await call('finance', 'POST', `/api/customer-balances/${pooled}/adjustments`, { customer_id: pooled, reason: '手工调账', direction: 'increase', amount: '1', client_request_id: `${pooled}-pool` });
    assert.equal(adjusted.status, 404);
  });
});
