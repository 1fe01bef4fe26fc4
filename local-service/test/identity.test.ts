import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from './helpers.ts';

// Records that name who did something take the name from the signed-in user, never from the body.
const { call, data } = useResetService(['admin', 'staff', 'manager', 'finance']);

const typeId = async (code: string) => ((await data('admin', 'GET', '/api/approval-types')) as any[]).find((t) => t.code === code).type_id;

describe('identity from the session', () => {
  test('an approval request names its applicant as the signed-in user everywhere it is read', async () => {
    const body = {
      type_id: await typeId('reimbursement'), title: '冒名报销',
      content: { applicant_id: 'someone-else', applicant_name: '王海燕', department: '销售部', description: '打车', amount: 66 },
      attachments: [],
    };
    const made = await data('staff', 'POST', '/api/approval-requests', body);
    assert.deepEqual([made.applicant_name, made.content.applicant_name, made.history[0].actor], ['张伟', '张伟', '张伟']);
    const id = made.request_id;
    const reads: [string, string, (d: any) => any][] = [
      ['staff', `/api/approval-requests/${id}`, (d) => d],
      ['staff', '/api/approval-requests?per_page=100', (d) => d.data.find((r: any) => r.request_id === id)],
      ['manager', '/api/approval-requests?view=pending_me&per_page=100', (d) => d.data.find((r: any) => r.request_id === id)],
      ['admin', '/api/approval-requests/export', (d) => d.find((r: any) => r.request_id === id)],
    ];
    for (const [user, path, pick] of reads) {
      const r = pick(await data(user, 'GET', path));
      assert.deepEqual([r?.applicant_name, r?.content?.applicant_name], ['张伟', '张伟'], path);
    }
    const byTypedName = await data('admin', 'GET', `/api/approval-requests/export?keyword=${encodeURIComponent('王海燕')}`);
    assert.ok(!byTypedName.some((r: any) => r.request_id === id), 'the typed name is not searchable either');
  });

  test('a request without a typed applicant name is filed under the signed-in user', async () => {
    const res = await call('staff', 'POST', '/api/approval-requests', { type_id: await typeId('reimbursement'), title: '无名', content: { description: '打车', amount: 12 } });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.json.data.applicant_name, '张伟');
  });

  test('an invoice application names the signed-in user as applicant', async () => {
    const made = await data('finance', 'POST', '/api/invoice-applications', { type: 'ordinary', invoice_type: 'ordinary', amount: 10, title: '某公司', applicant_name: '张伟' });
    assert.equal(made.applicant_name, '李静');
    const listed = (await data('finance', 'GET', '/api/invoice-applications?per_page=100')).data.find((a: any) => a.application_id === made.application_id);
    assert.equal(listed.applicant_name, '李静');
  });
});
