// The tickets page answering ticket-window actions against the stand-in: a reply with the fresh
// ticket and replies, rights checked again in main (a right lost since the window opened),
// forged senders ignored.
import { mount } from '@vue/test-utils'
import { setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createApp } from 'vue'
import { clearAuthToken, configureApiClient } from '../../../core/api/client'
import { useSessionStore } from '../../../core/session/store'
import { createStoreContainer } from '../../../core/stores/container'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'
import { expectConsole, notOkAnswer } from '../../helpers/console'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { domSettled, waitUntil } from '../../helpers/wait'

vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: () => undefined,
}))

const { ticketWindowTopic } = await import('../../../enterprise/tickets/topics')
const { enterpriseApi } = await import('../../../enterprise/api')
const View = (await import('../../../enterprise/views/TicketManagementView.vue')).default

const WINDOW = 'dialog-ticket-detail-1700000000000-5'

describe.skipIf(!standInAvailable)('the tickets page answers ticket windows', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null
  let ticketID = ''

  beforeEach(async () => {
    await standIn.reset()
    clearAuthToken()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    await useSessionStore().login('manager', DEMO_PASSWORD)
    ticketID = String((await enterpriseApi.submitTicket({ title: '窗口工单', content: '内容', type: 'bug', priority: 'high' })).ticket_id)
    host = new FakeHost()
    host.install('main')
    wrapper = mount(View, { global: { plugins: [pinia], components: { ElDialog: WebModeDialog } } })
    // the page answers from its set-up on; the list need not have loaded
    await flush()
  })
  // the page's loads end before the next case signs in again: a token change would cut them
  // into that case's console errors
  afterEach(async () => {
    wrapper?.unmount()
    uninstallHost()
    await domSettled()
  })

  const answers = () => host.sent.filter((s) => s.event === ticketWindowTopic.resultEvent).map((s): Record<string, unknown> => ({ to: s.to, ...(s.payload as Record<string, unknown>) }))
  const answered = (n: number) => waitUntil(`answer ${n}`, () => expect(answers()).toHaveLength(n))
  const act = (payload: Record<string, unknown>, source = WINDOW) => host.deliver(ticketWindowTopic.requestEvent, { ticketID, replyTo: WINDOW, ...payload }, source)

  test('a reply is sent trimmed and answered with the fresh ticket and its replies', async () => {
    act({ action: 'reply', content: '  补充说明  ' })
    await answered(1)
    const [answer] = answers()
    expect(answer).toMatchObject({ to: WINDOW, ticketID, replyTo: WINDOW, success: true, message: '回复成功', ticket: { ticket_id: ticketID, type: 'technical', ticket_type: 'bug', status: 'pending' } })
    expect((answer!.replies as Array<Record<string, unknown>>).map((r) => [r.user_type, r.content])).toEqual([['enterprise_user', '补充说明']])
  })

  test('a reply made whose ticket cannot be read back is answered as made, saying the ticket was not refreshed', async () => {
    await standIn.rule({ method: 'GET', path: `/api/tickets/${ticketID}/replies`, fail: { status: 500, body: { message: '回复列表暂不可用' } } })
    act({ action: 'reply', content: '补充' })
    await answered(1)
    await expectConsole('error', notOkAnswer('GET', `/api/tickets/${ticketID}/replies`, 500))
    await standIn.clearRules()
    expect(answers()).toEqual([{ to: WINDOW, ticketID, replyTo: WINDOW, success: true, message: '回复成功，工单刷新失败：回复列表暂不可用' }])
    expect((await enterpriseApi.ticketReplies(ticketID)).length).toBe(1)
  })

  test('a repeat of one window form adds one reply; a newly opened form adds another', async () => {
    act({ action: 'reply', content: '补充', idempotencyKey: 'ticket-detail:a' })
    await answered(1)
    act({ action: 'reply', content: '补充', idempotencyKey: 'ticket-detail:a' })
    await answered(2)
    act({ action: 'reply', content: '补充', idempotencyKey: 'ticket-detail:b' })
    await answered(3)
    expect(answers().map((a) => (a.replies as unknown[]).length)).toEqual([1, 1, 2])
  })

  test('refusals by the rights main holds now; forged senders and bad actions get no answer', async () => {
    act({ action: 'reply', content: '  ' })
    act({ action: 'close' })
    act({ action: 'rate', score: 5 })
    await answered(3)
    const session = useSessionStore()
    session.user.permission_codes = (session.user.permission_codes ?? []).filter((c: string) => c !== 'ticket.reply')
    act({ action: 'reply', content: '还能回复吗' })
    await answered(4)
    expect(answers().map((a) => [a.success, a.message])).toEqual([
      [false, '请输入回复内容'], [false, '当前账号暂无关闭工单权限'], [false, '当前账号暂无评价工单权限'], [false, '当前工单不能继续回复'],
    ])
    act({ action: 'reply', content: 'x' }, 'dialog-ticket-detail-1700000000000-9')
    act({ action: 'delete' })
    act({ action: 'close', replyTo: 'main' })
    // a genuine request after them is the fifth answer: by then the strays were turned away unanswered
    act({ action: 'reply', content: '  ' })
    await answered(5)
    expect(answers().at(-1)).toMatchObject({ success: false, message: '当前工单不能继续回复' })
    expect(await enterpriseApi.ticketReplies(ticketID)).toEqual([])
  })
})
