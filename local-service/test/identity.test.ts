import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { skuId } from '../src/families/goods/seed.ts';
import { storeId, userId } from '../src/seed.ts';
import { useResetService } from './helpers.ts';

// Records that name who did something take the name from the signed-in user, never from the body.
const { call, data } = useResetService(['admin', 'staff', 'manager', 'finance']);
const today = new Date(Date.now() + 8 * 3600_000).toISOString().slice(0, 10);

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

  test('every write that names who did it names the signed-in user, whatever the body says', async () => {
    // names and ids of somebody else, under every spelling a body might use
    const forged = { operator_name: '冒名者', operator: '冒名者', created_by: userId('staff'), created_by_name: '冒名者', creator_name: '冒名者',
      user_id: userId('staff'), user_name: '冒名者', username: 'staff', actor_name: '冒名者', staff_id: userId('staff'), staff_name: '冒名者',
      applicant_id: userId('staff'), applicant_name: '冒名者', approver_name: '冒名者', reviewer_name: '冒名者', settled_by_name: '冒名者' };
    const first = async (user: string, path: string) => (await data(user, 'GET', path)).data[0];
    const event = async () => (await first('admin', '/api/huixiao/events?status=ongoing')).event_id;
    const pendingRequest = async () => (await data('staff', 'POST', '/api/approval-requests', { type_id: await typeId('reimbursement'), title: '待审', content: { description: '打车', amount: 8 } })).request_id;
    // [what, user, method, path, body, the stored names read back, the names expected]
    const cases: [string, string, string, () => Promise<string>, Record<string, unknown>, (made: any, path: string) => Promise<unknown[]>, unknown[]][] = [
      ['approval request', 'staff', 'POST', async () => '/api/approval-requests', { type_id: await typeId('reimbursement'), title: '冒名', content: { ...forged, description: '打车', amount: 6 } },
        async (made) => [made.applicant_id, made.applicant_name, made.approver_name, made.content.applicant_name, made.history[0].actor], [userId('staff'), '张伟', '', '张伟', '张伟']],
      ['approval decision', 'manager', 'POST', async () => `/api/approval-requests/${await pendingRequest()}/approve`, { remark: '同意' },
        async (_made, path) => { const r = await data('staff', 'GET', path.replace('/approve', '')); return [r.approver_name, r.history.at(-1).actor]; }, ['王海燕', '王海燕']],
      ['invoice application', 'finance', 'POST', async () => '/api/invoice-applications', { ...forged, type: 'ordinary', invoice_type: 'ordinary', amount: 10, title: '某公司' },
        async (made) => [made.applicant_name], ['李静']],
      ['finance record', 'finance', 'POST', async () => '/api/financial-records', { ...forged, type: 'income', amount: 10, description: '门店收入：测试', record_date: today },
        async (made) => [made.operator_name], ['李静']],
      ['customer follow-up', 'admin', 'POST', async () => `/api/customers/${(await first('admin', '/api/customers?per_page=1')).customer_id}/follow-ups`, { ...forged, content: '电话回访', type: 'phone' },
        async (made) => [made.user_id, made.user_name], [userId('admin'), '系统管理员']],
      ['lead follow-up', 'admin', 'POST', async () => `/api/intent-customers/${(await first('admin', '/api/intent-customers?per_page=1')).intent_customer_id}/follow-ups`, { ...forged, content: '电话回访' },
        async (made) => [made.user_id, made.user_name], [userId('admin'), '系统管理员']],
      ['walk-in invitation', 'manager', 'POST', async () => `/api/huixiao/events/${await event()}/invitations/temporary`,
        { ...forged, customer_name: '临时客户', customer_phone: '13900005555', store_id: storeId('haidian'), auto_checkin: false, attendance_date: today, attendance_period: 'morning' },
        async (made) => [made.staff_id, made.staff_name], [userId('manager'), '王海燕']],
      ['tour order payment', 'admin', 'POST', async () => `/api/orders/${(await data('admin', 'POST', '/api/orders', { customer_name: '付款客户', auto_create_customer: true, product_name: '自由行', total_amount: 100 })).order_id}/payments`,
        { ...forged, amount: 10, payment_date: today }, async (made) => [made.operator_name], ['系统管理员']],
      ['balance adjustment', 'finance', 'POST', async () => `/api/customer-balances/${(await first('finance', '/api/customers?per_page=1')).customer_id}/adjustments`,
        { ...forged, direction: 'increase', amount: '10.00', reason: '预存', client_request_id: crypto.randomUUID() }, async (made) => [made.ledger.operator_name], ['李静']],
      ['support ticket', 'admin', 'POST', async () => '/api/tickets', { ...forged, title: '无法打印', content: '打印机无响应', type: 'bug' },
        async (made) => [made.created_by, made.creator_name], [userId('admin'), '系统管理员']],
      ['work report', 'manager', 'POST', async () => '/api/work-reports', { ...forged, type: 'daily', report_date: today, title: '日报', work_summary: '接待客户' },
        async (made) => [made.user_id, made.username], [userId('manager'), '王海燕']],
    ];
    for (const [what, user, method, path, body, read, expected] of cases) {
      const at = await path();
      const res = await call(user, method, at, body);
      assert.ok(res.status === 200 || res.status === 204, `${what}: ${res.status} ${res.text}`);
      assert.deepEqual(await read(res.json?.data, at), expected, what);
    }
  });

  test('a goods order names as handler one of the agency\'s employees only', async () => {
    const cart = { store_id: storeId('haidian'), items: [{ sku_id: skuId('pillow'), qty: 1 }] };
    const q = await data('admin', 'POST', '/api/goods-orders/quote', cart);
    const res = await call('admin', 'POST', '/api/goods-orders', {
      ...cart, customer_name: '散客丁', customer_phone: '13900006666', customer_id_card: '110101199001011234', expected_quote_hash: q.quote_hash, handler_id: crypto.randomUUID(),
    });
    assert.deepEqual([res.status, res.json?.errors?.[0]?.field], [400, 'handler_id'], res.text);
  });

  test('an invoice application names the signed-in user as applicant', async () => {
    const made = await data('finance', 'POST', '/api/invoice-applications', { type: 'ordinary', invoice_type: 'ordinary', amount: 10, title: '某公司', applicant_name: '张伟' });
    assert.equal(made.applicant_name, '李静');
    const listed = (await data('finance', 'GET', '/api/invoice-applications?per_page=100')).data.find((a: any) => a.application_id === made.application_id);
    assert.equal(listed.applicant_name, '李静');
  });
});
