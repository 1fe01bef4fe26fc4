import { setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { clearAuthToken, configureApiClient, setAuthToken } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { emptySessionUser } from '../../core/session/types'
import { createStoreContainer } from '../../core/stores/container'
import { catalogLookupTopic, lookupCatalog, planCatalogRequest, startCatalogResponder, type CatalogQuery } from '../../shell/catalog'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'

// the action form's pickers ask from an action window
const WINDOW = 'dialog-action-1700000000000-7'
const DEPARTMENT = '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f'

beforeEach(() => {
  setActivePinia(createStoreContainer())
  configureApiClient({ baseUrl: 'http://service.test/api' })
})
afterEach(() => {
  uninstallHost()
  clearAuthToken()
  vi.unstubAllGlobals()
  vi.useRealTimers()
})

describe('query normalising', () => {
  test.each<[string, CatalogQuery, unknown]>([
    ['a keyword of 300 characters is sent as its first 200', { kind: 'products', keyword: '线'.repeat(300) }, { keyword: '线'.repeat(200), page: 1, per_page: 20 }],
    ['page 0', { kind: 'products', page: 0 }, { keyword: '', page: 1, per_page: 20 }],
    ['page -3', { kind: 'coupons', page: -3 }, { keyword: '', page: 1, per_page: 20 }],
    ['page "abc"', { kind: 'gifts', page: 'abc' }, { keyword: '', page: 1, per_page: 20 }],
    ['page 2.7', { kind: 'gifts', page: 2.7 }, { keyword: '', page: 2, per_page: 20 }],
    ['employees: active and department', { kind: 'employees', status: 'active', departmentId: DEPARTMENT }, { keyword: '', page: 1, per_page: 20, status: 'active', department_id: DEPARTMENT }],
    ['employees: status inactive sends no status', { kind: 'employees', status: 'inactive' }, { keyword: '', page: 1, per_page: 20 }],
  ])('%s', (_name, query, expected) => {
    expect(planCatalogRequest(query).query).toEqual(expected)
  })

  test('paths per kind, one record by its id', () => {
    expect(planCatalogRequest({ kind: 'coupons' }).path).toBe('coupon-batches')
    expect(planCatalogRequest({ kind: 'gifts', id: 'g-12' })).toEqual({ path: 'coupon-gifts/g-12', single: true })
    expect(planCatalogRequest({ kind: 'employees', id: DEPARTMENT }).path).toBe(`employees/${DEPARTMENT}`)
  })

  test.each<[string, CatalogQuery, string]>([
    ['an unknown kind', { kind: 'orders' }, '查询类型无效'],
    ['a department id of 35 characters', { kind: 'employees', departmentId: DEPARTMENT.slice(1) }, '部门ID格式错误'],
    ['an id that would leave its path', { kind: 'products', id: '../users/current' }, '目录项ID格式错误'],
    ['an id with a query', { kind: 'products', id: 'a?x=1' }, '目录项ID格式错误'],
  ])('%s fails before any request', (_name, query, message) => {
    expect(() => planCatalogRequest(query)).toThrow(message)
  })
})

describe('direct look-up', () => {
  test('sends the page request and gives rows and total', async () => {
    const fetch = vi.fn(async () => new Response(JSON.stringify({ code: 0, message: 'ok', data: { data: [{ id: 1 }], total: 41 } }), { headers: { 'content-type': 'application/json' } }))
    vi.stubGlobal('fetch', fetch)
    await expect(lookupCatalog({ kind: 'products', keyword: '云南', page: 3 })).resolves.toEqual({ data: [{ id: 1 }], total: 41 })
    expect(String((fetch.mock.calls[0] as unknown[])[0])).toBe('http://service.test/api/products?keyword=%E4%BA%91%E5%8D%97&page=3&per_page=20')
  })
})

describe('main-window responder', () => {
  function signIn(codes: string[]) {
    const session = useSessionStore()
    session.user = { ...emptySessionUser(), user_id: 'u1', role_code: 'staff', permission_codes: codes }
    session.authenticated = true
    setAuthToken('token-1')
    return session
  }
  async function ask(host: FakeHost, query: Record<string, unknown>) {
    host.deliver(catalogLookupTopic.requestEvent, { requestID: 'q1', replyTo: WINDOW, query }, WINDOW)
    for (let i = 0; i < 6; i += 1) await flush()
    return host.sent.filter((s) => s.event === catalogLookupTopic.resultEvent).map((s) => s.payload)
  }
  const okFetch = () =>
    vi.fn(async () => new Response(JSON.stringify({ code: 0, message: 'ok', data: { data: [{ gift_id: 'g' }], total: 1 } }), { headers: { 'content-type': 'application/json' } }))

  test('answers with the page for a permitted kind', async () => {
    vi.stubGlobal('fetch', okFetch())
    signIn(['gift.view'])
    const host = new FakeHost()
    host.install('main')
    startCatalogResponder()
    await flush()
    expect(await ask(host, { kind: 'gifts' })).toEqual([{ requestID: 'q1', page: { data: [{ gift_id: 'g' }], total: 1 } }])
  })

  test.each([
    ['a staff user without gift.view', ['product.view'], { kind: 'gifts' }, '当前账号无权查询目录项'],
    ['an unknown kind', ['gift.view'], { kind: 'orders' }, '查询类型无效'],
    ['a bad department id', ['employee.view'], { kind: 'employees', departmentId: 'x' }, '部门ID格式错误'],
  ])('refuses %s', async (_name, codes, query, error) => {
    const fetch = okFetch()
    vi.stubGlobal('fetch', fetch)
    signIn(codes)
    const host = new FakeHost()
    host.install('main')
    startCatalogResponder()
    await flush()
    expect(await ask(host, query)).toEqual([{ requestID: 'q1', error }])
    expect(fetch).not.toHaveBeenCalled()
  })

  test('refuses without a token, and when the session changed during the request', async () => {
    signIn(['product.view'])
    clearAuthToken()
    const host = new FakeHost()
    host.install('main')
    startCatalogResponder()
    await flush()
    expect(await ask(host, { kind: 'products' })).toEqual([{ requestID: 'q1', error: '当前账号无权查询目录项' }])

    host.sent.length = 0
    setAuthToken('token-1')
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        setAuthToken('token-2')
        return new Response(JSON.stringify({ code: 0, message: 'ok', data: { data: [], total: 0 } }), { headers: { 'content-type': 'application/json' } })
      }),
    )
    expect(await ask(host, { kind: 'products' })).toEqual([{ requestID: 'q1', error: '登录状态已变更，请重新查询' }])
  })
})

describe('look-up from a secondary window', () => {
  function windowHost(answer: ((requestID: string) => unknown) | null) {
    const host = new FakeHost()
    host.install(WINDOW)
    if (answer) {
      host.bridge('main').listen(catalogLookupTopic.requestEvent, ({ payload }) => {
        host.deliver(catalogLookupTopic.resultEvent, answer((payload as { requestID: string }).requestID), 'main')
      })
    }
    return host
  }

  test.each([
    ['a page', (id: string) => ({ requestID: id, page: { data: [{ a: 1 }], total: 1 } }), { data: [{ a: 1 }], total: 1 }],
    ['an error text', (id: string) => ({ requestID: id, error: '权限不足，无法执行此操作' }), new Error('权限不足，无法执行此操作')],
    ['neither', (id: string) => ({ requestID: id, page: { rows: [] } }), new Error('目录项查询响应无效')],
  ])('answered with %s', async (_name, answer, expected) => {
    windowHost(answer)
    const outcome = lookupCatalog({ kind: 'products' })
    if (expected instanceof Error) await expect(outcome).rejects.toThrow(expected.message)
    else await expect(outcome).resolves.toEqual(expected)
  })

  test('sends to main with its own label and fails after 15 s without an answer', async () => {
    vi.useFakeTimers()
    const host = windowHost(null)
    const outcome = lookupCatalog({ kind: 'employees', keyword: '王' }).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(15000)
    expect(await outcome).toBe('目录项查询超时，请重试')
    expect(host.sent[0]).toMatchObject({ to: 'main', payload: { replyTo: WINDOW, query: { kind: 'employees', keyword: '王' } } })
  })
})
