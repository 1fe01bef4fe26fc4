import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'staff', 'manager', 'finance']);

const keyed = (user: string, method: string, path: string, body: unknown, headers: Record<string, string>) => service().call(method, path, { token: tokens[user], body, headers });
const year = new Date(Date.now() + 8 * 3600 * 1000).getUTCFullYear();
const typeId = async (code: string) => ((await data('admin', 'GET', '/api/approval-types')) as any[]).find((t) => t.code === code).type_id;
const annual = async (user: string) => (await data(user, 'GET', `/api/leave-quotas?type=annual&year=${year}`)).data[0];
const leave = (start: string, end: string, extra: Record<string, unknown> = {}) => ({
  title: '年假', content: { applicant_id: 'someone-else', applicant_name: '张伟', department: '销售部', description: '探亲', leave_type: '年假', start_date: start, end_date: end, handover_user_name: '王海燕', ...extra }, attachments: [],
});

describe('approval requests', () => {
  test('leave reserves quota days; approval uses them, rejection and withdrawal give them back', async () => {
    const type_id = await typeId('leave');
    const before = await annual('staff');
    assert.deepEqual([before.used_days, before.reserved_days, before.remaining_days], [3, 2, 5]);
    const start = `${year}-03-02`;
    const short = await call('staff', 'POST', '/api/approval-requests', { type_id, ...leave(start, `${year}-03-07`) });
    assert.deepEqual([short.status, short.json?.message], [400, '请假额度不足：剩余 5 天，本次需要 6 天']);
    const understated = await call('staff', 'POST', '/api/approval-requests', { type_id, ...leave(start, `${year}-03-07`, { leave_days: 1 }) });
    assert.deepEqual([understated.status, understated.json?.message], [400, '请假额度不足：剩余 5 天，本次需要 6 天'], 'the days come from the dates');
    const backwards = await call('staff', 'POST', '/api/approval-requests', { type_id, ...leave(`${year}-03-07`, start, { leave_days: 2 }) });
    assert.equal(backwards.status, 400, 'an end before the start');

    const made = await data('staff', 'POST', '/api/approval-requests', { type_id, ...leave(start, `${year}-03-03`) });
    assert.deepEqual([made.status, made.content.leave_days, made.content.applicant_id, made.applicant_id === made.content.applicant_id], ['pending', 2, made.applicant_id, true]);
    assert.notEqual(made.content.applicant_id, 'someone-else');
    assert.ok(!('reservation' in made));
    assert.equal((await annual('staff')).reserved_days, 4);

    const own = await call('staff', 'POST', `/api/approval-requests/${made.request_id}/approve`, { remark: '' });
    assert.equal(own.status, 403, 'staff may not decide');
    const blank = await call('manager', 'POST', `/api/approval-requests/${made.request_id}/reject`, { remark: '   ' });
    assert.deepEqual([blank.status, blank.json?.message], [400, '请填写驳回原因']);
    assert.equal((await call('manager', 'POST', `/api/approval-requests/${made.request_id}/approve`, { remark: '同意' })).status, 204);
    assert.deepEqual([(await annual('staff')).used_days, (await annual('staff')).reserved_days], [5, 2]);
    const again = await call('manager', 'POST', `/api/approval-requests/${made.request_id}/reject`, { remark: '晚了' });
    assert.equal(again.status, 409, 'pending only');
    const read = await data('staff', 'GET', `/api/approval-requests/${made.request_id}`);
    assert.deepEqual(read.history.map((h: any) => [h.actor, h.action, h.remark]), [['张伟', '提交审批申请', ''], ['王海燕', '审批通过', '同意']]);

    const second = await data('staff', 'POST', '/api/approval-requests', { type_id, ...leave(`${year}-04-01`, `${year}-04-01`) });
    assert.equal((await call('manager', 'PUT', `/api/approval-requests/${second.request_id}/withdraw`)).status, 403, 'the applicant alone withdraws');
    assert.equal((await call('staff', 'PUT', `/api/approval-requests/${second.request_id}/withdraw`)).status, 204);
    assert.equal((await annual('staff')).reserved_days, 2);
    const third = await data('staff', 'POST', '/api/approval-requests', { type_id, ...leave(`${year}-04-02`, `${year}-04-02`) });
    assert.equal((await call('manager', 'POST', `/api/approval-requests/${third.request_id}/reject`, { remark: '旺季' })).status, 204);
    assert.equal((await annual('staff')).reserved_days, 2);
  });

  test('amounts, attachments, statistics, views and deciding one\'s own', async () => {
    const purchase = await typeId('purchase');
    const zero = await call('manager', 'POST', '/api/approval-requests', { type_id: purchase, title: '零元', content: { applicant_name: '王海燕', description: '无' } });
    assert.deepEqual([zero.status, zero.json?.message], [400, '请填写大于 0 的申请金额']);
    const body = { type_id: await typeId('reimbursement'), title: '打车', content: { applicant_name: '王海燕', description: '客户接送', amount: 88.5 }, attachments: [{ name: '发票.pdf', size: 2048, file_id: 'f1', url: '/uploads/f1/x.pdf', extra: 'x' }] };
    const key = { 'X-Idempotency-Key': 'approval-form-1' };
    const made = await data('manager', 'POST', '/api/approval-requests', body);
    const replay = (await keyed('manager', 'POST', '/api/approval-requests', { ...body, title: '打车二' }, key)).json?.data;
    const replayAgain = (await keyed('manager', 'POST', '/api/approval-requests', { ...body, title: '打车二' }, key)).json?.data;
    assert.equal(replay.request_id, replayAgain.request_id);
    assert.deepEqual(made.attachments, [{ name: '发票.pdf', size: 2048, file_id: 'f1', url: '/uploads/f1/x.pdf' }]);

    const stats = await data('admin', 'GET', '/api/approval-requests/statistics');
    assert.deepEqual([stats.pending, stats.approved, stats.reimbursement_amount], [4, 1, 1280 + 88.5 * 2]);
    const mine = await data('manager', 'GET', '/api/approval-requests?view=pending_me');
    assert.ok(mine.data.length > 0 && mine.data.every((r: any) => r.status === 'pending' && r.applicant_name !== '王海燕'));
    const ownDecision = await call('manager', 'POST', `/api/approval-requests/${made.request_id}/approve`, {});
    assert.deepEqual([ownDecision.status, ownDecision.json?.message], [403, '不能审批自己发起的申请']);
    const staffSees = (await data('staff', 'GET', '/api/approval-requests/export')) as any[];
    assert.ok(staffSees.length > 0 && staffSees.every((r) => r.applicant_name === '张伟'), 'others see their own');
    const filtered = (await data('admin', 'GET', `/api/approval-requests/export?keyword=${encodeURIComponent('打车')}&status=pending`)) as any[];
    assert.deepEqual(filtered.map((r) => r.title).sort(), ['打车', '打车二']);
  });
});
