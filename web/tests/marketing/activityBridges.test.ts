// The guards of the marketing topic and notices, the operations `main` runs for windows, and the windows' checks.
import { describe, expect, test } from 'vitest'
import { invitationEditNotice, invitationSelectionNotice, temporaryInvitationNotice } from '../../marketing/activityRecordBridge'
import { planProblem, selectionProblem, temporaryProblem } from '../../marketing/invitationWindows'
import type { ActivityPanelData } from '../../marketing/panel/dataSource'
import { operationCodes, runActivityOperation, TEXT_DATA_REFUSED, windowMayAsk } from '../../marketing/shellHandlers'
import { activityDataTopic, type ActivityOperation } from '../../marketing/topics'

describe('the data topic', () => {
  test.each<[string, unknown, boolean]>([
    ['a listed operation', { requestID: 'r1', replyTo: 'dialog-module-detail-1-2', operation: 'getEvent', args: ['e1'] }, true],
    ['an operation not on the list', { requestID: 'r1', replyTo: 'dialog-module-detail-1-2', operation: 'deleteEvent', args: ['e1'] }, false],
    ['no address', { requestID: 'r1', replyTo: '', operation: 'getEvent', args: [] }, false],
    ['arguments not a list', { requestID: 'r1', replyTo: 'x', operation: 'getEvent', args: 'e1' }, false],
  ])('request guard: %s', (_name, value, ok) => {
    expect(activityDataTopic.isRequest(value)).toBe(ok)
  })

  test.each<[string, Record<string, unknown>]>([
    ['data', { data: { event_id: 'e1' } }],
    ['a refusal', { error: '当前窗口不能执行该操作' }],
  ])('an answer with %s, as the answerer sends it, passes the window\'s result guard', (_name, answer) => {
    const request = { requestID: 'r1', replyTo: 'dialog-module-detail-1-2', operation: 'getEvent' as const, args: ['e1'] }
    const sent = { ...answer, ...activityDataTopic.echo?.(request), requestID: request.requestID }
    expect(activityDataTopic.isResult(sent)).toBe(true)
  })

  test.each<[string, ActivityOperation, boolean]>([
    ['dialog-module-detail-1-2', 'deleteInvitation', true],
    ['dialog-activity-invitations-1-2', 'listCustomers', true],
    ['dialog-activity-invitations-1-2', 'createInvitations', false],
    ['dialog-activity-temporary-invitation-1-2', 'listCurrentStores', true],
    ['dialog-activity-temporary-invitation-1-2', 'listCustomers', false],
    ['dialog-activity-invitation-edit-1-2', 'getEvent', false],
    ['dialog-order-create-1-2', 'getEvent', false],
  ])('%s may ask %s: %s', (source, operation, ok) => {
    expect(windowMayAsk(source, operation)).toBe(ok)
  })

  test.each<[ActivityOperation, unknown[], string[]]>([
    ['listInvitations', ['e1', {}], ['huixiao.view']],
    ['updateInvitation', ['i1', { checkin_status: 'checked_in' }], ['huixiao.checkin']],
    ['updateInvitation', ['i1', { remark: 'x' }], ['huixiao.invite', 'huixiao.checkin']],
    ['deleteInvitation', ['i1'], ['huixiao.invitation.delete']],
    ['listEventOrders', ['e1'], ['order.view']],
    ['listDepartures', [{}], ['tour_departure.view']],
    ['listActiveEmployees', [], ['employee.view']],
    ['listTourProducts', [], ['product.view']],
    ['listCustomers', [{}], ['customer.view']],
  ])('%s %j needs %j', (operation, args, codes) => {
    expect(operationCodes(operation, args)).toEqual(codes)
  })

  test('writes carry the signed-in user as staff; a missing id is refused before any call', async () => {
    const calls: unknown[][] = []
    const data = new Proxy({}, { get: (_t, name) => async (...args: unknown[]) => (calls.push([name, ...args]), null) }) as ActivityPanelData
    await runActivityOperation(data, { operation: 'createInvitations', args: ['e1', { staff_id: 'someone-else', customer_ids: ['c1'] }] }, 'u-me')
    await runActivityOperation(data, { operation: 'createTemporaryInvitation', args: ['e1', { customer_name: '甲' }, ' form-key '] }, 'u-me')
    expect(calls).toEqual([
      ['createInvitations', 'e1', { staff_id: 'u-me', customer_ids: ['c1'] }, ''],
      ['createTemporaryInvitation', 'e1', { customer_name: '甲', staff_id: 'u-me' }, 'form-key'],
    ])
    await expect(runActivityOperation(data, { operation: 'getEvent', args: [''] }, 'u-me')).rejects.toThrow(TEXT_DATA_REFUSED)
    await expect(runActivityOperation(data, { operation: 'deleteInvitation', args: [{ id: 'x' }] }, 'u-me')).rejects.toThrow(TEXT_DATA_REFUSED)
    expect(calls).toHaveLength(2)
  })
})

describe('window notices and checks', () => {
  test.each<[string, (v: unknown) => boolean, unknown, boolean]>([
    ['selection', invitationSelectionNotice.isPayload, { recordId: 'e1', customerIDs: ['c1'], replyTo: 'main' }, true],
    ['selection with an empty id', invitationSelectionNotice.isPayload, { recordId: 'e1', customerIDs: ['c1', ''], replyTo: 'main' }, false],
    ['temporary', temporaryInvitationNotice.isPayload, { recordId: 'e1', customerName: '甲', customerPhone: '1', attendanceDate: '', attendancePeriod: '', remark: '', autoCheckin: false, replyTo: 'm' }, true],
    ['temporary with a blank name', temporaryInvitationNotice.isPayload, { recordId: 'e1', customerName: ' ', customerPhone: '1', attendanceDate: '', attendancePeriod: '', remark: '', autoCheckin: false, replyTo: 'm' }, false],
    ['edit without the invitation', invitationEditNotice.isPayload, { recordId: 'e1', invitationId: '', attendanceDate: '', attendancePeriod: '', remark: '', replyTo: 'm' }, false],
  ])('%s', (_name, guard, value, ok) => {
    expect(guard(value)).toBe(ok)
  })

  test.each<[string, string]>([
    [selectionProblem([], '2026-05-01', 'morning', '2026-05-01', '2026-05-02'), '请至少选择一位客户'],
    [selectionProblem(['c'], '2026-05-03', 'morning', '2026-05-01', '2026-05-02'), '请选择客户参加日期和参加时段'],
    [planProblem('2026-05-02', 'evening', '2026-05-01', '2026-05-02'), '请选择客户参加日期和参加时段'],
    [planProblem('2026-05-02', 'afternoon', '2026-05-01', '2026-05-02'), ''],
    [temporaryProblem({ customerName: '甲', customerPhone: '', storeID: '', attendanceDate: '2026-05-01', attendancePeriod: 'morning' }, 0, '', ''), '请填写客户姓名和联系电话'],
    [temporaryProblem({ customerName: '甲', customerPhone: '1', storeID: '', attendanceDate: '2026-05-01', attendancePeriod: 'morning' }, 2, '', ''), '请选择归属门店'],
    [temporaryProblem({ customerName: '甲', customerPhone: '1', storeID: '', attendanceDate: '2026-05-01', attendancePeriod: 'morning' }, 1, '', ''), ''],
  ])('problem %j is %j', (problem, expected) => {
    expect(problem).toBe(expected)
  })
})

describe('the customer picker query', () => {
  test('filters trimmed and left out when empty; name also as keyword; employee as owner; invited ids excluded', async () => {
    const { emptyPickerFilters, pickerQuery, pickerRow } = await import('../../marketing/invitationPicker')
    const filters = { ...emptyPickerFilters(), customer_name: ' 王 ', employee_id: 'u1', min_age: '60', phone: '  ' }
    expect(pickerQuery(filters, 2, 20, ['c1', 'c2'])).toEqual({
      page: 2, per_page: 20, page_size: 20, customer_name: '王', keyword: '王', owner_id: 'u1', min_age: '60', excluded_customer_ids: 'c1,c2',
    })
    expect(pickerQuery(emptyPickerFilters(), 1, 10, [])).toEqual({ page: 1, per_page: 10, page_size: 10 })
    expect(pickerRow({ id: 'c1', phone: '138', last_follow_up_time: '2026-05-01 10:00' }, new Set(['c1']))).toEqual({
      id: 'c1', name: '未命名客户', phone: '138', level: '未分级', lastFollowUp: '2026-05-01', invited: true,
    })
  })
})
