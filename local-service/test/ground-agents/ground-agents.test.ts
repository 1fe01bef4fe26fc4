import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'manager', 'planner']);

const LIST = '/api/ground-agents';
const supplier = (name: string) => ({ name, supplier_type: 'hotel', contact_person: '王', contact_phone: '13800001111', status: 'active' });
const account = (alias: string, number: string, isDefault = false) => ({
  account_alias: alias, account_type: 'corporate', account_holder: '某公司', bank_name: '建设银行', bank_branch: '', account_no: number, is_default: isDefault, remark: '',
});

describe('ground agents', () => {
  test('filters; numbers are stored and only masks answered; one default', async () => {
    const hotels = await data('planner', 'GET', `${LIST}?supplier_type=hotel&per_page=50`);
    assert.ok(hotels.data.length > 0 && hotels.data.every((a: any) => a.supplier_type === 'hotel'));
    const made = await data('planner', 'POST', LIST, { ...supplier('新酒店'), bank_accounts: [account('甲', '6222 0000-1111 2222', true), account('乙', '62220000111133334')] });
    const accounts = await data('planner', 'GET', `${LIST}/${made.agent_id}/bank-accounts`);
    assert.deepEqual(accounts.map((a: any) => [a.account_alias, a.masked_account_no, a.is_default]), [['甲', '**** **** **** 2222', true], ['乙', '**** **** **** 3334', false]]);
    assert.ok(accounts.every((a: any) => !('account_no' in a)), 'no number is answered');
    assert.doesNotMatch(JSON.stringify(await data('planner', 'GET', `${LIST}/${made.agent_id}`)), /6222000011112222/);

    await data('planner', 'POST', `${LIST}/${made.agent_id}/bank-accounts/${accounts[1].account_id}/set-default`);
    const after = await data('planner', 'GET', `${LIST}/${made.agent_id}/bank-accounts`);
    assert.deepEqual(after.map((a: any) => a.is_default), [false, true]);
    await data('planner', 'POST', `${LIST}/${made.agent_id}/bank-accounts/${accounts[1].account_id}/disable`);
    const disabled = await data('planner', 'GET', `${LIST}/${made.agent_id}/bank-accounts`);
    assert.deepEqual(disabled.map((a: any) => [a.status, a.is_default]), [['active', false], ['inactive', false]]);
  });

  test('refusals: bad numbers, repeated numbers, two defaults, a stale account version', async () => {
    const made = await data('planner', 'POST', LIST, { ...supplier('校验'), bank_accounts: [account('甲', '12345678')] });
    for (const [body, status, message] of [
      [{ ...supplier('x'), bank_accounts: [account('a', '1234567')] }, 400, '银行账号须为8到32位数字'],
      [{ ...supplier('x'), bank_accounts: [account('a', '1'.repeat(33))] }, 400, '银行账号须为8到32位数字'],
      [{ ...supplier('x'), bank_accounts: [account('a', '12345678'), account('b', '1234-5678')] }, 400, '同一供应商不能重复填写相同银行账号'],
      [{ ...supplier('x'), bank_accounts: [account('a', '12345678', true), account('b', '87654321', true)] }, 400, '只能指定一个默认收款账户'],
    ] as const) {
      const res = await call('planner', 'POST', LIST, body);
      assert.equal(res.status, status, JSON.stringify(body));
      assert.equal(res.json?.message, message);
    }
    const repeated = await call('planner', 'POST', `${LIST}/${made.agent_id}/bank-accounts`, account('乙', '12 34 56 78'));
    assert.equal(repeated.status, 400);
    const [saved] = await data('planner', 'GET', `${LIST}/${made.agent_id}/bank-accounts`);
    const body = { account_alias: '改名', account_type: 'corporate', account_holder: '某公司', bank_name: '建设银行', bank_branch: '', remark: '' };
    await data('planner', 'PUT', `${LIST}/${made.agent_id}/bank-accounts/${saved.account_id}`, { ...body, version: saved.version });
    const stale = await call('planner', 'PUT', `${LIST}/${made.agent_id}/bank-accounts/${saved.account_id}`, { ...body, version: saved.version });
    assert.equal(stale.status, 409);
  });

  test('rights: account reads and writes have their own codes; delete needs its code', async () => {
    const [agent] = (await data('admin', 'GET', `${LIST}?per_page=1`)).data;
    for (const [user, method, path, body, status] of [
      ['manager', 'GET', `${LIST}/${agent.agent_id}`, undefined, 200],
      ['manager', 'GET', `${LIST}/${agent.agent_id}/bank-accounts`, undefined, 403],
      ['manager', 'POST', LIST, { ...supplier('y') }, 403],
      ['planner', 'DELETE', `${LIST}/${agent.agent_id}`, undefined, 403],
      ['planner', 'GET', `${LIST}/${agent.agent_id}/bank-accounts`, undefined, 200],
    ] as const) {
      assert.equal((await call(user, method, path, body)).status, status, `${user} ${method} ${path}`);
    }
  });

  test('a create key replays the first answer; the 503 switch takes the account list away', async () => {
    const key = { 'X-Idempotency-Key': 'agent-form-1' };
    const first = await data('planner', 'POST', LIST, { ...supplier('重试'), bank_accounts: [account('甲', '55556666')] }, key);
    const again = await data('planner', 'POST', LIST, { ...supplier('重试'), bank_accounts: [account('甲', '55556666')] }, key);
    assert.equal(again.agent_id, first.agent_id);
    assert.equal((await data('planner', 'GET', `${LIST}?keyword=${encodeURIComponent('重试')}`)).total, 1);

    await fetch(`${service().base}/__control/ground-agents/accounts-unavailable`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"on":true}' });
    assert.equal((await call('planner', 'GET', `${LIST}/${first.agent_id}/bank-accounts`)).status, 503);
    assert.equal((await call('planner', 'PUT', `${LIST}/${first.agent_id}`, supplier('重试改'))).status, 200);
  });
});
