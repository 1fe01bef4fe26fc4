// Message normalisers; the suite runs in a zone other than Asia/Shanghai, and
// times are still shown in Shanghai time.
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { messagesApi } from '../../messages/api'
import {
  channelLabel,
  maxPushCount,
  messageRecord,
  messageRule,
  messageRuleBody,
  messageSendLog,
  messageSummary,
  messageTaskLog,
  messageTemplate,
  messageTime,
  messageType,
  normalizeChannels,
  percentText,
  pushInterval,
  scheduleTime,
} from '../../messages/rules'
import { useMessageStore } from '../../messages/store'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe('channels and times', () => {
  test.each<[unknown, string[]]>([
    ['["internal","sms","fax"]', ['inbox', 'sms']],
    [['app_push', 'internal', 'EMAIL', 'wechat'], ['inbox', 'email', 'wechat']],
    ['not json', []],
    [null, []],
  ])('channels %j', (value, expected) => {
    expect(normalizeChannels(value)).toEqual(expected)
  })

  test.each([
    ['2026-03-01T16:05:09Z', '2026-03-02 00:05:09'],
    ['2026-07-01T08:00:00+08:00', '2026-07-01 08:00:00'],
    ['2026-11-01T05:30:00-04:00', '2026-11-01 17:30:00'],
    ['昨天', '昨天'],
    ['', ''],
  ])('%s shows %s', (value, shown) => {
    expect(messageTime(value)).toBe(shown)
  })
})

describe('normalisers', () => {
  test('message, type, template, send log, rule and task log', () => {
    expect(messageRecord({ id: 7, title: '通知', content: '内容', type_code: 'order', channels: ['internal'], is_read: false, target_mode: 'users', status: 'sent', created_at: '2026-01-01T00:00:00Z' })).toMatchObject({
      id: '7', message_id: '7', subtitle: '内容', message_type: 'order', channels: ['inbox'], channel_codes: ['inbox'], target_scope: 'users',
      status: '未读', message_status: 'sent', created_at: '2026-01-01 08:00:00', read_at: '', tone: 'warn', tab: 'inbox',
    })
    expect(messageRecord({ message_id: 'm', is_read: true }).message_type).toBe('系统通知')

    const type = messageType({ type_id: 't1', type_name: '订单通知', description: '订单提醒', default_channels: '["internal","wechat"]', is_system: true })
    expect(type).toMatchObject({ id: 't1', title: '订单通知', subtitle: '订单提醒', channels: ['inbox', 'wechat'], status: '系统内置', tone: 'warn' })
    expect(messageType({ id: 't2', title: '自定' })).toMatchObject({ id: 't2', title: '自定', status: '自定义', tone: 'info' })

    expect(messageTemplate({ template_id: 'p1', type_id: 't1', template_name: '待确认', content_template: '您有订单', status: 'active', updated_at: '2026-01-01T00:00:00Z' }, [type])).toMatchObject({
      title: '待确认', message_type: '订单通知', subtitle: '您有订单', status: '启用', status_code: 'active', is_system: 'false', updated_at: '2026-01-01 08:00:00', tone: 'success',
    })
    expect(messageTemplate({ id: 'p2', type_id: 't9', type_name: '旧类型', status: 'inactive' }, [type])).toMatchObject({ message_type: '旧类型', status: '停用', tone: 'info' })

    expect(messageSendLog({ log_id: 'l1', message_title: '提醒', content: '正文', recipient_id: 'u1', channel: 'internal', status: 'failed', created_at: '2026-01-01T00:00:00Z', read_status: false })).toMatchObject({
      title: '提醒', subtitle: '正文', recipient: 'u1', recipient_count: 1, channel: '站内信', status: '发送失败', sent_at: '2026-01-01 08:00:00', read_status: '未读', tone: 'danger',
    })
    expect(messageSendLog({ id: 'l2', channel: 'fax', status: 'queued' })).toMatchObject({ channel: 'fax', status: 'queued', read_status: '-', tone: 'warn' })
    expect(messageSendLog({ id: 'l3' }).status).toBe('-')

    expect(messageRule({ rule_id: 'r1', rule_name: '生日', rule_type: 'customer_birthday', enabled: true, push_interval_mins: 50000, max_push_count: 120, schedule_time: '25:00' })).toMatchObject({
      title: '生日', rule_type: '生日提醒', rule_type_code: 'customer_birthday', target_mode: 'users', schedule_time: '09:00', push_interval_mins: 43200, max_push_count: 99,
      push_strategy: '每日 09:00 开始扫描，间隔 43200 分钟，单事件最多提醒 99 次', enabled: '启用', status: '运行中', last_executed_at: '-', tone: 'success',
    })
    expect(messageTaskLog({ id: 'k1', rule_id: 'r1', rule_type: 'x_unknown', status: 'sent', trigger_key: 'order:1', started_at: '2026-01-01T00:00:00Z' })).toEqual({
      id: 'k1', ruleID: 'r1', ruleTitle: 'r1', ruleType: 'x_unknown', status: '发送成功', result: 'order:1', startedAt: '2026-01-01 08:00:00',
    })
    expect(messageTaskLog({}).ruleTitle).toBe('自动规则')
  })

  test.each<[unknown, number, number]>([
    [50000, 43200, 99],
    [0, 1440, 1],
    ['30', 1440, 1],
    [2.9, 2, 2],
  ])('push settings from %j', (value, minutes, count) => {
    expect([pushInterval(value), maxPushCount(value)]).toEqual([minutes, count])
  })

  test.each([['07:30', '07:30'], ['25:00', '09:00'], ['9:00', '09:00'], [undefined, '09:00']])('schedule %j reads %s', (value, time) => {
    expect(scheduleTime(value)).toBe(time)
  })

  test('a new birthday rule for chosen users: code, channels and the one user', () => {
    const form = { title: ' 生日祝福 ', ruleType: '生日提醒', templateId: 'p1', channels: ['inbox', 'sms'], targetMode: 'users', scheduleTime: '08:00', pushIntervalMins: 60, maxPushCount: 2, enabled: true }
    expect(messageRuleBody(form, { isNew: true, userId: 'u1', now: 1700000000000 })).toEqual({
      rule_code: 'desktop_customer_birthday_1700000000000', rule_name: '生日祝福', rule_type: 'customer_birthday', template_id: 'p1', channels: ['internal', 'sms'],
      target_mode: 'users', enabled: true, max_push_count: 2, push_interval_mins: 60, schedule_time: '08:00',
      config: { display_strategy: '每日 08:00 开始扫描，间隔 60 分钟，单事件最多提醒 2 次', user_ids: ['u1'] },
    })
    expect(messageRuleBody({ ...form, targetMode: 'tenant_admins' }, { isNew: false, userId: 'u1' })).not.toHaveProperty('rule_code')
    expect((messageRuleBody({ ...form, targetMode: 'tenant_admins' }, { isNew: false, userId: 'u1' }).config as object)).not.toHaveProperty('user_ids')
  })

  test('summary from the rows without statistics; percentages', () => {
    const inbox = [messageRecord({ id: 'a', is_read: true }), ...['b', 'c', 'd'].map((id) => messageRecord({ id, type_name: '订单通知' }))]
    const logs = [messageSendLog({ id: 'l1', status: 'sent', channel: 'sms' }), messageSendLog({ id: 'l2', status: 'pending', channel: 'internal' })]
    const summary = messageSummary(null, { inbox, logs, types: [messageType({ id: 't', type_name: '订单通知' })] })
    expect(summary).toMatchObject({ totalMessages: 4, recipientRecords: 2, unread: 3, scheduled: 1, readRate: 25, successRate: 50, typeCounts: [{ label: '订单通知', value: 3 }] })
    expect(summary.channelCounts).toEqual([{ label: '站内信', value: 1 }, { label: '企业微信', value: 0 }, { label: '短信', value: 1 }, { label: '邮件', value: 0 }])
    expect(percentText(summary.readRate)).toBe('25%')
    expect([percentText(33.333), percentText(140), percentText(NaN)]).toEqual(['33.3%', '100%', '0'])
    expect(messageSummary({ total_messages: 9, read_rate: 12.5, channel_breakdown: [{ key: 'internal', count: 3 }], type_breakdown: [{ key: 'order', count: 2 }] }, { inbox, logs, types: [] })).toMatchObject({
      totalMessages: 9, unread: 0, readRate: 12.5, channelCounts: [{ label: '站内信', value: 3 }], typeCounts: [{ label: 'order', value: 2 }],
    })
    expect(channelLabel('sms')).toBe('短信')
  })
})

describe.skipIf(!standInAvailable)('messages from the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => signInAs('admin'))
  afterEach(() => standIn.clearRules())

  test('inbox rows, types and templates into the store; a template of an unknown type shows its type name', async () => {
    const store = useMessageStore()
    const page = await messagesApi.listMessages({ page: 1, per_page: 50 })
    store.setTabItems('inbox', page.data.map(messageRecord))
    const departure = store.inboxItems.find((m) => m.title === '团期即将出发')!
    expect(departure.channels).toEqual(['inbox', 'sms'])
    expect(departure.created_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    const raw = page.data.find((m) => m.title === '团期即将出发')!
    expect(departure.created_at).toBe(messageTime(raw.created_at))

    const types = (await messagesApi.listMessageTypes()).map(messageType)
    store.setTabItems('types', types)
    expect(store.messageTypes.map((t) => t.status)).toEqual(['系统内置', '系统内置', '自定义', '自定义'])
    const templates = (await messagesApi.listMessageTemplates()).map((t) => messageTemplate(t, types))
    expect(templates.map((t) => t.message_type)).toEqual(['订单通知', '客户提醒', '团期提醒', '系统通知'])
    expect(messageTemplate({ ...(await messagesApi.listMessageTemplates())[0], type_id: 'gone' }, types).message_type).toBe('订单通知')

    const unread = store.unreadItems.map((m) => m.id)
    await messagesApi.batchMarkMessagesRead(unread)
    await store.refreshUnreadCount()
    expect(store.unreadCount).toBe(0)
    const left = await messagesApi.deleteMessages([unread[0]!])
    expect(left).toEqual({ deleted_count: 1 })
  })
})
