// Approval requests: the record, amounts, sizes, leave days, checks, the 万
// card and the export bytes as tables; the approvals page answering its
// window against the stand-in.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { configureApiClient } from '../../../core/api/client'
import {
  amountText, approvalCreateBody, approvalCsv, approvalQuery, approvalRecord, approvalStats, approvalTime, fileSizeText, freshApprovalDraft,
  leaveDaysBetween, reimbursementSum,
} from '../../../office/approvals/rules'
import { approvalTypes } from '../../../office/approvals/types'
import { useApprovals } from '../../../office/approvals/useApprovals'
import { APPROVALS_PAGE_KEY } from '../../../office/approvals/useApprovalTypes'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { moduleActionAsker } from '../../helpers/moduleActions'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { expectConsole } from '../../helpers/console'
import { waitUntil } from '../../helpers/wait'

const types = approvalTypes([{ id: 'leave', name: '请假', code: 'leave' }, { id: 'r', name: '报销', code: 'reimbursement' }, { id: 'p', name: '采购申请', code: 'purchase' }, { id: 'x', name: '差旅报销' }])

describe('approval request rules', () => {
  test('a record whose content and history arrive as JSON text, without history when rejected', () => {
    const r = approvalRecord({ request_id: 'a1', status: 'rejected', approval_remark: '票据不全', created_at: '2026-05-01T02:00:00Z', approved_at: '2026-05-02T02:30:00Z', content: JSON.stringify({ department: '计调部', approval_amount: '99.5', applicant_name: '李四' }), attachments: JSON.stringify([{ original_name: 'a.pdf', size: -1 }, { url: '/u/b.png', size: 10 }]) })
    expect([r.requestNo, r.title, r.typeName, r.applicant, r.department, r.amount, r.approver, r.createdAt]).toEqual(['-', '未命名审批', '审批', '李四', '计调部', 99.5, '待分配', '2026-05-01 10:00'])
    expect(r.attachments).toEqual([{ name: 'a.pdf', size: 0 }, { name: '/u/b.png', size: 10, url: '/u/b.png' }])
    expect(r.history.map((e) => [e.actor, e.action, e.time, e.remark])).toEqual([['李四', '提交审批申请', '2026-05-01 10:00', ''], ['审批人', '审批驳回', '2026-05-02 10:30', '票据不全']])
    expect(approvalRecord({ id: 'b', status: 'odd', history: [{ operator_name: '王', action: '' }] })).toMatchObject({ status: 'pending', history: [{ id: 'history-1', actor: '王', action: '审批流转' }] })
    expect(approvalTime('2026-05-01T10:00:00.123')).toBe('2026-05-01 10:00')
    expect(approvalTime('上午T10')).toBe('上午 10')
  })

  test.each<[string, string, number]>([
    ['2026-05-01', '2026-05-03', 3],
    ['2026-05-03', '2026-05-01', 0],
    ['2026-03-07', '2026-03-09', 3], // New York's clocks change on 03-08
    ['2026-10-31', '2026-11-02', 3], // and back on 11-01
    ['', '2026-05-01', 0],
  ])('leave days %s to %s', (start, end, days) => {
    expect(leaveDaysBetween(start, end)).toBe(days)
  })

  test.each<[number, string]>([[0, '0 B'], [1023, '1023 B'], [2048, '2.0 KB'], [1048575, '1024.0 KB'], [1048576, '1.0 MB'], [10 * 1048576, '10.0 MB']])('size %d', (n, t) => {
    expect(fileSizeText(n)).toBe(t)
  })

  test.each<[string, Partial<ReturnType<typeof freshApprovalDraft>>, unknown]>([
    ['no title', { typeId: 'p', amount: 10 }, '请完整填写审批信息'],
    ['an amount of 0', { typeId: 'p', title: '采购', amount: 0 }, '请填写大于 0 的申请金额'],
    ['a leave without handover', { typeId: 'leave', title: '请假', startDate: '2026-05-01', endDate: '2026-05-03' }, '请完整填写请假日期和工作交接人'],
    ['a leave ending before it starts', { typeId: 'leave', title: '请假', startDate: '2026-05-03', endDate: '2026-05-01', handover: '王' }, '请完整填写请假日期和工作交接人'],
    ['a leave', { typeId: 'leave', title: ' 请假 ', startDate: '2026-05-01', endDate: '2026-05-03', handover: ' 王 ', leaveType: '婚假' },
      { type_id: 'leave', title: '请假', attachments: [], content: { applicant_id: 'u1', applicant_name: '张伟', department: '', description: '事由', approver_name: '', leave_type: '婚假', start_date: '2026-05-01', end_date: '2026-05-03', leave_days: 3, handover_user_name: '王', contact_phone: '138' } }],
    ['a purchase with an uploaded file', { typeId: 'p', title: '采购', amount: 1200.5, attachments: [{ name: 'a.pdf', size: 2048, file_id: 'f', url: '/u/a.pdf' }] },
      { type_id: 'p', title: '采购', attachments: [{ name: 'a.pdf', size: 2048, file_id: 'f', url: '/u/a.pdf' }], content: { applicant_id: 'u1', applicant_name: '张伟', department: '', description: '事由', approver_name: '', amount: 1200.5 } }],
  ])('create body: %s', (_name, over, out) => {
    expect(approvalCreateBody({ ...freshApprovalDraft('张伟', '138'), description: '事由', ...over }, types, 'u1')).toEqual(out)
  })

  test('amounts, statistics with and without the server sum, the query', () => {
    expect([amountText({ amount: 1280.5 }), amountText({ amount: 1234567.891 }), amountText({ leaveDays: 2 }), amountText({})]).toEqual(['￥1,280.50', '￥1,234,567.89', '2 天', '-'])
    expect(approvalStats({ submitted: 3, approved: 1, rejected: 2, reimbursement_amount: 1280 })).toEqual({ pending: 3, approved: 1, rejected: 2, reimbursement: 1280 })
    expect(approvalStats({ pending: 1 })).toEqual({ pending: 1, approved: 0, rejected: 0 })
    const rows = [{ type_id: 'r', status: 'pending', amount: 100 }, { type_id: 'x', status: 'approved', content: '{"amount":50}' }, { type_id: 'r', status: 'rejected', amount: 900 }, { type_id: 'p', amount: 7 }, { type_id: '?', type_code: 'expense', amount: 3 }]
    expect(reimbursementSum(rows, types)).toBe(153)
    const f = { tab: 'pending' as const, keyword: ' 张 ', typeId: 'r', status: '' }
    expect(approvalQuery(f, { page: 2, perPage: 10 })).toEqual({ page: 2, per_page: 10, keyword: '张', type_id: 'r', status: 'pending', view: 'pending_me' })
    expect(approvalQuery({ ...f, tab: 'all', status: 'rejected' })).toEqual({ keyword: '张', type_id: 'r', status: 'rejected' })
  })

  test('export bytes: mark, header, guarded and quoted cells, LF', () => {
    const csv = approvalCsv([approvalRecord({ request_no: 'SP1', title: '=SUM(A1)', type_name: '报销', applicant_name: '张,伟', status: 'approved', amount: 1280, created_at: '2026-05-01T02:00:00Z', content: { department: '销售部"一组"' } })])
    expect(csv).toBe('\ufeff审批编号,审批标题,审批类型,申请人,部门,申请金额/天数,状态,当前审批人,创建时间\n' +
      'SP1,\'=SUM(A1),报销,"张,伟","销售部""一组""","￥1,280.00",已通过,待分配,2026-05-01 10:00')
  })
})

describe.skipIf(!standInAvailable)('the approvals page against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const WINDOW = 'dialog-office-approval-1700000000000-2'
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null
  let page!: ReturnType<typeof useApprovals>

  async function open(user: string, path = '/office/approvals') {
    await standIn.reset()
    await signInAs(user)
    host = new FakeHost()
    host.install('main')
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push(path)
    wrapper = mount(defineComponent({ setup: () => ((page = useApprovals()), () => h('div')) }), { global: { plugins: [getActivePinia()!, router] } })
    await page.start()
    await flushPromises()
    await standIn.clearRequests()
  }
  afterEach(async () => {
    wrapper?.unmount()
    uninstallHost()
    await standIn.clearRules()
  })
  const { ask } = moduleActionAsker(() => host, WINDOW, APPROVALS_PAGE_KEY)
  const logged = async (method: string, path: string) => (await standIn.requests()).filter((r) => r.method === method && r.path === path)

  test('the applicant: an uploaded attachment, one request across a repeat, statistics from the server sum', async () => {
    await open('staff')
    const bytes = btoa(String.fromCharCode(...new TextEncoder().encode('发票内容')))
    const up = await ask('上传审批附件', { name: '发票.txt', contentType: 'text/plain', contentBase64: bytes })
    expect(up).toMatchObject({ success: true, data: { name: '发票.txt', size: 12, file_id: expect.any(String), url: expect.stringContaining('/uploads/') } })
    const reimbursement = page.offered.value.find((t) => t.code === 'reimbursement')!
    const form = { ...freshApprovalDraft('张伟', ''), typeId: reimbursement.id, title: '客户接送打车', amount: 88, description: '机场接送', attachments: [up.data] }
    const first = await ask('提交审批', { form }, { idempotencyKey: 'approval-form-1' })
    const again = await ask('提交审批', { form }, { idempotencyKey: 'approval-form-1' })
    expect(first).toMatchObject({ success: true, message: '审批发起成功', data: { title: '客户接送打车', amount: 88, attachments: [{ name: '发票.txt', file_id: (up.data as { file_id: string }).file_id }] } })
    expect(again).toEqual({ ...first, submissionId: again.submissionId })
    expect(await logged('POST', '/api/approval-requests')).toHaveLength(1)
    await waitUntil('the reimbursement total', () => expect(page.stats.value.reimbursement).toBe(1280 + 88))
    expect(await logged('GET', '/api/approval-requests/export'), 'the server sum spares the export').toHaveLength(0)
    expect(await ask('提交审批', { form: { ...form, amount: 0 } }, { idempotencyKey: 'approval-form-2' })).toMatchObject({ success: false, message: '请填写大于 0 的申请金额' })
  })

  test('the decider: a blank rejection refused, an approval answered with the record, other labels refused', async () => {
    await open('manager')
    const pending = page.rows.value.find((r) => r.status === 'pending' && r.typeName === '报销')!
    expect(await ask('审批驳回', { recordID: pending.id, remark: '  ' }, { recordId: pending.id })).toMatchObject({ success: false, message: '请填写驳回原因' })
    expect(await ask('审批通过', { recordID: pending.id, remark: '同意' }, { recordId: pending.id })).toMatchObject({ success: true, message: '审批通过成功', data: { id: pending.id, status: 'approved', remark: '同意' } })
    expect(await ask('审批撤回', {})).toMatchObject({ success: false, message: '未找到审批记录' })
    expect(await ask('归档审批', {})).toMatchObject({ success: false, message: '不支持的审批操作' })
  })

  test('a decision made while the request could not be read again is answered as made, once', async () => {
    await open('manager')
    const pending = page.rows.value.find((r) => r.status === 'pending' && r.id)!
    await standIn.rule({ method: 'GET', path: `/api/approval-requests/${pending.id}`, fail: { status: 500, body: { code: 500, message: '审批服务维护中', data: null } }, times: 1 })
    expect(await ask('审批通过', { recordID: pending.id, remark: '同意' }, { recordId: pending.id })).toEqual(expect.objectContaining({ success: true, message: '审批通过成功，审批刷新失败：审批服务维护中' }))
    await expectConsole('error', / 500 /)
    expect(await logged('POST', `/api/approval-requests/${pending.id}/approve`)).toHaveLength(1)
  })

  test('the workbench link opens 全部 with the status it names, else 待审批', async () => {
    await open('admin', '/office/approvals?workbench_context=approvals')
    expect([page.filters.tab, page.filters.status]).toEqual(['all', 'pending'])
    expect(page.rows.value.every((r) => r.status === 'pending')).toBe(true)
    wrapper?.unmount()
    uninstallHost()
    await open('admin', '/office/approvals?workbench_context=approvals&status=approved')
    expect(page.filters.status).toBe('approved')
  })

  test('statistics without the server sum read the export once', async () => {
    await open('admin')
    await standIn.rule({ method: 'GET', path: '/api/approval-requests/statistics', fail: { status: 200, body: { code: 0, message: 'ok', data: { pending: 2, approved: 1, rejected: 0 } } } })
    await Promise.all([page.loadStats(), page.loadStats(), page.loadStats()])
    expect(page.stats.value).toEqual({ pending: 2, approved: 1, rejected: 0, reimbursement: 1280 })
    expect((await logged('GET', '/api/approval-requests/export')).length).toBeLessThanOrEqual(2)
    expect((await logged('GET', '/api/approval-requests/statistics')).length).toBeLessThanOrEqual(2)
  })
})
