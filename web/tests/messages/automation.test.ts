// Automatic rules on the client: the editor's checks, the recipients a rule
// keeps, the window form, and a rule saved twice with one key against the stand-in.
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import {
  RULE_WINDOW, SAVE_RULE, TEXT_RULE_COUNT, TEXT_RULE_INCOMPLETE, TEXT_RULE_INTERVAL, TEXT_RULE_TIME, departureIdsFromOrders, emptyRuleForm,
  ruleActionForm, ruleFormFromValues, ruleFormOf, ruleFormRefusal, ruleOrderOption, ruleTargets,
} from '../../messages/automation'
import { messagesApi } from '../../messages/api'
import { messageRule, messageRuleBody, messageTemplate } from '../../messages/rules'
import { expectConsole } from '../helpers/console'
import { hasPermission } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { useMessageStore } from '../../messages/store'
import { answerRuleSubmission, loadMessageRules } from '../../messages/useMessageRules'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const filled = { ...emptyRuleForm(), title: '生日祝福', ruleType: '生日提醒', templateId: 'p1' }

describe('rule editor', () => {
  test.each<[Partial<typeof filled>, string | null, boolean]>([
    [{}, null, false],
    [{ title: '  ' }, TEXT_RULE_INCOMPLETE, false],
    [{ channels: [] }, TEXT_RULE_INCOMPLETE, false],
    [{ templateId: '' }, TEXT_RULE_INCOMPLETE, false],
    [{ scheduleTime: '9:00' }, TEXT_RULE_TIME, true],
    [{ scheduleTime: '24:00' }, TEXT_RULE_TIME, true],
    [{ pushIntervalMins: 0 }, TEXT_RULE_INTERVAL, true],
    [{ pushIntervalMins: 43201 }, TEXT_RULE_INTERVAL, true],
    [{ pushIntervalMins: 1.5 }, TEXT_RULE_INTERVAL, true],
    [{ pushIntervalMins: Number.NaN }, TEXT_RULE_INTERVAL, true],
    [{ pushIntervalMins: 43200, maxPushCount: 99 }, null, false],
    [{ maxPushCount: 100 }, TEXT_RULE_COUNT, true],
  ])('%j', (change, message, push) => {
    const refusal = ruleFormRefusal({ ...filled, ...change })
    expect(refusal?.message ?? null).toBe(message)
    if (refusal) expect(refusal.push).toBe(push)
  })

  test('recipients: a new 指定员工 rule starts with the signed-in user, an edited one keeps its users', () => {
    expect(ruleTargets('users', { isNew: true, userId: 'me', stored: { user_ids: ['a'] } })).toEqual({ user_ids: ['me'] })
    expect(ruleTargets('users', { isNew: false, userId: 'me', stored: { user_ids: ['a', 'b', 'a'] } })).toEqual({ user_ids: ['a', 'b'] })
    expect(ruleTargets('users', { isNew: false, userId: 'me', stored: { departure_ids: ['d'] } })).toEqual({ user_ids: ['me'] })
    expect(ruleTargets('tenant_admins', { isNew: false, userId: 'me', stored: { user_ids: ['a'] } })).toEqual({})
  })

  test('order modes: 团期相关员工 names the distinct departures of its orders; without a choice the stored lists stay', () => {
    const orders = [
      { id: 'o1', departureId: 'd1', label: '三亚 · 王海燕' },
      { id: 'o2', departureId: 'd1', label: '三亚 · 张伟' },
      { id: 'o3', departureId: 'd2', label: '云南 · 张伟' },
      { id: 'o4', departureId: '', label: '散客' },
    ]
    expect(departureIdsFromOrders(orders)).toEqual(['d1', 'd2'])
    expect(departureIdsFromOrders([{ departure_id: 'd9' }, { departure_id: null }])).toEqual(['d9'])
    const made = ruleTargets('departure_staff', { isNew: true, userId: 'me', orders })
    expect(made).toMatchObject({ departure_ids: ['d1', 'd2'], order_ids: ['o1', 'o2', 'o3'], order_departures: { o1: 'd1', o2: 'd1', o3: 'd2' } })
    // an edit reads its orders back with their departures; one dropped takes its departure along
    const row = messageRule({ rule_id: 'r', target_mode: 'departure_staff', config: made })
    const back = ruleFormOf(row).orders
    expect(back.map((o) => [o.id, o.departureId, o.label])).toEqual([['o1', 'd1', '三亚 · 王海燕'], ['o2', 'd1', '三亚 · 张伟'], ['o3', 'd2', '云南 · 张伟']])
    expect(ruleTargets('departure_staff', { isNew: false, userId: 'me', stored: made, orders: back.slice(0, 2) })).toMatchObject({ departure_ids: ['d1'] })
    // orders of unknown departures (an order rule turned into a departure rule) keep the stored departures
    expect(ruleTargets('departure_staff', { isNew: false, userId: 'me', stored: { departure_ids: ['d7'] }, orders: [{ id: 'o9', departureId: '', label: 'x' }] })).toEqual({ departure_ids: ['d7'] })
    expect(ruleTargets('order_handlers', { isNew: true, userId: 'me', orders: orders.slice(0, 1) })).toEqual({ order_ids: ['o1'], order_labels: { o1: '三亚 · 王海燕' } })
    expect(ruleTargets('departure_staff', { isNew: false, userId: 'me', stored: { departure_ids: ['d7'] } })).toEqual({ departure_ids: ['d7'] })
    expect(ruleTargets('order_handlers', { isNew: false, userId: 'me', stored: {} })).toEqual({})
    const order = { order_id: 'o1', order_no: 'QH001', customer_name: '王芳', departure_id: 'd1', departure_name: '三亚 5 日', handler_name: '' }
    expect(ruleOrderOption(order, 'order_handlers')).toEqual({ id: 'o1', departureId: 'd1', label: 'QH001 · 王芳' })
    expect(ruleOrderOption(order, 'departure_staff').label).toBe('三亚 5 日 · 未分配')
  })

  test('an edited rule: the form from its row, the body keeps its users and sends no code', () => {
    const row = messageRule({ rule_id: 'r1', rule_name: '出团', rule_type: 'departure_start_reminder', template_id: 'p1', channels: ['internal'], target_mode: 'users', enabled: false, schedule_time: '08:30', push_interval_mins: 720, max_push_count: 3, config: { user_ids: ['a', 'b'] } })
    const form = ruleFormOf(row)
    expect(form).toMatchObject({ title: '出团', ruleType: '团期即将出发', channels: ['inbox'], scheduleTime: '08:30', pushIntervalMins: 720, maxPushCount: 3, enabled: false })
    const body = messageRuleBody(form, { isNew: false, userId: 'me', targets: ruleTargets('users', { isNew: false, userId: 'me', stored: row.config }) })
    expect(body).not.toHaveProperty('rule_code')
    expect(body.config).toEqual({ display_strategy: '每日 08:30 开始扫描，间隔 720 分钟，单事件最多提醒 3 次', user_ids: ['a', 'b'] })
  })

  test('the window form: size, one key and code stamp per opened form, values read back as entered', () => {
    const templates = [messageTemplate({ id: 'p1', template_name: '启用模板', status: 'active' }), messageTemplate({ id: 'p2', template_name: '停用模板', status: 'inactive' })]
    const model = ruleActionForm(null, templates, { key: 'k-1', stamp: 1700000000000 })
    expect(RULE_WINDOW).toMatchObject({ width: 700, height: 700, minWidth: 600, minHeight: 560 })
    expect(model).toMatchObject({ title: '新增自动规则', pageKey: 'messages', actionLabel: SAVE_RULE, actionKind: 'edit', width: '640px', idempotencyKey: 'k-1', ruleCodeStamp: 1700000000000 })
    expect(model.fields.find((f) => f.key === 'template_id')?.options).toEqual([{ label: '启用模板', value: 'p1' }])
    expect(model.fields.find((f) => f.key === 'channels')?.value).toEqual(['inbox'])
    expect(model.fields.find((f) => f.key === 'enabled')?.value).toBe(true)
    const read = ruleFormFromValues({ title: ' x ', rule_type: '生日提醒', template_id: 'p1', channels: ['inbox'], target_mode: 'all_staff', schedule_time: '07:00', push_interval_mins: '', max_push_count: 2, enabled: false }, emptyRuleForm())
    expect(ruleFormRefusal(read)?.message).toBe(TEXT_RULE_INTERVAL)
    expect(read).toMatchObject({ title: 'x', targetMode: 'all_staff', enabled: false })
  })
})

describe.skipIf(!standInAvailable)('rules against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => signInAs('admin'))
  afterEach(() => standIn.clearRules())

  test('a new rule saved twice with its form key is one rule; the code is made from the form stamp', async () => {
    const template = (await messagesApi.listMessageTemplates()).find((t) => t.status === 'active')!
    const form = { ...filled, templateId: String(template.template_id), targetMode: 'all_staff' }
    const body = messageRuleBody(form, { isNew: true, userId: '', now: 1700000000123 })
    const first = await messagesApi.createMessageRule(body, 'form-key-1')
    const again = await messagesApi.createMessageRule(body, 'form-key-1')
    expect(again.rule_id).toBe(first.rule_id)
    const rules = (await messagesApi.listMessageRules()).filter((r) => r.rule_code === 'desktop_customer_birthday_1700000000123')
    expect(rules).toHaveLength(1)
    await expect(messagesApi.createMessageRule(body, 'form-key-2')).rejects.toThrow('规则编码已存在')
    await expectConsole('error', /auto-rules 409/)
  })

  test('the page answer 保存自动规则: refusals before any write, a new rule, an edit keeping its users', async () => {
    const session = useSessionStore()
    const store = useMessageStore()
    const allowed = { value: true }
    const context = { may: (code: string) => allowed.value && hasPermission(session.user, code), userId: () => session.user.user_id, store }
    const template = (await messagesApi.listMessageTemplates()).find((t) => t.status === 'active')!
    const values = { title: '窗口规则', rule_type: '生日提醒', template_id: String(template.template_id), target_mode: 'users', channels: ['inbox'], schedule_time: '08:00', push_interval_mins: 60, max_push_count: 2, enabled: true }
    const submit = (v: Record<string, unknown>, dialog: Record<string, unknown> = {}) =>
      answerRuleSubmission({ submissionId: 's1', dialog: { pageKey: 'messages', actionLabel: SAVE_RULE, title: 't', fields: [], idempotencyKey: 'window-key', ruleCodeStamp: 1700000000999, ...dialog }, values: v } as never, context)
    await standIn.clearRequests()
    expect(await submit({ ...values, title: ' ' })).toEqual({ success: false, message: TEXT_RULE_INCOMPLETE })
    expect(await submit({ ...values, push_interval_mins: 0 })).toEqual({ success: false, message: '请检查推送设置' })
    expect(await submit(values, { recordId: 'gone' })).toMatchObject({ success: false })
    allowed.value = false
    expect(await submit(values)).toEqual({ success: false, message: '当前账号暂无保存自动规则权限' })
    allowed.value = true
    expect((await standIn.requests()).filter((r) => r.path.startsWith('/api/messages/auto-rules'))).toEqual([])

    expect(await submit(values)).toEqual({ success: true, message: '自动规则已新增' })
    const made = store.messageRules.find((r) => r.title === '窗口规则')!
    expect([made.rule_code, (made.config as { user_ids: string[] }).user_ids]).toEqual(['desktop_customer_birthday_1700000000999', [session.user.user_id]])

    const others = ['11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222']
    const raw = (await messagesApi.listMessageRules()).find((r) => r.rule_id === made.id)!
    await messagesApi.updateMessageRule(String(made.id), { ...raw, config: { user_ids: others } })
    await loadMessageRules(context)
    expect(await submit({ ...values, title: '窗口规则（改）' }, { recordId: made.id, idempotencyKey: 'window-key-2' })).toEqual({ success: true, message: '自动规则已保存' })
    const edited = (await messagesApi.listMessageRules()).find((r) => r.rule_id === made.id)!
    expect([edited.rule_name, edited.rule_code, (edited.config as { user_ids: string[] }).user_ids]).toEqual(['窗口规则（改）', 'desktop_customer_birthday_1700000000999', others])
  })
})
