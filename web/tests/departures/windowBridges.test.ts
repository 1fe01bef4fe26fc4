// The departure windows' topics: guards, the window side's one-at-a-time
// requests and forwarded results through a fake host, and the page's answers
// against the stand-in (rights checked again, seats counted, files encoded).
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { hasPermission } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { answerDepartureMutations } from '../../departures/departureMutationAnswers'
import { busyText, createDepartureMutationClient, successText, TEXT_WINDOW_CLOSED } from '../../departures/departureMutationClient'
import { departureMutationTopic, isDepartureMutationRequest, isDepartureMutationResult } from '../../departures/departureStateBridge'
import { isCapacitySelectable } from '../../departures/mappers'
import {
  isProductDepartureRequest,
  isProductDepartureResult,
  productDepartureAnswer,
  productDepartureTopic,
  requestProductDeparture,
  TEXT_TIMEOUT,
  TEXT_UNAVAILABLE,
} from '../../departures/productDepartureWindowBridge'
import { useDepartureStore } from '../../departures/store'
import type { DepartureRecord } from '../../departures/types'
import { departureWindowSize, detailTabSize, readDepartureWindowPayload, readSecondaryPayload } from '../../departures/windowRules'
import { expectConsole } from '../helpers/console'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { freshStores, signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const WINDOW = 'dialog-tour-departure-1700000000000-7'
const OTHER = 'dialog-tour-departure-1700000000000-8'
const SMALL = 'dialog-tour-departure-secondary-1700000000001-3'
const record = (id: string, extra: Partial<DepartureRecord> = {}) => ({ id, productName: '云南六日游', tourists: [], capacityOrders: [], agencies: [], ...extra }) as unknown as DepartureRecord

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('guards and payloads', () => {
  test.each<[string, unknown, boolean]>([
    ['a save', { action: 'save-departure', departureID: 'd1', replyTo: WINDOW }, true],
    ['an unknown action', { action: 'delete', departureID: 'd1', replyTo: WINDOW }, false],
    ['a blank departure id', { action: 'account', departureID: ' ', replyTo: WINDOW }, false],
    ['no reply address', { action: 'account', departureID: 'd1' }, false],
  ])('request: %s', (_name, payload, ok) => expect(isDepartureMutationRequest(payload)).toBe(ok))

  test.each<[string, unknown, boolean]>([
    ['with a departure', { action: 'account', departureID: 'd1', replyTo: WINDOW, departure: {} }, true],
    ['with a file', { action: 'export-roster', departureID: 'd1', replyTo: WINDOW, rosterExport: { contentType: 'x', base64: '' } }, true],
    ['with an error', { action: 'account', departureID: 'd1', replyTo: WINDOW, error: '' }, true],
    ['with nothing', { action: 'account', departureID: 'd1', replyTo: WINDOW }, false],
    ['an error that is not text', { action: 'account', departureID: 'd1', replyTo: WINDOW, error: 3 }, false],
  ])('result: %s', (_name, payload, ok) => expect(isDepartureMutationResult(payload)).toBe(ok))

  test.each<[string, unknown, boolean]>([
    ['a list', { action: 'list-departures', productID: 'p1', requestId: 'r', sourceWindowLabel: WINDOW, page: 2, perPage: 10 }, true],
    ['a list on page 0', { action: 'list-departures', productID: 'p1', requestId: 'r', sourceWindowLabel: WINDOW, page: 0 }, false],
    ['a fractional size', { action: 'list-departures', productID: 'p1', requestId: 'r', sourceWindowLabel: WINDOW, perPage: 2.5 }, false],
    ['a create', { action: 'create-departure', productID: 'p1', requestId: 'r', sourceWindowLabel: WINDOW, departure: {} }, true],
    ['a create without its departure', { action: 'create-departure', productID: 'p1', requestId: 'r', sourceWindowLabel: WINDOW }, false],
    ['no product', { action: 'list-departures', productID: '', requestId: 'r', sourceWindowLabel: WINDOW }, false],
  ])('product request: %s', (_name, payload, ok) => expect(isProductDepartureRequest(payload)).toBe(ok))

  test('product results need their types; request ids have their prefix', () => {
    expect(isProductDepartureResult({ requestId: 'r', action: 'list-departures', success: true, message: '', departures: [], total: 3, currentPage: 1, perPage: 10 })).toBe(true)
    expect(isProductDepartureResult({ requestId: 'r', action: 'list-departures', success: true, message: '', total: '3' })).toBe(false)
    expect(productDepartureTopic.newCorrelationId!()).toMatch(/^product-departure-[0-9a-z]+-[0-9a-z]{6}$/)
  })

  test.each<[string, string, [number, number, number, number]]>([
    ['detail', 'basic', [1160, 500, 900, 440]],
    ['detail', 'tourists', [1160, 800, 860, 620]],
    ['edit', 'basic', [1160, 800, 860, 620]],
    ['finance', 'basic', [1200, 820, 960, 680]],
    ['capacity', 'basic', [1040, 720, 860, 580]],
    ['calendar', 'basic', [1120, 800, 900, 680]],
  ])('window size of %s on %s', (mode, tab, [width, height, minWidth, minHeight]) =>
    expect(departureWindowSize(mode as never, tab as never)).toEqual({ width, height, minWidth, minHeight }))

  test('a detail tab change resizes to its own size; payloads read with their defaults', () => {
    expect(detailTabSize('arrangements')).toEqual({ width: 1160, height: 800, minWidth: 900, minHeight: 620 })
    expect(readDepartureWindowPayload({ departure: { id: 'd1' }, initialTab: 'x' })).toMatchObject({ mode: 'detail', initialTab: 'basic', canExport: false, departure: { id: 'd1', tourists: [] } })
    expect(readDepartureWindowPayload({ mode: 'edit', departure: { id: '' } }).departure).toBeNull()
    expect(readSecondaryPayload({ departureID: 'd1', value: { name: '张' }, originWindowLabel: WINDOW })).toMatchObject({ isNew: false, originWindowLabel: WINDOW })
    expect(readSecondaryPayload({ departureID: 'd1' })).toBeNull()
  })

  test.each<[string, number | undefined, string]>([
    ['save-departure', undefined, '团期已保存'],
    ['save-tourist', undefined, '游客信息已保存'],
    ['remove-tourist', undefined, '游客已删除'],
    ['account', undefined, '团期已报账'],
    ['confirm-capacity', 7, '已确认 7 个名额'],
    ['confirm-capacity', undefined, '已确认 0 个名额'],
    ['reject-capacity', undefined, '容量申请已驳回'],
    ['load-finance', undefined, ''],
  ])('success text of %s (%s seats)', (action, confirmedSeats, text) => expect(successText({ action: action as never, confirmedSeats })).toBe(text))
})

describe('the window side', () => {
  function windowWith(label = WINDOW) {
    const host = new FakeHost()
    host.install(label)
    const shown: DepartureRecord[] = []
    const notes: string[] = []
    const client = createDepartureMutationClient({ label, departureID: () => 'd1', onDeparture: (d) => shown.push(d), onSuccess: (t) => notes.push(t), onWarning: (t) => notes.push(`warning: ${t}`) })
    const requests = () => host.sent.filter((s) => s.event === departureMutationTopic.requestEvent).map((s) => s.payload as Record<string, unknown>)
    const answer = (payload: Record<string, unknown>, source = 'main') =>
      host.deliver(departureMutationTopic.resultEvent, { departureID: 'd1', replyTo: label, ...payload }, source)
    return { host, client, shown, notes, requests, answer }
  }

  test('one request at a time: a second save fails at once and sends nothing; an error frees the window', async () => {
    const { client, requests, answer, notes } = windowWith()
    const first = client.request({ action: 'save-departure', departure: record('d1') })
    await flush()
    await expect(client.request({ action: 'save-departure', departure: record('d1') })).rejects.toThrow('团期操作正在处理中，请稍后重试')
    await expect(client.request({ action: 'export-roster' })).rejects.toThrow('团期导出正在处理中，请稍后重试')
    expect(requests()).toHaveLength(1)
    expect(requests()[0]).toMatchObject({ action: 'save-departure', departureID: 'd1', replyTo: WINDOW })
    answer({ action: 'save-departure', error: '团期已被删除' })
    await expect(first).rejects.toThrow('团期已被删除')
    expect(client.busy).toBe(false)

    const second = client.request({ action: 'account' })
    await flush()
    // answers for another window or from a window that is not main are not taken
    answer({ action: 'account', replyTo: OTHER, departure: record('d1') })
    answer({ action: 'account', departure: record('d1') }, OTHER)
    expect(client.busy).toBe(true)
    answer({ action: 'account', departure: record('d1', { accountingStatus: 'accounted' }) })
    await expect(second).resolves.toMatchObject({ departure: { accountingStatus: 'accounted' } })
    expect(notes).toEqual(['团期已报账'])
  })

  test('done while main could not read the departure again: resolved with the warning, the shown record kept', async () => {
    const { client, shown, answer, notes } = windowWith()
    const pending = client.request({ action: 'save-tourist', tourist: { name: '张' } as never, isNew: true })
    await flush()
    answer({ action: 'save-tourist', refreshFailed: '游客信息已保存，团期刷新失败：团期服务暂不可用' })
    await expect(pending).resolves.toMatchObject({ refreshFailed: '游客信息已保存，团期刷新失败：团期服务暂不可用' })
    expect(shown).toEqual([])
    expect(notes).toEqual(['warning: 游客信息已保存，团期刷新失败：团期服务暂不可用'])
    expect(client.busy).toBe(false)
  })

  test('a forwarded result settles only a pending request of its action, else it only replaces the record', async () => {
    const { client, shown, answer } = windowWith()
    const ledger = client.request({ action: 'load-finance' })
    await flush()
    answer({ action: 'save-tourist', departure: record('d1', { productName: '新' }) }, SMALL)
    expect(shown.map((d) => d.productName)).toEqual(['新'])
    expect(client.busy).toBe(true)
    answer({ action: 'load-finance', finance: { summary: {}, incomeRows: [], costRows: [] } })
    await expect(ledger).resolves.toMatchObject({ finance: { incomeRows: [] } })

    const tourist = client.request({ action: 'save-tourist', tourist: { name: '张' } as never, isNew: true })
    await flush()
    answer({ action: 'save-tourist', departure: record('d1', { productName: '又新' }) }, SMALL)
    await expect(tourist).resolves.toMatchObject({ departure: { productName: '又新' } })
  })

  test.each<[string, Record<string, unknown>, string]>([
    ['without a departure', { finance: undefined, departure: undefined, error: '' }, '团期操作失败'],
    ['with an error', { error: '当前账号暂无编辑团期权限' }, '当前账号暂无编辑团期权限'],
  ])('an answer %s fails the request', async (_name, extra, message) => {
    const { client, answer } = windowWith()
    const pending = client.request({ action: 'remove-tourist', resourceID: 't1' })
    await flush()
    answer({ action: 'remove-tourist', ...extra })
    await expect(pending).rejects.toThrow(message)
  })

  test('closing fails the pending request; no label or no host fails at once', async () => {
    const { client } = windowWith()
    const pending = client.request({ action: 'list-reserved-orders', page: 1, perPage: 10 })
    await flush()
    client.close()
    await expect(pending).rejects.toThrow(TEXT_WINDOW_CLOSED)

    const unlabelled = createDepartureMutationClient({ label: '', departureID: () => 'd1', onDeparture: () => undefined, onSuccess: () => undefined })
    await expect(unlabelled.request({ action: 'load-finance' })).rejects.toThrow(busyText('load-finance'))
    uninstallHost()
    const offline = createDepartureMutationClient({ label: WINDOW, departureID: () => 'd1', onDeparture: () => undefined, onSuccess: () => undefined })
    await expect(offline.request({ action: 'load-finance' })).rejects.toThrow('无法刷新团期经营账，请检查桌面端连接后重试')
    expect(offline.busy).toBe(false)
  })

  test('a product list without the product page ends at 15 s, a create at 60 s; a browser answers at once', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    const list = requestProductDeparture({ action: 'list-departures', productID: 'p1', page: 1, perPage: 10 })
    const create = requestProductDeparture({ action: 'create-departure', productID: 'p1', departure: record('new-1') })
    await vi.advanceTimersByTimeAsync(14900)
    let listDone = false
    void list.then(() => (listDone = true))
    await vi.advanceTimersByTimeAsync(0)
    expect(listDone).toBe(false)
    await vi.advanceTimersByTimeAsync(200)
    await expect(list).resolves.toMatchObject({ success: false, message: TEXT_TIMEOUT })
    await vi.advanceTimersByTimeAsync(44000)
    let createDone = false
    void create.then(() => (createDone = true))
    await vi.advanceTimersByTimeAsync(0)
    expect(createDone).toBe(false)
    await vi.advanceTimersByTimeAsync(1000)
    await expect(create).resolves.toMatchObject({ success: false, message: TEXT_TIMEOUT })
    uninstallHost()
    await expect(requestProductDeparture({ action: 'list-departures', productID: 'p1' })).resolves.toMatchObject({ success: false, message: TEXT_UNAVAILABLE })
  })
})

describe.skipIf(!standInAvailable)("the departure page's answers against the stand-in", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let stop: () => void = () => undefined

  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    freshStores()
    await signInAs('planner')
    host = new FakeHost()
    host.install('main')
    const session = useSessionStore()
    const store = useDepartureStore()
    stop = answerDepartureMutations({ store, can: (code) => hasPermission(session.user, code) })
    await flush()
  })
  afterEach(() => stop())

  async function ask(payload: Record<string, unknown>, source = WINDOW) {
    host.sent.length = 0
    host.deliver(departureMutationTopic.requestEvent, { replyTo: source, ...payload }, source)
    const sent = await host.next(departureMutationTopic.resultEvent)
    return { to: sent.to, payload: sent.payload as Record<string, unknown> }
  }

  async function withPendingPaidOrders(): Promise<DepartureRecord> {
    const store = useDepartureStore()
    const page = await store.listPage({ per_page: 50 })
    for (const item of page.items) {
      const full = await store.loadDetail(item.id)
      if (full.capacityOrders.filter(isCapacitySelectable).length > 0) return full
    }
    throw new Error('no departure with orders to confirm')
  }

  test('capacity: the seats of the confirmed orders, not their number; reserved orders paged at the sizes asked', async () => {
    const departure = await withPendingPaidOrders()
    const chosen = departure.capacityOrders.filter(isCapacitySelectable)
    const seats = chosen.reduce((sum, o) => sum + o.touristCount, 0)
    // orders of several seats, so seats and orders differ
    expect(seats).toBeGreaterThan(chosen.length)
    const { to, payload } = await ask({ action: 'confirm-capacity', departureID: departure.id, orderIDs: chosen.map((o) => o.id), remark: '已核对' })
    expect(to).toBe(WINDOW)
    expect(payload).toMatchObject({ action: 'confirm-capacity', departureID: departure.id, replyTo: WINDOW, confirmedSeats: seats })
    expect((payload.departure as DepartureRecord).capacityOrders.filter(isCapacitySelectable)).toEqual([])

    await standIn.clearRequests()
    const listed = await ask({ action: 'list-reserved-orders', departureID: departure.id, page: 0, perPage: 3 })
    expect(listed.payload.reservedOrders).toMatchObject({ currentPage: 1, perPage: 3 })
    const query = (await standIn.requests()).find((r) => r.path === '/api/orders')!.query
    expect(query).toMatchObject({ departure_id: departure.id, page: '1', per_page: '3' })
  })

  test('the roster: a tourist from a small window, a removal, an export as base64; missing fields answered with their texts', async () => {
    const departure = await withPendingPaidOrders()
    const saved = await ask({ action: 'save-tourist', departureID: departure.id, tourist: { name: '窗口游客', phone: '13900002222', gender: '女', touristType: '儿童' }, isNew: true }, SMALL)
    expect(saved.to).toBe(SMALL)
    const added = (saved.payload.departure as DepartureRecord).tourists.find((t) => t.name === '窗口游客')!
    expect(added).toMatchObject({ phone: '13900002222', touristType: '儿童' })
    const removed = await ask({ action: 'remove-tourist', departureID: departure.id, resourceID: added.id })
    expect((removed.payload.departure as DepartureRecord).tourists.some((t) => t.id === added.id)).toBe(false)

    const file = await ask({ action: 'export-roster', departureID: departure.id })
    const exported = file.payload.rosterExport as { contentType: string; base64: string }
    expect(exported.base64.length).toBeGreaterThan(0)
    expect(atob(exported.base64).length).toBeGreaterThan(0)

    for (const [request, error] of [
      [{ action: 'save-departure' }, '团期保存参数不完整'],
      [{ action: 'save-tourist' }, '游客保存参数不完整'],
      [{ action: 'remove-tourist' }, '未找到游客记录'],
    ] as const) {
      const { payload } = await ask({ ...request, departureID: departure.id })
      expect(payload).toEqual({ action: request.action, departureID: departure.id, replyTo: WINDOW, error })
    }
  })

  test('a write that went through while the departure could not be read again is answered as done, once', async () => {
    const departure = await withPendingPaidOrders()
    const chosen = departure.capacityOrders.filter(isCapacitySelectable).slice(0, 1)
    const detail = `/api/tour-departures/${departure.id}*`
    const cases: [Record<string, unknown>, string, string][] = [
      [{ action: 'save-tourist', tourist: { name: '刷新失败游客', phone: '13900003333', gender: '女', touristType: '成人' }, isNew: true }, 'POST', '游客信息已保存'],
      [{ action: 'confirm-capacity', orderIDs: chosen.map((o) => o.id), remark: '' }, 'POST', '已确认 0 个名额'],
      [{ action: 'account' }, 'PUT', '团期已报账'],
    ]
    for (const [request, method, done] of cases) {
      await standIn.clearRequests()
      await standIn.rule({ method: 'GET', path: detail, fail: { status: 500, body: { message: '团期服务暂不可用' } } })
      const { payload } = await ask({ ...request, departureID: departure.id })
      await standIn.clearRules()
      expect(payload.error, String(request.action)).toBeUndefined()
      expect(payload.refreshFailed, String(request.action)).toMatch(new RegExp(`^${done.replace(/ \d+ /, ' \\d+ ')}，团期刷新失败：团期服务暂不可用$`))
      const writes = (await standIn.requests()).filter((r) => r.method === method && r.path.startsWith(`/api/tour-departures/${departure.id}`))
      expect(writes, String(request.action)).toHaveLength(1)
      await expectConsole('error', / 500 /, { optional: true })
    }
  })

  test('rights are checked again in the page: no write goes out without them; a forged sender gets nothing', async () => {
    const departure = await withPendingPaidOrders()
    const session = useSessionStore()
    session.user = { ...session.user, is_root: false, permission_codes: ['tour_departure.view'] }
    await standIn.clearRequests()
    for (const [request, error] of [
      [{ action: 'save-departure', departure: { ...departure } }, '当前账号暂无编辑团期权限'],
      [{ action: 'save-departure', departure: { ...departure, id: 'new-1' } }, '当前账号暂无创建团期权限'],
      [{ action: 'account' }, '当前账号暂无编辑团期权限'],
      [{ action: 'export-roster' }, '当前账号暂无导出团期权限'],
      [{ action: 'list-reserved-orders' }, '当前账号暂无查看团期容量权限'],
      [{ action: 'confirm-capacity', orderIDs: ['x'] }, '当前账号暂无确认团期容量权限'],
      [{ action: 'reject-capacity', orderIDs: ['x'] }, '当前账号暂无确认团期容量权限'],
    ] as const) {
      const { payload } = await ask({ ...request, departureID: departure.id })
      expect(payload.error).toBe(error)
    }
    expect((await standIn.requests()).filter((r) => r.method !== 'GET')).toEqual([])

    // a request naming another window than its sender's gets no answer: the genuine one after it is answered alone
    host.sent.length = 0
    host.deliver(departureMutationTopic.requestEvent, { action: 'load-finance', departureID: departure.id, replyTo: WINDOW }, OTHER)
    await ask({ action: 'load-finance', departureID: departure.id })
    expect(host.sent.filter((s) => s.event === departureMutationTopic.resultEvent)).toHaveLength(1)
  })

  test('product departures: sizes clamped to 5..50, creates only for their own product', async () => {
    const session = useSessionStore()
    const store = useDepartureStore()
    const can = (code: string) => hasPermission(session.user, code)
    const first = (await store.listPage({ per_page: 1 })).items[0]!
    for (const [asked, served] of [
      [100, 50],
      [2, 5],
      [undefined, 10],
    ] as const) {
      await standIn.clearRequests()
      const answer = await productDepartureAnswer({ action: 'list-departures', productID: first.productId, requestId: 'r', sourceWindowLabel: WINDOW, perPage: asked }, { store, can })
      expect(answer).toMatchObject({ success: true, message: '团期列表已加载' })
      expect(((answer.departures ?? []) as DepartureRecord[]).every((d) => d.productId === first.productId)).toBe(true)
      const query = (await standIn.requests()).find((r) => r.path === '/api/tour-departures')!.query
      expect(query).toMatchObject({ product_id: first.productId, page: '1', per_page: String(served) })
    }
    await standIn.clearRequests()
    const refused = await productDepartureAnswer(
      { action: 'create-departure', productID: first.productId, requestId: 'r', sourceWindowLabel: WINDOW, departure: { ...first, id: 'new-1', productId: 'another' } },
      { store, can },
    )
    expect(refused).toEqual({ action: 'create-departure', success: false, message: '团期所属线路不一致，无法保存' })
    session.user = { ...session.user, is_root: false, permission_codes: [] }
    const unseen = await productDepartureAnswer({ action: 'list-departures', productID: first.productId, requestId: 'r', sourceWindowLabel: WINDOW }, { store, can })
    expect(unseen).toMatchObject({ success: false, message: '当前账号暂无查看团期权限' })
    expect((await standIn.requests()).filter((r) => r.method !== 'GET')).toEqual([])
  })
})
