// Route base costs: the money helpers, the item checks and draft body, the window's requester,
// the main window's dispatcher against the stand-in (its checks, a 403, statuses handed on) and the
// workspace's state against the stand-in: draft, preview, confirm against that preview, a 409 when
// the order set moved, re-allocation to V2 and a void refused while referenced.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { amountCents, isPositiveAmount, moneyText, normaliseAmount, previewMatches, sumAmounts } from '../../costs/baseCost/money'
import { draftBody, emptyItem, itemProblem, useBaseCostWorkspace, type WorkspaceDeps } from '../../costs/baseCost/useBaseCostWorkspace'
import { ProductBaseCostBridgeError, productBaseCostTopic, requestProductBaseCost, TEXT_BASE_COST_TIMEOUT, TEXT_BASE_COST_UNAVAILABLE, TEXT_BASE_COST_UNSENDABLE } from '../../costs/productBaseCostBridge'
import { answerBaseCost, runBaseCostAction, startProductBaseCostResponder, TEXT_BASE_COST_DENIED } from '../../costs/shellHandlers'
import { control } from '../../../local-service/testing/start.mjs'
import { expectConsole } from '../helpers/console'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { currentStandInUrl, DEMO_PASSWORD, sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

type Doc = Record<string, unknown>

describe('money', () => {
  test.each<[unknown, bigint | null, string]>([
    ['0.1', 10n, '￥0.10'],
    ['12', 1200n, '￥12.00'],
    [' 1234.5 ', 123450n, '￥1,234.50'],
    ['1.005', null, '-'],
    ['-5', null, '-'],
    ['01.5', null, '-'],
    ['1e3', null, '-'],
    ['', null, '-'],
    [12.5, 1250n, '￥12.50'],
  ])('%j', (value, cents, shown) => {
    expect([amountCents(value), moneyText(value)]).toEqual([cents, shown])
  })

  test('sums, normalising, the preview match, positives', () => {
    expect(sumAmounts(['0.1', '0.2', '100'])).toBe('100.30')
    expect(sumAmounts(['90071992547409.91', '90071992547409.91'])).toBe('180143985094819.82')
    expect([normaliseAmount('12'), normaliseAmount('0.5'), normaliseAmount('abc')]).toEqual(['12.00', '0.50', 'abc'])
    expect([previewMatches('100.3', ['0.1', '0.2', '100']), previewMatches('100.31', ['100.30']), previewMatches(null, [])]).toEqual([true, false, false])
    expect([isPositiveAmount('0'), isPositiveAmount('0.01')]).toEqual([false, true])
  })

  test.each<[string, Array<Partial<ReturnType<typeof emptyItem>>>, string]>([
    ['none', [], '请至少保留一条成本项'],
    ['a blank name', [{ category_name: ' ', amount: '1' }], '请填写第 1 条成本项名称'],
    ['a long name', [{ category_name: 'a', amount: '1' }, { category_name: 'x'.repeat(101), amount: '1' }], '第 2 条成本项名称不能超过 100 个字符'],
    ['a zero amount', [{ category_name: 'a', amount: '0' }], '第 1 条成本项金额必须为正数，且最多保留两位小数'],
    ['fine', [{ category_name: 'a', amount: '1.5' }], ''],
  ])('items: %s', (_name, items, problem) => {
    expect(itemProblem(items.map((i) => ({ ...emptyItem(), ...i })))).toBe(problem)
  })

  test('the draft body: trimmed, normalised, numbered; remark and version only when there', () => {
    const items = [{ ...emptyItem(), category_name: ' 推广 ', amount: '12', remark: ' ' }, { ...emptyItem(), category_name: '物料', amount: '0.5', remark: '海报' }]
    expect(draftBody('P', items, ' ')).toEqual({ product_id: 'P', items: [{ category_name: '推广', amount: '12.00', sort: 1 }, { category_name: '物料', amount: '0.50', remark: '海报', sort: 2 }] })
    expect(draftBody('P', items, '说明', 3)).toMatchObject({ remark: '说明', version: 3 })
  })
})

describe('the window requester', () => {
  const result = (over: Doc) => ({ action: 'get-pool', requestID: 'r', replyTo: 'w', success: true, message: '', ...over }) as never
  test.each<[string, Parameters<typeof requestProductBaseCost>[2], string | null, number]>([
    ['outside the desktop', { desktop: () => false }, TEXT_BASE_COST_UNAVAILABLE, 0],
    ['not sent', { desktop: () => true, send: async () => Promise.reject(new Error('x')) }, TEXT_BASE_COST_UNSENDABLE, 0],
    ['the main window is gone', { desktop: () => true, send: async () => result({ success: false, message: TEXT_BASE_COST_TIMEOUT }) }, TEXT_BASE_COST_TIMEOUT, 0],
    ['a stale write', { desktop: () => true, send: async () => result({ success: false, message: '已变化', status: 409 }) }, '已变化', 409],
    ['no message', { desktop: () => true, send: async () => result({ success: false, message: '' }) }, '线路基础成本操作失败', 0],
    ['success', { desktop: () => true, send: async () => result({ data: { pool_id: 'P' } }) }, null, 0],
  ])('%s', async (_name, deps, message, status) => {
    const outcome = await requestProductBaseCost('get-pool', { poolID: 'P' }, deps).then((d) => d, (e: unknown) => e)
    if (message === null) expect(outcome).toEqual({ pool_id: 'P' })
    else {
      expect(outcome).toBeInstanceOf(ProductBaseCostBridgeError)
      expect([(outcome as ProductBaseCostBridgeError).message, (outcome as ProductBaseCostBridgeError).status]).toEqual([message, status])
    }
  })
})

test('a new draft keeps one creation key across failed saves; the next new draft has another', async () => {
  const keys: unknown[] = []
  let fails = 2
  const call = async (action: string, payload: Doc) => {
    if (action !== 'create-pool') return { data: [], total: 0 }
    keys.push(payload.idempotencyKey)
    if (fails-- > 0) throw new Error('超时')
    return { pool_id: 'P', status: 'draft' }
  }
  const notices = { success: () => undefined, warning: () => undefined, error: () => undefined, info: () => undefined }
  const w = useBaseCostWorkspace({ productId: 'R', productName: '线路', useBridge: false, canManage: true, canReallocate: false, canVoid: false }, { notices, confirm: async () => true, prompt: async () => null, call })
  Object.assign(w.s.items[0]!, { category_name: '宣传', amount: '1' })
  expect([await w.save(true), await w.save(true)]).toEqual([false, false])
  w.newDraft()
  Object.assign(w.s.items[0]!, { category_name: '宣传', amount: '1' })
  fails = 0
  expect(await w.save(true)).toBe(true)
  expect(keys[0]).toMatch(/^product-base-cost:/)
  expect([keys[1], keys[2] === keys[0]]).toEqual([keys[0], false])
})

describe.runIf(standInAvailable)('against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let productId = ''
  let orders: Doc[] = []
  let said: string[] = []
  let yes = true
  const reason: string | null = '录入错误'
  const deps: WorkspaceDeps = {
    notices: { success: (t) => said.push(`ok:${t}`), warning: (t) => said.push(`warn:${t}`), error: (t) => said.push(`error:${t}`), info: (t) => said.push(`info:${t}`) },
    confirm: async () => yes,
    prompt: async () => reason,
  }
  async function adminFetch(method: string, path: string, body?: unknown) {
    const login = await fetch(`${currentStandInUrl()}/api/users/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }) })
    const token = ((await login.json()) as { data: { token: string } }).data.token
    const res = await fetch(`${currentStandInUrl()}/api/${path}`, { method, headers: { authorization: `Bearer ${token}`, ...(body ? { 'content-type': 'application/json' } : {}) }, body: body ? JSON.stringify(body) : undefined })
    return ((await res.json()) as { data: Doc }).data
  }

  beforeEach(async () => {
    await standIn.reset()
    const all = ((await adminFetch('GET', 'orders?per_page=500')).data as Doc[]).filter((o) => o.product_id && !['cancelled', 'revoked', 'refunded'].includes(String(o.status)))
    const byProduct = new Map<string, Doc[]>()
    for (const o of all) byProduct.set(String(o.product_id), [...(byProduct.get(String(o.product_id)) ?? []), o])
    ;[productId, orders] = [...byProduct.entries()].sort((a, b) => b[1].length - a[1].length)[0]!
    await signInAs('planner')
    said = []
    yes = true
  })
  afterEach(() => {
    said = []
  })

  test("a draft's creation sent again while the first is held at the service waits for it: one pool, one answer for both", async () => {
    const host = new FakeHost()
    host.install('main')
    const stop = startProductBaseCostResponder()
    await flush()
    const WIN = 'dialog-product-base-cost-1700000000000-4'
    const request = { replyTo: WIN, action: 'create-pool', payload: { draft: draftBody(productId, [{ ...emptyItem(), category_name: '重发推广费', amount: '12' }], ''), idempotencyKey: 'base-cost-held' } }
    const answerTo = (requestID: string) => {
      const since = host.mark()
      host.deliver(productBaseCostTopic.requestEvent, { ...request, requestID }, WIN)
      return host.next(productBaseCostTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID, since)
    }
    await standIn.clearRequests()
    try {
      const [a, b] = await sentAgainWhileHeld('/api/product-base-cost-pools', () => answerTo('b1'), () => answerTo('b2'))
      expect(a.payload).toMatchObject({ requestID: 'b1', success: true, data: { status: 'draft' } })
      expect(b.payload).toEqual({ ...(a.payload as Record<string, unknown>), requestID: 'b2' })
    } finally {
      stop()
      uninstallHost()
    }
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/product-base-cost-pools')).toHaveLength(1)
  })

  test('the dispatcher: missing parts named, the permission checked, the status handed on', async () => {
    await expect(runBaseCostAction('list-pools', {})).rejects.toThrow('缺少线路编号')
    await expect(runBaseCostAction('preview-allocations', { poolID: 'x' })).rejects.toThrow('缺少预览令牌')
    await expect(runBaseCostAction('update-draft', { poolID: 'x' })).rejects.toThrow('缺少基础成本草稿')
    await expect(runBaseCostAction('confirm', { poolID: 'x' })).rejects.toThrow('缺少分摊确认参数')
    await expect(runBaseCostAction('void', { poolID: 'x' })).rejects.toThrow('缺少作废参数')
    const can = (code: string) => code !== 'finance.product_base_cost.void'
    expect(await answerBaseCost({ action: 'void', payload: { poolID: 'x', void: { reason: 'r' } } }, can, () => true)).toEqual({ success: false, message: TEXT_BASE_COST_DENIED, status: 403 })
    expect(await answerBaseCost({ action: 'list-pools', payload: { productID: productId } }, can, () => false)).toMatchObject({ success: false, status: 403 })
    const listed = await answerBaseCost({ action: 'list-pools', payload: { productID: productId, query: { page: 1, per_page: 10 } } }, can, () => true)
    expect(listed).toMatchObject({ success: true, message: '', data: { total: 0 } })
    // a repeated creation with the window's key makes one pool
    const draft = draftBody(productId, [{ ...emptyItem(), category_name: '宣传', amount: '1' }], '')
    const [a, b] = [await runBaseCostAction('create-pool', { draft, idempotencyKey: 'pool:a' }), await runBaseCostAction('create-pool', { draft, idempotencyKey: 'pool:a' })] as Doc[]
    expect(b!.pool_id).toBe(a!.pool_id)
    // the planner has no re-allocation right on the server either: its 403 comes back as such
    const denied = await answerBaseCost({ action: 'reallocation-preview', payload: { poolID: '00000000-0000-4000-8000-000000000000' } }, () => true, () => true)
    expect(denied).toMatchObject({ success: false, status: 403 })
    await expectConsole('error', /403/).catch(() => undefined)
  })

  test('draft, preview, confirm; an edit drops the preview; a moved order set gives 409 and previews again; V2; a referenced pool is not voided', async () => {
    const w = useBaseCostWorkspace({ productId, productName: '线路', useBridge: false, canManage: true, canReallocate: true, canVoid: true }, deps)
    await w.open()
    expect(w.s.pool).toBeNull()
    Object.assign(w.s.items[0]!, { category_name: '线路推广费', amount: '100' })
    w.addItem()
    Object.assign(w.s.items[1]!, { category_name: '物料', amount: '0.2' })
    expect(await w.preview()).toBe(true)
    expect(w.s.preview?.eligible_order_count).toBe(orders.length)
    expect(w.ready()).toBe(true)
    w.s.items[1]!.amount = '0.3'
    w.edited()
    expect(w.s.preview).toBeNull()

    // confirming previews again first, then asks
    await w.confirm()
    expect(w.s.pool?.status).toBe('active')
    expect(said).toContain('ok:线路基础成本已确认并完成分摊')
    expect(w.s.allocationsTotal).toBe(orders.length)

    // a second draft whose preview goes out of date: 409, the preview dropped
    w.newDraft()
    Object.assign(w.s.items[0]!, { category_name: '宣传', amount: '9.99' })
    expect(await w.preview()).toBe(true)
    await adminFetch('PUT', `orders/${String(orders.at(-1)!.order_id)}`, { status: 'cancelled' })
    await w.confirm()
    await expectConsole('error', /409/).catch(() => undefined)
    expect(said.at(-1)).toMatch(/，订单集合或草稿已变化，请重新预览$/)
    expect(w.s.preview).toBeNull()

    // the first pool is stale now; the administrator re-allocates it to V2
    await signInAs('admin')
    const first = (w.s.history.find((p) => p.status !== 'draft') ?? {}) as Doc
    await w.openPool(String(first.pool_id))
    expect(w.s.pool?.status).toBe('stale')
    await w.reallocationPreview()
    expect(w.s.reallocation?.is_stale).toBe(true)
    await w.reallocate()
    expect([w.s.pool?.status, w.s.pool?.current_run_no]).toEqual(['active', 2])

    await control(currentStandInUrl()).family('product-base-cost-pools', 'reference', { product_id: productId, reason: '订单已最终结算' })
    await w.voidPool()
    expect(said.at(-1)).toBe('warn:订单已最终结算')
    expect(w.s.pool?.status).toBe('active')
  })
})

