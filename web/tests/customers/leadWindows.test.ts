// The lead windows' bridges: payload and request guards, the window side's
// limits and ids through a fake main window, and the form helpers.
import { afterEach, describe, expect, test, vi } from 'vitest'
import { isLeadDetailPayload, isLeadDetailSubmission, submitIntentCustomerAction } from '../../customers/leads/intentCustomerDetailBridge'
import { intentCustomerFormBridge, isLeadFormPayload, isLeadFormSubmission, submitIntentCustomerForm } from '../../customers/leads/intentCustomerFormBridge'
import { isLeadOrderPayload, isLeadOrderSubmission, submitIntentCustomerOrder } from '../../customers/leads/intentCustomerOrderBridge'
import { emptyLeadForm, isConvertedLead, leadFormToSend, leadOwnerChoices, withFollowUpFirst } from '../../customers/leads/rules'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'

const WINDOW = 'dialog-intent-customer-form-1700000000000-1'
const form = emptyLeadForm()
const base = { submissionId: 'intent-customer-form-x-abcdef', sourceWindowLabel: WINDOW }

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('guards', () => {
  test.each<[string, unknown, boolean]>([
    ['a new form', { mode: 'create', sourceOptions: [{ value: '抖音', label: '抖音' }] }, true],
    ['an edit with its lead and form', { mode: 'edit', leadID: 'l1', initialForm: form, sourceOptions: [] }, true],
    ['an edit without a lead', { mode: 'edit', initialForm: form, sourceOptions: [] }, false],
    ['another mode', { mode: 'view', sourceOptions: [] }, false],
    ['a form with a budget as text', { mode: 'create', initialForm: { ...form, budget: '100' }, sourceOptions: [] }, false],
    ['a form with a converted status', { mode: 'create', initialForm: { ...form, status: '已转客户' }, sourceOptions: [] }, false],
    ['an option without a label', { mode: 'create', sourceOptions: [{ value: 'a' }] }, false],
  ])('form payload: %s', (_name, payload, ok) => expect(isLeadFormPayload(payload)).toBe(ok))

  test.each<[string, unknown, boolean]>([
    ['a create', { ...base, form }, true],
    ['an edit', { ...base, leadID: 'l1', form: { ...form, budget: 3000 } }, true],
    ['no sender', { submissionId: 'x', sourceWindowLabel: '', form }, false],
    ['a head count as text', { ...base, form: { ...form, travelerCount: '2' } }, false],
  ])('form submission: %s', (_name, payload, ok) => expect(isLeadFormSubmission(payload)).toBe(ok))

  const follow = (type: string) => ({ ...base, leadID: 'l1', action: 'follow', followUp: { content: '回访', type, nextFollowAt: '' } })
  test.each<[string, unknown, boolean]>([
    ['assign with an owner', { ...base, leadID: 'l1', action: 'assign', ownerID: 'u1' }, true],
    ['assign without one', { ...base, leadID: 'l1', action: 'assign' }, false],
    ['a follow-up by phone', follow('电话'), true],
    ['a follow-up by text message', follow('短信'), false],
    ['convert', { ...base, leadID: 'l1', action: 'convert' }, true],
    ['convert without a lead', { ...base, leadID: '', action: 'convert' }, false],
    ['delete', { ...base, leadID: 'l1', action: 'delete' }, false],
  ])('detail action: %s', (_name, payload, ok) => expect(isLeadDetailSubmission(payload)).toBe(ok))

  test('detail and order payloads want a lead with an id; orders want a record', () => {
    const lead = { id: 'l1', customer_name: '王' }
    const permissions = { canAssign: true, canFollowUp: false, canConvert: true }
    expect(isLeadDetailPayload({ lead, ownerOptions: [], followUps: [], permissions })).toBe(true)
    expect(isLeadDetailPayload({ lead: { customer_name: '王' }, ownerOptions: [], followUps: [], permissions })).toBe(false)
    const references = { stores: [], products: [], departures: [], employees: [], paymentChannels: [] }
    expect([isLeadOrderPayload({ lead, references }), isLeadOrderPayload({ lead, references: { ...references, products: null } })]).toEqual([true, false])
    expect([isLeadOrderSubmission({ ...base, intentCustomerID: 'l1', record: {} }), isLeadOrderSubmission({ ...base, intentCustomerID: 'l1', record: [] })]).toEqual([true, false])
  })
})

describe('the window side', () => {
  function fakeMain(answer?: (p: Record<string, unknown>) => Record<string, unknown> | null) {
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Record<string, unknown>[] = []
    for (const event of ['larkspan:intent-customer-form:submit', 'larkspan:intent-customer-detail:action', 'larkspan:intent-customer-order:submit']) {
      void host.bridge('main').listen(event, ({ payload }) => {
        const p = payload as Record<string, unknown>
        seen.push(p)
        const reply = answer?.(p)
        const resultEvent = event.replace(/:(submit|action)$/, ':result')
        if (reply) setTimeout(() => host.deliver(resultEvent, { submissionId: p.submissionId, ...reply }, 'main'), 0)
      })
    }
    return { host, seen }
  }

  test('outside the desktop each answers at once with its own text', async () => {
    const answers = await Promise.all([
      submitIntentCustomerForm({ form }),
      submitIntentCustomerAction({ action: 'convert', leadID: 'l1' }),
      submitIntentCustomerOrder({ intentCustomerID: 'l1', record: {} }),
    ])
    expect(answers.map((a) => [a.success, a.message])).toEqual([
      [false, '当前窗口不支持独立保存'],
      [false, '当前窗口不支持独立操作'],
      [false, '当前窗口不支持独立下单'],
    ])
  })

  test('a result for another submission is ignored; the own one is taken with its fields', async () => {
    const { host, seen } = fakeMain((p) => ({ success: true, message: '跟进已保存', lead: { id: p.leadID } }))
    const pending = submitIntentCustomerAction({ action: 'follow', leadID: 'l1', followUp: { content: '回访', type: '微信', nextFollowAt: '2027-01-02' } })
    setTimeout(() => host.deliver('larkspan:intent-customer-detail:result', { submissionId: 'intent-customer-detail-other', success: false, message: '别人的' }, 'main'), 0)
    await expect(pending).resolves.toMatchObject({ success: true, message: '跟进已保存', lead: { id: 'l1' } })
    expect(seen[0]).toMatchObject({ sourceWindowLabel: WINDOW, leadID: 'l1', action: 'follow' })
    expect(String(seen[0]!.submissionId)).toMatch(/^intent-customer-detail-[0-9a-z]+-[0-9a-z]{6}$/)
  })

  test.each<[string, () => Promise<{ success: boolean; message: string }>, number, string]>([
    ['the form', () => submitIntentCustomerForm({ form }), 10_000, '主窗口未完成本次保存，请关闭后重新打开页面核对数据'],
    ['a detail action', () => submitIntentCustomerAction({ action: 'convert', leadID: 'l1' }), 10_000, '主窗口未完成本次操作，请关闭后重新打开页面核对数据'],
    ['an order', () => submitIntentCustomerOrder({ intentCustomerID: 'l1', record: {} }), 60_000, '主窗口未完成本次下单，请检查网络后使用原表单重试'],
  ])('%s unanswered ends at its limit with its text', async (_name, send, limit, text) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { host } = fakeMain()
    let settled: { success: boolean; message: string } | null = null
    void send().then((r) => (settled = r))
    await vi.advanceTimersByTimeAsync(limit - 50)
    expect(settled).toBeNull()
    await vi.advanceTimersByTimeAsync(100)
    expect(settled).toEqual(expect.objectContaining({ success: false, message: text }))
    // the listener went with the timer
    expect(host.listenerCount('larkspan:intent-customer-form:result') + host.listenerCount('larkspan:intent-customer-detail:result') + host.listenerCount('larkspan:intent-customer-order:result')).toBe(0)
  })

  test('a form sent again keeps its submission id', async () => {
    const { seen } = fakeMain(() => ({ success: false, message: '手机号格式不正确' }))
    const id = intentCustomerFormBridge.newSubmissionId()
    await submitIntentCustomerForm({ form }, id)
    await submitIntentCustomerForm({ form }, id)
    expect(seen.map((p) => p.submissionId)).toEqual([id, id])
  })
})

describe('form helpers', () => {
  test('the form as sent: trimmed texts, whole head count, budget null when empty, a status always', () => {
    const sent = leadFormToSend({ ...form, customerName: ' 王芳 ', phone: ' 13700000000 ', travelerCount: 2.7, budget: null, status: '', remark: ' 想去三亚 ' })
    expect(sent).toEqual({ ...form, customerName: '王芳', phone: '13700000000', travelerCount: 2, budget: null, status: '新线索', remark: '想去三亚' })
    expect(leadFormToSend({ ...form, budget: 1234.5 }).budget).toBe(1234.5)
  })

  test.each<[string, { owner_id: string; owner_name: string }, string[]]>([
    ['an owner among the options', { owner_id: 'u1', owner_name: '张三' }, ['u1:张三']],
    ['an owner missing, named', { owner_id: 'u9', owner_name: '李四' }, ['u1:张三', 'u9:李四']],
    ['an owner missing, only "已分配"', { owner_id: 'u9', owner_name: '已分配' }, ['u1:张三', 'u9:当前负责人']],
    ['no owner', { owner_id: '', owner_name: '未分配' }, ['u1:张三']],
  ])('owner choices: %s', (_name, lead, expected) => {
    expect(leadOwnerChoices([{ value: 'u1', label: '张三' }], lead).map((o) => `${o.value}:${o.label}`)).toEqual(expected)
  })

  test('a follow-up answered goes first and replaces its older copy; converted by code or stored label', () => {
    const list = [{ follow_up_id: 'a', content: '旧' }, { follow_up_id: 'b', content: '二' }]
    expect(withFollowUpFirst(list, { follow_up_id: 'a', content: '新' }).map((f) => f.content)).toEqual(['新', '二'])
    expect([isConvertedLead({ status_code: 'converted' }), isConvertedLead({ status: '已转客户' }), isConvertedLead({ status: '跟进中' })]).toEqual([true, true, false])
  })
})
