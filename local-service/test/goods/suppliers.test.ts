import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { SUPPLIER_ACCOUNTS } from '../../src/families/goods/suppliers.ts';
import { supplierId } from '../../src/families/goods/seed.ts';
import { allRecords } from '../../src/records.ts';
import { openedField } from '../../src/sealed.ts';
import { useResetService } from '../helpers.ts';

const { service, call, data } = useResetService(['admin', 'manager']);

const account = (alias: string, number: string, isDefault: boolean) => ({
  account_alias: alias, account_type: 'corporate', account_holder: '山川文旅用品有限公司', bank_name: '中国银行', bank_branch: '', account_no: number, is_default: isDefault, remark: '',
});
const keyed = (key: string) => ({ 'X-Idempotency-Key': key });
const accountsOf = async (id: string, all = false) =>
  (await data('admin', 'GET', `/api/goods-suppliers/${id}/bank-accounts${all ? '?include_inactive=true' : ''}`)) as any[];
const defaults = (rows: any[]) => rows.filter((a) => a.is_default).map((a) => a.account_alias);
const stored = (supplier: string) => allRecords(service().running.db, SUPPLIER_ACCOUNTS).filter((a) => a.data.supplier_id === supplier);

describe('goods suppliers', () => {
  test('a creation with accounts replays by its key; numbers are stored sealed and answered masked', async () => {
    const body = { name: '山川文旅用品', contact_name: '周川', status: 'active', bank_accounts: [account('基本户', '6222 0200 1234-5678', false), account('一般户', '6222020087654321', true)] };
    const first = await data('admin', 'POST', '/api/goods-suppliers', body, keyed('supplier-k1'));
    const again = await call('admin', 'POST', '/api/goods-suppliers', body, keyed('supplier-k1'));
    assert.equal(again.status, 200);
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    assert.equal(again.json.data.supplier_id, first.supplier_id);
    const named = (await data('admin', 'GET', '/api/goods-suppliers?keyword=山川&per_page=100')).data as any[];
    assert.equal(named.length, 1);
    assert.ok(named[0].updated_at);

    const rows = await accountsOf(first.supplier_id);
    assert.deepEqual(defaults(rows), ['一般户']);
    assert.deepEqual(rows.map((a) => a.masked_account_no).sort(), ['6222****4321', '6222****5678']);
    assert.doesNotMatch(JSON.stringify(rows), /62220200123456|6222020087654321/);
    assert.ok(rows.every((a) => !('account_no' in a) && a.version === 1 && a.account_holder === '山川文旅用品有限公司'));
    assert.deepEqual(stored(first.supplier_id).map((a) => openedField(service().running.db, a.data, 'account_no')).sort(), ['6222020012345678', '6222020087654321']);
  });

  test('creations that break the account rules are refused and make nothing', async () => {
    const cases: [string, unknown[], number, string][] = [
      ['no default', [account('A', '62220200111122223', false)], 400, '请为商品供应商指定一个默认收款账户'],
      ['two defaults', [account('A', '62220200111122223', true), account('B', '62220200111122224', true)], 400, '请为商品供应商指定一个默认收款账户'],
      ['one number twice', [account('A', '6222-0200-1111', true), account('B', '622202001111', false)], 409, '同一商品供应商不能重复填写银行账号'],
      ['letters in the number', [account('A', '6222abcd0200', true)], 400, '银行账号需为 8–32 位数字'],
      ['seven digits', [account('A', '1234567', true)], 400, '银行账号需为 8–32 位数字'],
    ];
    for (const [what, accounts, status, message] of cases) {
      const res = await call('admin', 'POST', '/api/goods-suppliers', { name: `拒绝-${what}`, bank_accounts: accounts });
      assert.equal(res.status, status, what);
      assert.equal(res.json.message, message, what);
    }
    const made = (await data('admin', 'GET', '/api/goods-suppliers?keyword=拒绝')).data as any[];
    assert.deepEqual(made, []);
    assert.equal((await call('manager', 'POST', '/api/goods-suppliers', { name: '无权' })).status, 403);
  });

  test('accounts of a stored supplier: one default through creation, set-default and disable; version and duplicates refused; creation replayed', async () => {
    const id = supplierId('luggage');
    const [current] = await accountsOf(id);
    const path = `/api/goods-suppliers/${id}/bank-accounts`;
    const body = account('备用户', '6214 8301 0099 8877', false);
    const made = await data('admin', 'POST', path, body, keyed('account-k1'));
    const replay = await call('admin', 'POST', path, body, keyed('account-k1'));
    assert.equal(replay.json.data.account_id, made.account_id);
    assert.equal(made.masked_account_no, '6214****8877');
    assert.equal((await accountsOf(id)).length, 2);
    assert.deepEqual(defaults(await accountsOf(id)), [current.account_alias], 'the old default stays');

    const duplicate = await call('admin', 'POST', path, account('重复', '6214830100998877', false));
    assert.equal(duplicate.status, 409);
    assert.equal(duplicate.json.message, '同一商品供应商不能重复填写银行账号');

    const update = (version: number) =>
      call('admin', 'PUT', `${path}/${made.account_id}`, { ...account('备用户二', 'ignored', false), version });
    const edited = await update(1);
    assert.equal(edited.status, 200);
    assert.equal(edited.json.data.version, 2);
    assert.equal(edited.json.data.masked_account_no, '6214****8877', 'the number is never changed by an edit');
    assert.equal((await update(1)).status, 409, 'a stale version');

    await data('admin', 'POST', `${path}/${made.account_id}/set-default`);
    assert.deepEqual(defaults(await accountsOf(id)), ['备用户二']);
    await data('admin', 'POST', `${path}/${made.account_id}/disable`);
    const left = await accountsOf(id);
    assert.deepEqual(defaults(left), [current.account_alias], 'the default passes to the remaining account');
    assert.equal(left.length, 1);
    assert.equal((await accountsOf(id, true)).length, 2);
    assert.equal((await call('admin', 'POST', `${path}/${made.account_id}/set-default`)).status, 409);
    // a disabled number may be registered again
    assert.equal((await call('admin', 'POST', path, account('再用', '6214830100998877', true))).status, 200);
    assert.deepEqual(defaults(await accountsOf(id)), ['再用']);

    await data('admin', 'POST', `${path}/${current.account_id}/disable`);
    await data('admin', 'POST', `${path}/${(await accountsOf(id))[0].account_id}/disable`);
    assert.deepEqual(await accountsOf(id), []);
    const first = await data('admin', 'POST', path, account('新户', '6214830100001111', false));
    assert.equal(first.is_default, true, 'the only account is the default');
  });

  test('with bank accounts off, basic data still saves and accounts are refused', async () => {
    await fetch(`${service().base}/__control/goods/bank-accounts`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ enabled: false }) });
    const plain = await data('admin', 'POST', '/api/goods-suppliers', { name: '只有资料', address: ' 北京 ' });
    assert.equal(plain.address, '北京');
    const updated = await data('admin', 'PUT', `/api/goods-suppliers/${plain.supplier_id}`, { name: '只有资料二', status: 'inactive' });
    assert.equal(updated.status, 'inactive');
    const refused = await call('admin', 'POST', '/api/goods-suppliers', { name: '带账户', bank_accounts: [account('A', '62220200111122223', true)] });
    assert.equal(refused.status, 503);
    assert.equal(refused.json.message, '商品供应商收款账户功能尚未启用');
  });
});
