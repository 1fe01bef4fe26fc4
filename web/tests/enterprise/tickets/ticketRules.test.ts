import { describe, expect, test } from 'vitest'
import {
  displayTime, draftRefusal, limitText, pageBeyondTotal, priorityOf, readPriority, readStatus, readType, replyRow, slaLabel, statusOf, submitBody,
  ticketQuery, ticketRights, ticketRow, typeLabel,
} from '../../../enterprise/tickets/ticketRules'
import { ticketWindowTopic } from '../../../enterprise/tickets/topics'

describe('ticket normalisation', () => {
  test('a server ticket as the page reads it', () => {
    const row = ticketRow({
      ticket_id: 'TK1', title: '账号', content: '无法登录', type: 'consultation', status: 'open', sla_level: 'priority',
      created_at: '2026-12-16T08:30:05.123+08:00', first_response_due_at: '2026-12-16T09:30:05Z', satisfaction_score: 0,
    })
    expect(row).toMatchObject({
      id: 'TK1', ticket_id: 'TK1', subtitle: '无法登录', type: 'account', ticket_type: 'consultation', priority: 'medium', status: 'pending',
      ticket_status: 'open', created_at: '2026-12-16 08:30:05', first_response_due_at: '2026-12-16 17:30:05', first_response_at: '',
    })
    expect(row).not.toHaveProperty('satisfaction_score')
    expect([typeLabel(row.type), statusOf(row.status).label, slaLabel(row.sla_level)]).toEqual(['账号问题', '待处理', '加急'])
  })

  test.each([
    ['bug', 'technical'], ['feature_request', 'feature'], ['consultation', 'account'], ['other', 'other'], ['', 'other'], ['incident', 'incident'],
  ])('server type %s reads as %s', (server, page) => expect(ticketRow({ type: server }).type).toBe(page))

  test.each([
    [{ satisfaction_score: 4 }, 4], [{ satisfaction_score: '5' }, 5], [{ satisfaction_score: 'x' }, undefined], [{ satisfaction_score: null }, undefined], [{}, undefined],
  ])('satisfaction %j', (t, want) => expect(ticketRow(t).satisfaction_score).toBe(want))

  test.each([
    // the agency's clock; a time without a zone already is
    ['2026-12-16T08:00:00Z', '2026-12-16 16:00:00'], ['2026-12-16T08:00:00.5-05:00', '2026-12-16 21:00:00'], ['2026-12-16 08:00', '2026-12-16 08:00:00'], ['', ''],
  ])('display time %s', (raw, want) => expect(displayTime(raw)).toBe(want))

  test('labels and codes both read for display; anything unknown as other, medium, pending', () => {
    expect(['故障反馈', '需求建议', '账号问题', '使用咨询', 'feature', '奇怪'].map(readType)).toEqual(['technical', 'feature', 'account', 'other', 'feature', 'other'])
    expect(['紧急', 'high', '?'].map(readPriority)).toEqual(['urgent', 'high', 'medium'])
    expect(['待补充', '已关闭', 'resolved', 'open'].map(readStatus)).toEqual(['pending', 'closed', 'resolved', 'pending'])
    expect([priorityOf('urgent').tag, priorityOf('low').tag, statusOf('closed').tag, slaLabel('critical'), slaLabel('x')]).toEqual(['danger', 'info', 'info', '关键', '标准'])
  })

  test('reply rows', () => {
    expect(replyRow({ reply_id: 'R1', content: '好', created_at: '2026-12-16T01:02:03Z' })).toEqual({ reply_id: 'R1', user_name: '当前用户', user_type: 'enterprise_user', content: '好', created_at: '2026-12-16 09:02:03' })
  })

  test.each([
    ['', '', '未配置'], ['2026-12-16 10:00:00', '', '截止 2026-12-16 10:00:00'], ['2026-12-16 10:00:00', '2026-12-16 09:00:00', '已达成（2026-12-16 09:00:00）'],
  ])('limit due %s reached %s', (due, reached, want) => expect(limitText(due, reached)).toBe(want))
})

describe('what the user may do and submit', () => {
  const all = () => true
  const none = () => false
  test.each([
    ['pending', all, { canReply: true, canClose: true, canRate: false }],
    ['resolved', all, { canReply: true, canClose: true, canRate: true }],
    ['closed', all, { canReply: false, canClose: false, canRate: true }],
    ['resolved', none, { canReply: false, canClose: false, canRate: false }],
  ] as const)('%s', (status, can, want) => expect(ticketRights({ status }, can)).toEqual(want))

  const draft = { title: ' 标题 ', type: 'account', priority: 'high', content: ' 内容 ' }
  test.each([
    ['no right', draft, false, true, '当前账号暂无提交工单权限'],
    ['empty title', { ...draft, title: ' ' }, true, true, '请填写工单标题'],
    ['empty content', { ...draft, content: '' }, true, true, '请填写问题描述'],
    ['unknown type in the window', { ...draft, type: 'bug' }, true, true, '工单类型或优先级无效'],
    ['unknown priority in the window', { ...draft, priority: 'p1' }, true, true, '工单类型或优先级无效'],
    ['the dialog does not check the lists', { ...draft, type: 'bug' }, true, false, ''],
    ['fine', draft, true, true, ''],
  ])('%s', (_name, d, may, strict, want) => expect(draftRefusal(d, may, strict)).toBe(want))

  test('the body sends the server type, trimmed texts', () => {
    expect(submitBody(draft)).toEqual({ title: '标题', content: '内容', type: 'consultation', priority: 'high' })
  })

  test('the list query leaves out empty filters and names types and open as the server does', () => {
    expect(ticketQuery({ search: ' ', status: '', priority: '', type: '' }, 1, 10)).toEqual({ page: 1, per_page: 10 })
    expect(ticketQuery({ search: ' TK1 ', status: 'pending', priority: 'low', type: 'technical' }, 2, 20)).toEqual({ page: 2, per_page: 20, search: 'TK1', status: 'open', priority: 'low', type: 'bug' })
  })

  test.each([
    [3, 10, 15, true], [2, 10, 15, false], [1, 10, 0, false], [2, 10, 10, true],
  ])('page %i of %i with %i tickets goes back: %s', (page, size, total, want) => expect(pageBeyondTotal(page, size, total)).toBe(want))
})

describe('ticket-window topic', () => {
  test.each([
    [{ ticketID: 'TK1', action: 'reply', content: 'x', replyTo: 'dialog-1' }, true],
    [{ ticketID: 'TK1', action: 'rate', replyTo: 'dialog-1' }, true],
    [{ ticketID: '', action: 'close', replyTo: 'dialog-1' }, false],
    [{ ticketID: 'TK1', action: 'delete', replyTo: 'dialog-1' }, false],
    [{ ticketID: 'TK1', action: 'close', replyTo: '' }, false],
  ])('action %j accepted: %s', (value, want) => expect(ticketWindowTopic.isRequest(value)).toBe(want))

  test('results and the topic itself', () => {
    expect(ticketWindowTopic.isResult({ ticketID: 'TK1', replyTo: 'w', success: true, message: '回复成功' })).toBe(true)
    expect(ticketWindowTopic.isResult({ ticketID: 'TK1', replyTo: 'w', success: 'yes', message: '' })).toBe(false)
    expect([ticketWindowTopic.requestEvent, ticketWindowTopic.resultEvent, ticketWindowTopic.timeoutMs]).toEqual(['larkspan:ticket-window:action', 'larkspan:ticket-window:result', null])
  })
})
