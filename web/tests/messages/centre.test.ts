// The message centre's pure rules: tabs by permission, the type code rule and
// the write bodies, the inbox's kept selection and page after a batch delete,
// recipient counts, the planned time, the send body, SMS amounts and the
// counter that drops stale answers.
import { describe, expect, test } from 'vitest'
import type { ModuleRow } from '../../engine/modulePages'
import { TEMPLATE_MISSING, TYPE_CODE_INVALID, TYPE_MISSING, templateBody, templateWindowModel, typeBody, typeWindowModel } from '../../messages/centre/editing'
import { smsAccountFields, visibleTabs } from '../../messages/centre/frame'
import { inboxQuery, keptSelection, pageAfterDelete, targetScopeLabel } from '../../messages/centre/inbox'
import {
  applyTemplate, customerCountOf, emptySendForm, recipientSummary, scheduledAtText, sendBody, sendProblem, SEND_INCOMPLETE,
  type OrderChoice, type RecipientSources, type SendForm,
} from '../../messages/centre/send'
import { formatYuan } from '../../core/utils/money'
import { accountLines, availableYuan, exceedsAvailable, smsAccountView, smsEstimate, smsRecord } from '../../messages/sms/rules'

const row = (fields: Record<string, unknown>): ModuleRow => ({ id: '', title: '', subtitle: '', status: '', tone: 'info', tab: '', tags: [], ...fields }) as ModuleRow

describe('tabs by permission', () => {
  const extra = [
    { name: 'rules' as const, label: '自动规则', permission: 'message.rule.view', component: async () => ({}) },
    { name: 'statistics' as const, label: '统计概览', permission: 'message.statistics.view' },
  ]
  test.each<[string, string[], string[]]>([
    ['reading staff', ['message.view', 'message.read'], ['inbox']],
    ['send needs view and send', ['message.send'], []],
    ['view and send', ['message.view', 'message.send'], ['inbox', 'send']],
    ['types, sms, logs', ['message.type.view', 'message.sms.account.view', 'message.log.view'], ['types', 'sms', 'logs']],
    ['a registered tab with its code, one without a component not shown', ['message.rule.view', 'message.statistics.view', 'message.template.view'], ['templates', 'rules']],
  ])('%s', (_name, codes, tabs) => {
    expect(visibleTabs((c) => codes.includes(c), extra).map((t) => t.name)).toEqual(tabs)
  })
})

describe('message types and templates', () => {
  test.each<[string, string, string]>([
    ['capitals lower-cased and trimmed', '  Order_Payment_Reminder ', 'order_payment_reminder'],
    ['two characters', 'ab', 'ab'],
    ['48 characters', 'a'.repeat(48), 'a'.repeat(48)],
    ['begins with a digit', '1order', TYPE_CODE_INVALID],
    ['one character', 'a', TYPE_CODE_INVALID],
    ['49 characters', 'a'.repeat(49), TYPE_CODE_INVALID],
    ['a hyphen', 'order-paid', TYPE_CODE_INVALID],
    ['begins with an underscore', '_order', TYPE_CODE_INVALID],
    ['empty', '   ', TYPE_MISSING],
  ])('type code: %s', (_name, code, out) => {
    const body = typeBody({ title: ' 收款提醒 ', typeCode: code, channels: ['inbox', 'sms'] })
    expect(typeof body === 'string' ? body : body.type_code).toBe(out)
  })

  test('type body: channels sent as the server names them; none refused', () => {
    expect(typeBody({ title: '收款提醒', typeCode: 'pay', channels: ['inbox', 'sms', 'fax'] })).toEqual({ type_name: '收款提醒', type_code: 'pay', default_channels: ['internal', 'sms'] })
    expect(typeBody({ title: '收款提醒', typeCode: 'pay', channels: [] })).toBe(TYPE_MISSING)
  })

  test('template body: trimmed, status by label, the code given; a missing part refused', () => {
    const form = { title: ' 出团通知 ', typeID: 't1', channels: ['inbox'], content: ' 请准时集合 ', status: '停用' as const }
    expect(templateBody(form, 'desktop_template_1')).toEqual({
      type_id: 't1', template_name: '出团通知', template_code: 'desktop_template_1', title_template: '出团通知', content_template: '请准时集合', channels: ['internal'], status: 'inactive',
    })
    for (const missing of [{ title: ' ' }, { content: '' }, { typeID: '' }, { channels: [] }]) expect(templateBody({ ...form, ...missing }, 'c')).toBe(TEMPLATE_MISSING)
  })

  test('each opened form has its own key; a template keeps its code, a new one gets one once', () => {
    const a = typeWindowModel()
    const b = typeWindowModel(row({ id: 'x', title: '订单通知', type_code: 'order', channels: ['inbox'] }))
    expect(a.idempotencyKey).not.toBe(b.idempotencyKey)
    expect([a.recordId, b.recordId, b.title]).toEqual([undefined, 'x', '编辑消息类型'])
    const kept = templateWindowModel(row({ id: 't', template_code: 'order_pending_confirm', status: '停用' }), [])
    expect(kept.templateCode).toBe('order_pending_confirm')
    expect(kept.fields.find((f) => f.key === 'status')?.options?.map((o) => o.value)).toEqual(['启用', '停用'])
    const fresh = templateWindowModel(undefined, [row({ id: 't1', title: '订单通知' })])
    expect(fresh.templateCode).toMatch(/^desktop_template_\d+$/)
    expect(fresh.fields.find((f) => f.key === 'status')?.options?.map((o) => o.value)).toEqual(['启用'])
  })
})

describe('inbox', () => {
  test.each<[string, string[], string[], string[], string[]]>([
    ['a page added to the kept ones', ['a1'], ['b1', 'b2'], ['b2'], ['a1', 'b2']],
    ['unticked on this page removed, other pages kept', ['a1', 'b1', 'b2'], ['b1', 'b2'], ['b1'], ['a1', 'b1']],
    ['nothing on this page', ['a1', 'b1'], ['b1', 'b2'], [], ['a1']],
  ])('kept selection: %s', (_name, kept, pageIds, picked, out) => {
    expect(keptSelection(kept, pageIds, picked)).toEqual(out)
  })

  test.each<[number, number, number, number, number]>([
    [4, 10, 33, 3, 3],
    [4, 10, 33, 2, 4],
    [2, 10, 11, 1, 1],
    [1, 10, 5, 5, 1],
    [3, 20, 100, 10, 3],
  ])('page %i (size %i, total %i) after deleting %i: %i', (page, size, total, deleted, out) => {
    expect(pageAfterDelete(page, size, total, deleted)).toBe(out)
  })

  test.each<[unknown, string]>([['users', '指定员工'], ['tenant_admins', '租户管理员'], ['broadcast', 'broadcast'], ['', '-'], [undefined, '-']])('target scope %j shows %s', (code, label) => {
    expect(targetScopeLabel(code)).toBe(label)
  })

  test('query: the type by its code, the read state by name, no empty keyword', () => {
    const types = [row({ title: '订单通知', type_code: 'order' })]
    expect(inboxQuery({ keyword: ' 生日 ', typeName: '订单通知', readStatus: '未读' }, 2, 20, types)).toEqual({ page: 2, per_page: 20, keyword: '生日', type_code: 'order', read_status: 'unread' })
    expect(inboxQuery({ keyword: '', typeName: 'all', readStatus: 'all' }, 1, 10, types)).toEqual({ page: 1, per_page: 10 })
  })
})

describe('manual sending', () => {
  const employees = [
    row({ id: 'e1', employee_name: '王海燕', department_id: 'd1', role_id: 'r1' }),
    row({ id: 'e2', employee_name: '张伟', department_id: 'd1', role_id: 'r2' }),
  ]
  const orders = new Map<string, OrderChoice>([
    ['o1', { id: 'o1', label: 'TO1 · 王芳', departureId: 'dep1', departureLabel: '三亚 · 王海燕', handler: '王海燕' }],
    ['o2', { id: 'o2', label: 'TO2 · 李雷', departureId: 'dep1', departureLabel: '三亚 · 王海燕', handler: '王海燕' }],
    ['o3', { id: 'o3', label: 'TO3 · 韩梅', departureId: 'dep2', departureLabel: '丽江 · 未分配', handler: '' }],
  ])
  const sources = (more: Partial<RecipientSources> = {}): RecipientSources => ({
    employees, departments: [row({ id: 'd1', department_name: '销售部' }), row({ id: 'd9', department_name: '空部门' })], roles: [row({ id: 'r1', role_name: '店长' })],
    customers: [{ id: 'c1', name: '王芳' }], orders, customerCount: { state: 'idle' }, ...more,
  })
  const form = (fields: Partial<SendForm>): SendForm => ({ ...emptySendForm(), ...fields })

  test.each<[string, Partial<SendForm>, Partial<RecipientSources>, { label: string; count: number }]>([
    ['employees by name', { userIDs: ['e1', 'e2'] }, {}, { label: '王海燕、张伟', count: 2 }],
    ['departments by their known employees', { targetMode: 'departments', departmentIDs: ['d1'] }, {}, { label: '销售部', count: 2 }],
    ['two departments without loaded employees count 2', { targetMode: 'departments', departmentIDs: ['d1', 'd9'] }, { employees: [] }, { label: '销售部、空部门', count: 2 }],
    ['roles', { targetMode: 'roles', roleIDs: ['r1'] }, {}, { label: '店长', count: 1 }],
    ['all staff at least 1', { targetMode: 'all_staff' }, { employees: [] }, { label: '全店员工', count: 1 }],
    ['customers', { targetMode: 'customers', customerIDs: ['c1'] }, {}, { label: '王芳', count: 1 }],
    ['all customers counting', { targetMode: 'all_customers' }, { customerCount: { state: 'loading' } }, { label: '全店客户（正在统计）', count: 0 }],
    ['all customers known', { targetMode: 'all_customers' }, { customerCount: { state: 'known', count: 12 } }, { label: '全店客户', count: 12 }],
    ['all customers failed', { targetMode: 'all_customers' }, { customerCount: { state: 'failed', message: '客户接收人数响应无效' } }, { label: '客户接收人数响应无效', count: 0 }],
    ['order handlers by distinct name', { targetMode: 'order_handlers', orderIDs: ['o1', 'o2'] }, {}, { label: 'TO1 · 王芳、TO2 · 李雷', count: 1 }],
    ['orders without handlers count the orders', { targetMode: 'order_handlers', orderIDs: ['o3'] }, {}, { label: 'TO3 · 韩梅', count: 1 }],
    ['departure staff labelled by departure', { targetMode: 'departure_staff', departureIDs: ['o3'] }, {}, { label: '丽江 · 未分配', count: 1 }],
  ])('recipients: %s', (_name, fields, more, out) => {
    expect(recipientSummary(form(fields), sources(more))).toEqual(out)
  })

  test.each<[unknown, number | string]>([
    [{ recipient_count: 12 }, 12],
    [{ recipient_count: 0 }, 0],
    [{ recipient_count: 1.5 }, '客户接收人数响应无效'],
    [{ recipient_count: -1 }, '客户接收人数响应无效'],
    [{ recipient_count: '3' }, '客户接收人数响应无效'],
    [null, '客户接收人数响应无效'],
  ])('customer count %j', (answer, out) => {
    if (typeof out === 'number') expect(customerCountOf(answer)).toBe(out)
    else expect(() => customerCountOf(answer)).toThrow(out)
  })

  test.each<[string, string]>([
    ['2026-07-01 09:30:00', '2026-07-01T09:30:00+08:00'],
    ['', ''],
    ['2026-07-01', ''],
  ])('planned time %j', (value, out) => {
    expect(scheduledAtText(value)).toBe(out)
  })

  test('body: six lists whatever the mode, departures of the chosen orders once, inbox as internal, planned time only when set', () => {
    const f = form({ typeID: 't1', channels: ['inbox', 'sms'], title: ' 出团提醒 ', content: ' 请准时集合 ', targetMode: 'departure_staff', departureIDs: ['o1', 'o2', 'o3'], scheduledAt: '2026-07-01 09:30:00' })
    expect(sendBody(f, 'desktop-message:k', orders)).toEqual({
      type_id: 't1', title: '出团提醒', content: '请准时集合', channels: ['internal', 'sms'],
      targets: [{ mode: 'departure_staff', user_ids: [], department_ids: [], role_ids: [], customer_ids: [], order_ids: [], departure_ids: ['dep1', 'dep2'] }],
      scheduled_at: '2026-07-01T09:30:00+08:00', idempotency_key: 'desktop-message:k',
    })
    const now = sendBody(form({ templateID: 'tp', typeID: 't1', content: 'x' }), 'k', orders)
    expect(['template_id' in now, 'scheduled_at' in now]).toEqual([true, false])
  })

  test('a template copies type, channels, title and content; the checks before sending', () => {
    const tpl = row({ id: 'tp', type_id: '', message_type: '订单通知', channels: ['inbox', 'sms'], title: '催款', content: '请尽快付款' })
    const next = applyTemplate(form({ title: '旧' }), tpl, [row({ id: 't9', title: '订单通知' })])
    expect([next.templateID, next.typeID, next.channels, next.title, next.content]).toEqual(['tp', 't9', ['inbox', 'sms'], '催款', '请尽快付款'])
    expect(sendProblem(next, 1)).toBeNull()
    expect(sendProblem(next, 0)).toBe(SEND_INCOMPLETE)
    expect(sendProblem({ ...next, content: '  ' }, 3)).toBe(SEND_INCOMPLETE)
  })
})

describe('SMS amounts', () => {
  test.each<[string, Record<string, unknown>, string, string[]]>([
    ['balance, available and frozen', { cash_balance_cents: 1000, frozen_cents: 300, segment_price_cents: 5, total_consumed_segments: 12 }, '￥10.00', ['可用余额：￥7.00', '冻结金额：￥3.00', '单价：￥0.05/条', '累计消耗：12 条']],
    ['frozen above the balance', { cash_balance_cents: 100, frozen_cents: 300 }, '￥1.00', ['可用余额：￥0.00', '冻结金额：￥3.00', '单价：￥0.00/条', '累计消耗：0 条']],
    ['amounts as texts', { cash_balance_cents: '250', frozen_cents: 'x' }, '￥2.50', ['可用余额：￥2.50', '冻结金额：￥0.00', '单价：￥0.00/条', '累计消耗：0 条']],
  ])('%s', (_name, server, balance, lines) => {
    const view = smsAccountView(server)
    expect(formatYuan(view.balance)).toBe(balance)
    expect(accountLines(view)).toEqual(lines)
  })

  test('the store account, estimates and what exceeds the available balance', () => {
    expect(smsAccountFields({ id: 'a', cash_balance_cents: 1000, frozen_cents: 300, segment_price_cents: 5 })).toMatchObject({ id: 'a', title: '企业短信账户', balance: 10, frozenBalance: 3, segmentPrice: 0.05, status: '未知' })
    expect(smsEstimate({ segments: 2, recipient_count: 3, amount_cents: 30 })).toEqual({ segments: 2, recipientCount: 3, amount: 0.3 })
    expect(availableYuan(0.3, 0.1)).toBe(0.2)
    expect([exceedsAvailable(7, 10, 3), exceedsAvailable(7.01, 10, 3), exceedsAvailable(0.01, 1, 3)]).toEqual([false, true, true])
  })

  test.each<[string, string]>([['delivered', '已送达'], ['sent', '已送达'], ['failed', '发送失败'], ['queued', '待发送'], ['', '待发送']])('record status %s', (status, label) => {
    expect(smsRecord({ record_id: 'r', status, amount_cents: 10, content_preview: '预览' })).toMatchObject({ id: 'r', status: label, amount: 0.1, content: '预览' })
  })
})
