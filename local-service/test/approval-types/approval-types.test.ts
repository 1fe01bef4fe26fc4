import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, tokens, call } = useResetService(['admin', 'staff']);

const keyed = (user: string, method: string, path: string, body: unknown, headers: Record<string, string>) => service().call(method, path, { token: tokens[user], body, headers });
const LIST = '/api/approval-types';
const byCode = async (code: string) => ((await call('admin', 'GET', LIST)).json?.data as any[]).find((t) => t.code === code);

describe('approval types', () => {
  test('list in sort order; codes lower-cased and unique; a repeated key makes one type', async () => {
    const list = (await call('staff', 'GET', LIST)).json?.data as any[];
    assert.deepEqual(list.map((t) => t.sort), [...list.map((t) => t.sort)].sort((a, b) => a - b));
    assert.deepEqual(list.filter((t) => t.is_system).map((t) => t.code), ['leave', 'reimbursement']);

    const body = { name: ' 用印申请 ', code: ' Seal_Apply ', sort: 60, is_enabled: true };
    const key = { 'X-Idempotency-Key': 'type-form-1' };
    const first = await keyed('admin', 'POST', LIST, body, key);
    const again = await keyed('admin', 'POST', LIST, body, key);
    assert.equal(first.status, 200);
    assert.deepEqual([first.json?.data.name, first.json?.data.code, again.json?.data.type_id], ['用印申请', 'seal_apply', first.json?.data.type_id]);
    assert.equal(((await call('admin', 'GET', LIST)).json?.data as any[]).filter((t) => t.code === 'seal_apply').length, 1);

    const duplicate = await call('admin', 'POST', LIST, { name: '另一个', code: 'SEAL_APPLY' });
    assert.deepEqual([duplicate.status, duplicate.json?.message], [409, '类型编码已存在']);
    const empty = await call('admin', 'POST', LIST, { name: '无编码', code: '' });
    const empty2 = await call('admin', 'POST', LIST, { name: '无编码二', code: '' });
    assert.deepEqual([empty.status, empty2.status, empty.json?.data.code], [200, 200, '']);
  });

  test('code rule, toggles alone, system types kept', async () => {
    for (const code of ['1abc', 'a', 'a'.repeat(51), 'ab c', '用车']) {
      const res = await call('admin', 'POST', LIST, { name: '坏编码', code });
      assert.deepEqual([res.status, res.json?.message], [400, '类型编码请使用 2-50 位小写字母、数字、中划线或下划线'], code);
    }
    assert.equal((await call('admin', 'POST', LIST, { name: '五十', code: 'a'.repeat(50) })).status, 200);

    const vehicle = await byCode('vehicle_apply');
    const off = await call('admin', 'PUT', `${LIST}/${vehicle.type_id}`, { is_enabled: false });
    assert.deepEqual([off.json?.data.is_enabled, off.json?.data.name, off.json?.data.code], [false, '用车申请', 'vehicle_apply']);

    const leave = await byCode('leave');
    const removed = await call('admin', 'DELETE', `${LIST}/${leave.type_id}`);
    assert.deepEqual([removed.status, removed.json?.message], [400, '系统审批类型不能删除']);
    const recoded = await call('admin', 'PUT', `${LIST}/${leave.type_id}`, { name: '请假', code: 'holiday' });
    assert.equal(recoded.status, 400);
    const renamed = await call('admin', 'PUT', `${LIST}/${leave.type_id}`, { name: '请休假', code: 'leave', is_system: false });
    assert.deepEqual([renamed.json?.data.name, renamed.json?.data.is_system], ['请休假', true]);
    assert.equal((await call('admin', 'DELETE', `${LIST}/${vehicle.type_id}`)).status, 204);
  });

  test('writes need the type setting right', async () => {
    const purchase = await byCode('purchase');
    for (const [method, path, body] of [['POST', LIST, { name: 'x' }], ['PUT', `${LIST}/${purchase.type_id}`, { is_enabled: false }], ['DELETE', `${LIST}/${purchase.type_id}`, undefined]] as const) {
      const res = await call('staff', method, path, body);
      assert.equal(res.status, 403, `${method} ${path}`);
    }
  });
});
