// The goods window's requests to `main` (fake host, fake timers), the payload rules and the
// permission and reload tables of the actions, and the dispatcher answering against the stand-in.
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest'
import { apiRequest, configureApiClient } from '../../core/api/client'
import type { PermissionSubject } from '../../core/permissions'
import { attachmentProblem } from '../../goods/attachments'
import { GOODS_ACTION_NAMES, goodsActionLimit, goodsReloadScopes, isManagingRole, mayRunGoodsAction, type GoodsAction } from '../../goods/dialogActions'
import { MAX_ATTACHMENT_BASE64, payloadBody, payloadFile, payloadId, payloadQuery } from '../../goods/dispatcher'
import { requestGoods, sendGoodsReload } from '../../goods/goodsDialogBridge'
import { startGoodsDispatcher, TEXT_GOODS_DENIED } from '../../goods/shellHandlers'
import { goodsDialogTopic, goodsReloadNotice } from '../../goods/topics'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const WINDOW = 'dialog-goods-1700000000000-7'
afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('requestGoods from a goods window', () => {
  function windowHost() {
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: { payload: Record<string, unknown>; listening: number }[] = []
    void host.bridge('main').listen(goodsDialogTopic.requestEvent, ({ payload }) =>
      seen.push({ payload: payload as Record<string, unknown>, listening: host.listenerCount(goodsDialogTopic.resultEvent) }))
    const answer = (result: Record<string, unknown>, from = 'main') =>
      host.deliver(goodsDialogTopic.resultEvent, { requestID: seen.at(-1)!.payload.requestID, replyTo: WINDOW, ...result }, from)
    return { host, seen, answer }
  }

  test('the request: its id, the listener before it goes out; others\' and malformed results are ignored', async () => {
    const { seen, answer, host } = windowHost()
    const pending = requestGoods('get-goods', { id: 'g1' })
    await flush()
    await flush()
    expect(seen[0]!.payload).toEqual({
      action: 'get-goods', payload: { id: 'g1' }, replyTo: WINDOW, requestID: expect.stringMatching(/^goods-dialog-[0-9a-z]+-[0-9a-z]{6}$/),
    })
    expect(seen[0]!.listening).toBe(1)
    host.deliver(goodsDialogTopic.resultEvent, { requestID: 'goods-dialog-x-abcdef', replyTo: WINDOW, success: true, message: '', data: 'other' }, 'main')
    answer({ success: 'yes', message: '' })
    answer({ success: true, message: '', data: 'forged' }, 'dialog-goods-1-1')
    answer({ success: true, message: '', data: { id: 'g1' } })
    await expect(pending).resolves.toEqual({ id: 'g1' })
    expect(host.listenerCount(goodsDialogTopic.resultEvent)).toBe(0)
  })

  test.each([
    ['the result\'s message', { success: false, message: '库存不足' }, '库存不足'],
    ['the fixed text without one', { success: false, message: '' }, '商品请求失败'],
  ])('an unsuccessful result rejects with %s', async (_name, result, text) => {
    const { answer } = windowHost()
    const pending = requestGoods('list-goods')
    await flush()
    await flush()
    answer(result)
    await expect(pending).rejects.toThrow(text)
  })

  test.each<[string, number]>([
    ['confirm-risk', 310_000],
    ['upload-file', 120_000],
    ['stock-in-purchase', 30_000],
    ['no-such-action', 30_000],
  ])('%s waits %i ms, then the time-out text', async (action, limit) => {
    vi.useFakeTimers()
    const { host } = windowHost()
    let outcome: string | null = null
    void requestGoods(action).catch((e: Error) => (outcome = e.message))
    await vi.advanceTimersByTimeAsync(limit - 1)
    expect(outcome).toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    expect(outcome).toBe('主窗口未返回商品结果，请关闭后重新打开页面')
    expect(host.listenerCount(goodsDialogTopic.resultEvent)).toBe(0)
    expect(goodsActionLimit(action)).toBe(limit)
  })

  test('failures to listen, to send, and outside the desktop', async () => {
    const host = new FakeHost()
    const bridge = host.bridge(WINDOW)
    window.__hostBridge = { ...bridge, listen: async () => Promise.reject(new Error('x')) }
    await expect(requestGoods('list-goods')).rejects.toThrow('无法注册商品窗口回执')
    window.__hostBridge = { ...bridge, emitTo: async () => Promise.reject(new Error('x')) }
    await expect(requestGoods('list-goods')).rejects.toThrow('无法连接主窗口')
    expect(host.listenerCount(goodsDialogTopic.resultEvent)).toBe(0)
    uninstallHost()
    await expect(requestGoods('list-goods')).rejects.toThrow('当前窗口不支持主窗口商品请求')
    await expect(sendGoodsReload('goods')).resolves.toBe(false)
  })

  test('reload notices go to main; a created order id rides along', async () => {
    const { host } = windowHost()
    await expect(sendGoodsReload('inventory')).resolves.toBe(true)
    await expect(sendGoodsReload('orders', 'o-1')).resolves.toBe(true)
    expect(host.sent.filter((e) => e.event === goodsReloadNotice.event).map((e) => [e.to, e.payload])).toEqual([
      ['main', { scope: 'inventory' }],
      ['main', { scope: 'orders', createdOrderID: 'o-1' }],
    ])
    expect(goodsReloadNotice.isPayload({ scope: 'suppliers' })).toBe(false)
  })
})

describe('the payload rules', () => {
  test.each<[string, Record<string, unknown>, string]>([
    ['trimmed', { id: '  g1 ' }, 'g1'],
    ['a number', { id: 12 }, '12'],
    ['blank', { id: '   ' }, '业务对象ID缺失'],
    ['absent', {}, '业务对象ID缺失'],
    ['an object', { id: { x: 1 } }, '业务对象ID缺失'],
  ])('id %s', (_name, payload, expected) => {
    let got: string
    try {
      got = payloadId(payload)
    } catch (error) {
      got = (error as Error).message
    }
    expect(got).toBe(expected)
  })

  test('the query keeps only scalar fields', () => {
    expect(payloadQuery({ id: 'g', page: 1, keyword: '箱', low_stock: true, store_id: null, filter: { a: 1 }, ids: ['a'], n: Number.NaN, u: undefined }, ['id']))
      .toEqual({ page: 1, keyword: '箱', low_stock: true, store_id: null })
  })

  test.each<[string, unknown, boolean]>([
    ['a plain object', { name: 'x' }, true],
    ['a list', [{ name: 'x' }], false],
    ['absent', undefined, false],
    ['a text', 'x', false],
    ['a date', new Date(), false],
  ])('body %s', (_name, body, ok) => {
    if (ok) expect(payloadBody({ payload: body })).toBe(body)
    else expect(() => payloadBody({ payload: body })).toThrow('商品请求数据不完整')
  })

  const twentyMiB = 20 * 1024 * 1024
  const base64Of = (size: number) => Buffer.alloc(size, 7).toString('base64')
  test.each<[string, Record<string, unknown>, string | number]>([
    ['exactly 20 MiB', { fileName: ' 入库单.PDF ', fileType: 'application/pdf', fileDataBase64: base64Of(twentyMiB) }, twentyMiB],
    ['one byte more', { fileName: 'a.pdf', fileType: '', fileDataBase64: base64Of(twentyMiB + 1) }, '附件大小应在 20MB 以内'],
    ['a text longer than 20 MiB can give', { fileName: 'a.pdf', fileDataBase64: 'A'.repeat(MAX_ATTACHMENT_BASE64 + 4) }, '附件大小应在 20MB 以内'],
    ['bad base64', { fileName: 'a.pdf', fileDataBase64: '@@@@' }, '附件内容编码无效'],
    ['base64 cut short', { fileName: 'a.pdf', fileDataBase64: 'QUJD=' }, '附件内容编码无效'],
    ['no name', { fileName: '  ', fileDataBase64: 'QUJD' }, '附件名称或内容无效'],
    ['a name of 201 characters', { fileName: `${'名'.repeat(197)}.pdf`, fileDataBase64: 'QUJD' }, '附件名称或内容无效'],
    ['no data', { fileName: 'a.pdf', fileDataBase64: '' }, '附件名称或内容无效'],
    ['a program', { fileName: 'setup.exe', fileDataBase64: 'QUJD' }, '附件仅支持图片、PDF、Office 文档、TXT 或 CSV'],
  ])('file: %s', (_name, file, expected) => {
    let got: string | number
    try {
      const made = payloadFile({ file })
      got = made.size
      expect(made.name).toBe(String(file.fileName).trim())
    } catch (error) {
      got = (error as Error).message
    }
    expect(got).toBe(expected)
  })

  test.each<[string, number, string]>([
    ['report.PDF', 10, ''],
    ['清单.xlsx', 1, ''],
    ['photo.jfif', 20 * 1024 * 1024, ''],
    ['empty.txt', 0, '附件大小应在 20MB 以内'],
    ['big.csv', 20 * 1024 * 1024 + 1, '附件大小应在 20MB 以内'],
    ['noextension', 5, '附件仅支持图片、PDF、Office 文档、TXT 或 CSV'],
    ['.pdf', 5, '附件仅支持图片、PDF、Office 文档、TXT 或 CSV'],
    ['page.html', 5, '附件仅支持图片、PDF、Office 文档、TXT 或 CSV'],
  ])('attachment %s of %i bytes', (name, size, problem) => {
    expect(attachmentProblem(name, size)).toBe(problem)
  })
})

describe('the actions: rights and reloads', () => {
  const user = (codes: string[], role = 'staff', root = false): PermissionSubject => ({ permission_codes: codes, role_code: role, is_root: root })
  test.each<[GoodsAction, PermissionSubject, boolean]>([
    ['stock-in-purchase', user(['goods.purchase.create', 'goods.purchase.confirm', 'goods.create']), true],
    ['stock-in-purchase', user(['goods.purchase.create', 'goods.purchase.confirm']), false],
    ['freeze-inventory', user(['goods.inventory.adjust']), true],
    ['freeze-inventory', user(['goods.inventory.view']), false],
    ['confirm-stocktake', user(['goods.inventory.adjust'], 'staff'), false],
    ['confirm-stocktake', user(['goods.inventory.adjust'], 'tenant_admin'), true],
    ['confirm-stock-transfer', user(['goods.inventory.adjust'], ' Manager '), true],
    ['confirm-stock-transfer', user([], 'store_manager', true), true],
    ['confirm-stock-transfer', user(['goods.inventory.adjust'], 'store_manager'), false],
    ['save-price-rule', user(['goods.price.manage']), true],
    ['list-price-rules', user(['goods.view']), false],
    ['get-goods', user(['goods_order.view']), true],
    ['get-goods', user(['customer.view']), false],
    ['get-purchase', user(['goods.purchase.view']), true],
    ['get-stocktake', user(['goods.purchase.view']), false],
    ['update-goods-status', user(['goods.view', 'goods.create']), false],
    ['delete-category', user(['goods.delete']), true],
    ['confirm-purchase-return', user(['goods.purchase.create']), false],
    ['upload-file', user(['goods.purchase.create']), true],
    ['upload-file', user(['goods.view']), false],
    ['confirm-risk', user(['goods.view']), false],
    ['batch-apply', user([], 'admin'), true],
  ])('%s for %j: %s', (action, subject, ok) => {
    expect(mayRunGoodsAction(action, subject)).toBe(ok)
  })

  // a question is asked for whoever may run the action it asks about, and for nobody else
  test.each<[unknown, PermissionSubject, boolean]>([
    ['fulfill-order', user(['goods_order.view', 'goods_order.fulfill']), true],
    ['replay-order', user(['goods_order.view', 'goods_order.outbox.replay']), true],
    ['refund-order', user(['goods_order.refund']), true],
    ['add-order-payment', user(['goods_order.payment']), true],
    ['confirm-purchase-return', user(['goods.purchase.confirm']), true],
    ['delete-category', user(['goods.delete']), true],
    ['fulfill-order', user(['goods.create', 'goods.update']), false],
    ['confirm-stocktake', user(['goods.inventory.adjust'], 'staff'), false],
    ['confirm-risk', user([], 'admin'), false],
    ['no-such-action', user([], 'admin'), false],
    [undefined, user(['goods.create']), false],
  ])('a question about %s for %j: %s', (about, subject, ok) => {
    expect(mayRunGoodsAction('confirm-risk', subject, undefined, { title: 't', message: 'm', about })).toBe(ok)
  })

  test('a user without own codes is judged by the fallback list', () => {
    expect(mayRunGoodsAction('freeze-inventory', user([]), ['goods.inventory.adjust'])).toBe(true)
    expect(mayRunGoodsAction('freeze-inventory', null, ['goods.inventory.adjust'])).toBe(false)
    expect(isManagingRole({ role_code: 'admin' })).toBe(true)
  })

  test.each<[GoodsAction, string[]]>([
    ['stock-in-purchase', ['goods', 'purchases', 'inventory']],
    ['confirm-purchase-return', ['purchases', 'inventory']],
    ['void-stocktake', ['stocktakes', 'inventory']],
    ['create-stocktake', ['stocktakes']],
    ['create-stock-transfer', ['inventory']],
    ['update-goods-status', ['goods']],
    ['delete-category', ['categories']],
    ['create-order', ['orders']],
    ['create-category', []],
    ['get-goods', []],
    ['create-goods', []],
  ])('after %s the window reloads %j', (action, scopes) => {
    expect(goodsReloadScopes(action)).toEqual(scopes)
  })

  test('61 named actions, each with a rule', () => {
    expect(new Set(GOODS_ACTION_NAMES).size).toBe(GOODS_ACTION_NAMES.length)
    expect(GOODS_ACTION_NAMES).toHaveLength(61)
  })
})

describe.skipIf(!standInAvailable)('the dispatcher in main against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())

  function mainHost() {
    const host = new FakeHost()
    host.install('main')
    const stop = startGoodsDispatcher()
    let n = 0
    const send = (action: string, payload: unknown, from = WINDOW, replyTo = WINDOW) => {
      const requestID = `goods-dialog-t-${String(++n).padStart(6, '0')}`
      host.deliver(goodsDialogTopic.requestEvent, { action, requestID, replyTo, payload }, from)
      return requestID
    }
    const answersTo = (ids: string[]) => host.sent.filter((e) => e.event === goodsDialogTopic.resultEvent && ids.includes((e.payload as { requestID: string }).requestID))
    const ask = async (action: string, payload: unknown, from = WINDOW, replyTo = WINDOW) => {
      const requestID = send(action, payload, from, replyTo)
      const answer = await host.next(goodsDialogTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID)
      return { to: answer.to, ...(answer.payload as Record<string, unknown>) } as Record<string, unknown>
    }
    return { host, stop, ask, send, answersTo }
  }

  test('answers with the data or the message; ids and bodies are checked before any request', async () => {
    await signInAs('admin')
    const { ask, stop } = mainHost()
    const page = (await ask('list-goods', { keyword: '登机箱', nested: { status: 'draft' } }))!
    expect(page).toMatchObject({ to: WINDOW, replyTo: WINDOW, success: true, message: '' })
    const goods = (page.data as { data: Record<string, unknown>[] }).data
    expect(goods.map((g) => g.name)).toEqual(['20 寸登机箱'])
    expect(await ask('get-goods', { id: ` ${String(goods[0]!.id)} ` })).toMatchObject({ success: true, data: { name: '20 寸登机箱' } })

    await standIn.clearRequests()
    expect(await ask('get-order', { id: '   ' })).toMatchObject({ success: false, message: '业务对象ID缺失' })
    expect(await ask('update-goods', { id: 'g', payload: [{ name: 'x' }] })).toMatchObject({ success: false, message: '商品请求数据不完整' })
    expect(await ask('update-goods-status', { id: String(goods[0]!.id) })).toMatchObject({ success: false, message: '商品请求数据不完整' })
    expect(await ask('detach-purchase-attachment', { id: 'p1', attachment_id: ' ' })).toMatchObject({ success: false, message: '业务对象ID缺失' })
    expect(await ask('replay-order', { id: 'o1' })).toMatchObject({ success: false, message: '业务对象ID缺失' })
    expect((await standIn.requests()).filter((r) => r.path.startsWith('/api/goods'))).toEqual([])

    // the server's message is relayed unchanged
    const missing = await ask('get-goods', { id: 'no/such' })
    await expectConsole('error', notOkAnswer('GET', '/api/goods/no%2Fsuch', 404))
    expect(missing).toMatchObject({ success: false, message: '商品不存在' })
    stop()
  })

  test('the store manager, who may take a payment, gets the accounts to book it on', async () => {
    await signInAs('manager')
    const { ask, stop } = mainHost()
    const answer = await ask('list-receiving-accounts', { page: 1, per_page: 20, status: 'active' })
    expect(answer).toMatchObject({ success: true })
    const rows = (answer.data as { data: Record<string, unknown>[] }).data
    expect(rows.length).toBeGreaterThan(0)
    expect(rows.every((r) => typeof r.account_alias === 'string' && r.book_balance === undefined)).toBe(true)
    stop()
  })

  // a window that gave up waiting sends its form's write again with the same key
  test.each<[string, GoodsAction, string, (sku: string, store: string) => Record<string, unknown>]>([
    ['a stocktake draft, its key in the body', 'create-stocktake', '/api/goods-stocktakes', (sku, store) => ({
      payload: { store_id: store, remark: '重试盘点', idempotency_key: 'goods-stocktake-retry-1', items: [{ sku_id: sku, counted_qty: 7 }] },
    })],
    ['a price rule, its key beside the body', 'save-price-rule', '/api/goods-orders/prices', (sku, store) => ({
      payload: { sku_id: sku, goods_name: '', scope_kind: 'store', target_id: store, target_name: '', cash_price: '9.90', enabled: true, revision: 0 },
      idempotencyKey: 'goods-price-rule-retry-1',
    })],
  ])('%s asked again while the first is held at the service waits for it: one write, one answer for both', async (_name, action, path, payloadOf) => {
    await signInAs('admin')
    const { ask, stop } = mainHost()
    const [store] = await apiRequest<{ store_id: string }[]>('stores')
    const skus = (await ask('list-skus', { keyword: '普洱' })).data as { data: { sku_id: string }[] }
    const payload = payloadOf(skus.data[0]!.sku_id, store!.store_id)
    await standIn.clearRequests()
    try {
      const [a, b] = await sentAgainWhileHeld(path, () => ask(action, payload), () => ask(action, payload))
      expect([a.success, b.success]).toEqual([true, true])
      expect(b.data).toEqual(a.data)
    } finally {
      stop()
    }
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === path)).toHaveLength(1)
  })

  test("a repeat after another user signed in is judged afresh: without the code it is refused, not given the first answer", async () => {
    await signInAs('admin')
    const { host, ask, stop } = mainHost()
    const [store] = await apiRequest<{ store_id: string }[]>('stores')
    const skus = (await ask('list-skus', { keyword: '普洱' })).data as { data: { sku_id: string }[] }
    const payload = { payload: { store_id: store!.store_id, remark: '', idempotency_key: 'goods-stocktake-other-user-1', items: [{ sku_id: skus.data[0]!.sku_id, counted_qty: 1 }] } }
    expect(await ask('create-stocktake', payload)).toMatchObject({ success: true })
    // another sign-in in the same session store (in browser mode), the dispatcher still answering
    uninstallHost()
    await signInAs('custom')
    host.install('main')
    await standIn.clearRequests()
    expect(await ask('create-stocktake', payload)).toMatchObject({ success: false, message: TEXT_GOODS_DENIED })
    expect((await standIn.requests()).filter((r) => r.path === '/api/goods-stocktakes')).toEqual([])
    stop()
  })

  test('unknown actions, forged senders and main as address get no answer; a user without the code is refused', async () => {
    await signInAs('custom')
    const { host, ask, send, answersTo, stop } = mainHost()
    const strays = [send('drop-everything', {}), send('list-goods', {}, 'dialog-goods-1-2'), send('list-goods', {}, 'main', 'main'), send('list-goods', [])]
    // the genuine request after them is answered: by then the strays were turned away unanswered
    expect(await ask('list-goods', {})).toMatchObject({ success: true })
    expect(answersTo(strays)).toEqual([])
    expect(await ask('update-goods-status', { id: 'g1', status: 'inactive' })).toMatchObject({ success: false, message: TEXT_GOODS_DENIED })
    stop()
    // stopped, nothing listens for a request any more
    expect(host.listenerCount(goodsDialogTopic.requestEvent)).toBe(0)
  })
})
