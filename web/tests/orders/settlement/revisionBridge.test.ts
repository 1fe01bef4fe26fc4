// The revision window and the panel that opened it (fake host): the window's size and
// payload, answers only to the windows this panel opened and only for its order, a window
// that fails to open counts as not opened.
import { afterEach, describe, expect, test } from 'vitest'
import { revisionWindows, submitRevision } from '../../../orders/settlement/revisionBridge'
import { settlementRevisionTopic } from '../../../orders/settlement/topics'
import { decodeDialogPayload } from '../../../shell/windows/payload'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'

const DETAIL = 'dialog-module-detail-1700000000000-5'
afterEach(uninstallHost)

function detailHost(created: boolean) {
  const host = new FakeHost()
  host.install(DETAIL)
  host.windowsOpen(created)
  return host
}

async function ask(host: FakeHost, payload: Record<string, unknown>, source: string) {
  host.sent.length = 0
  host.deliver(settlementRevisionTopic.requestEvent, payload, source)
  for (let i = 0; i < 20 && !host.sent.some((s) => s.event === settlementRevisionTopic.resultEvent); i += 1) await flush()
  return host.sent.filter((s) => s.event === settlementRevisionTopic.resultEvent).map((s) => ({ to: s.to, payload: s.payload }))
}

describe('revision windows', () => {
  test('opens at 620 x 500 with its order and opener; answers only its own window and order', async () => {
    const host = detailHost(true)
    const asked: string[][] = []
    const windows = revisionWindows(() => 'order-1', async (reason, remark) => {
      asked.push([reason, remark])
      return { success: true, message: '已创建新的结算修订版本' }
    })
    await flush()
    let inPage = 0
    expect(await windows.open(() => (inPage += 1))).toBe(true)
    expect(inPage).toBe(0)
    const options = host.calls.find((c) => c.cmd === 'plugin:webview|create_webview_window')!.args!.options as Record<string, unknown>
    expect(options).toMatchObject({ title: '创建结算修订', width: 620, height: 500, minWidth: 480, minHeight: 400 })
    const label = String(options.label)
    expect(label).toMatch(/^dialog-settlement-revision-\d+-\d+$/)
    const encoded = decodeURIComponent(String(options.url).split('payload=')[1]!)
    expect(decodeDialogPayload(encoded)).toEqual({ orderID: 'order-1', originWindowLabel: DETAIL })

    const request = { orderID: 'order-1', reason: '补录', remark: '', replyTo: label }
    expect(await ask(host, request, label)).toEqual([
      { to: label, payload: { success: true, message: '已创建新的结算修订版本', replyTo: label, orderID: 'order-1' } },
    ])
    // another order, a window it did not open, a forged sender: no answer, no revision
    expect(await ask(host, { ...request, orderID: 'order-2' }, label)).toEqual([])
    expect(await ask(host, { ...request, replyTo: 'dialog-settlement-revision-1-1' }, 'dialog-settlement-revision-1-1')).toEqual([])
    expect(await ask(host, request, 'dialog-action-1-1')).toEqual([])
    expect(asked).toEqual([['补录', '']])
    windows.stop()
  })

  test('a window that reports an error is not opened and never answered; the panel shows its dialog', async () => {
    const host = detailHost(false)
    const windows = revisionWindows(() => 'order-1', async () => ({ success: true, message: 'x' }))
    await flush()
    let inPage = 0
    expect(await windows.open(() => (inPage += 1))).toBe(false)
    expect(inPage).toBe(1)
    const label = String((host.calls[0]!.args!.options as { label: string }).label)
    expect(await ask(host, { orderID: 'order-1', reason: 'r', remark: '', replyTo: label }, label)).toEqual([])
    windows.stop()
  })

  test('the window sends to its opener and takes the answer for its order', async () => {
    const WINDOW = 'dialog-settlement-revision-1700000000000-9'
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Record<string, unknown>[] = []
    void host.bridge(DETAIL).listen(settlementRevisionTopic.requestEvent, ({ payload }) => seen.push(payload as Record<string, unknown>))
    const pending = submitRevision(DETAIL, 'order-1', '补录', '说明')
    await flush()
    await flush()
    expect(seen[0]).toEqual({ orderID: 'order-1', reason: '补录', remark: '说明', replyTo: WINDOW })
    expect(host.sent.find((s) => s.event === settlementRevisionTopic.requestEvent)!.to).toBe(DETAIL)
    host.deliver(settlementRevisionTopic.resultEvent, { orderID: 'order-2', success: true, message: 'x', replyTo: WINDOW }, DETAIL)
    host.deliver(settlementRevisionTopic.resultEvent, { orderID: 'order-1', success: false, message: '数据已被其他操作更新，请刷新后重试', replyTo: WINDOW }, DETAIL)
    expect(await pending).toMatchObject({ success: false, message: '数据已被其他操作更新，请刷新后重试' })
  })
})
