import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { setActivePinia } from 'pinia'
import { createApp } from 'vue'
import { createMemoryHistory, type Router } from 'vue-router'
import { clearAuthToken, configureApiClient, setAuthToken } from '../../../core/api/client'
import { buildRoutes, createAppRouter, documentTitle } from '../../../core/router'
import { resetGuardState, setOrdersPreload } from '../../../core/router/guard'
import { useSessionStore } from '../../../core/session/store'
import { emptySessionUser, type SessionUser } from '../../../core/session/types'
import { createStoreContainer } from '../../../core/stores/container'

describe('route table', () => {
  const routes = buildRoutes()
  const byName = new Map(routes.filter((r) => r.name).map((r) => [r.name as string, r]))

  test('login first, 43 shell routes with frame twins, 40 window kinds, no catch-all', () => {
    expect(routes[0]).toMatchObject({ path: '/', name: 'login', meta: { title: '登录' } })
    const shell = routes.filter((r) => r.meta?.framePath)
    expect(shell).toHaveLength(43)
    for (const r of shell) {
      const twin = routes.find((x) => x.path === r.meta!.framePath)
      expect(twin, r.path).toBeDefined()
      expect(twin!.name).toBe(`frame-${String(r.name)}`)
      expect(twin!.meta?.title).toBe(r.meta!.title)
      expect(twin!.meta?.framePath).toBeUndefined()
    }
    expect(routes.filter((r) => String(r.name ?? '').startsWith('desktop-dialog-'))).toHaveLength(40)
    expect(routes.some((r) => r.path.includes('*') || r.path.includes(':'))).toBe(false)
    const names = routes.map((r) => r.name).filter(Boolean)
    expect(new Set(names).size).toBe(names.length)
  })

  test('frame twins pass the page key; premium customers get premiumOnly; workbenches their type', () => {
    expect(byName.get('frame-orders')!.props).toEqual({ pageKey: 'orders' })
    expect(byName.get('frame-premium-customers')!.props).toEqual({ premiumOnly: true })
    expect(byName.get('frame-workbench-store')!.props).toEqual({ type: 'store' })
    expect(byName.get('frame-customers')!.props).toEqual({})
    expect(byName.get('desktop-dialog-finance-create')!.props).toEqual({ mode: 'create' })
    expect(byName.get('orders')!.meta).toMatchObject({ title: '旅游订单', framePath: '/frame/orders', pageView: 'ModulePageView' })
  })

  test('tour-resources only redirects', () => {
    expect(byName.has('tour-resources')).toBe(false)
    expect(byName.get('tour-resources-legacy')).toMatchObject({ path: '/tour/resources', redirect: '/ground-agents' })
    expect(byName.get('frame-tour-resources-legacy')).toMatchObject({ redirect: '/frame/ground-agents' })
  })

  test('document titles', () => {
    expect(documentTitle('订单')).toBe('青禾智能管理系统 · 订单')
    expect(documentTitle(undefined)).toBe('青禾智能管理系统 · 桌面端')
  })
})

function user(partial: Partial<SessionUser>): SessionUser {
  return { ...emptySessionUser(), user_id: 'u1', name: '测试', store: '当前门店', permission_codes: [], menu_codes: [], ...partial }
}

describe('guard', () => {
  let router: Router

  beforeEach(async () => {
    localStorage.clear()
    resetGuardState()
    const pinia = createStoreContainer()
    const app = createApp({})
    app.use(pinia)
    setActivePinia(pinia)
    router = createAppRouter(createMemoryHistory())
    app.use(router)
    await router.push('/')
    await router.isReady()
  })

  afterEach(() => {
    vi.restoreAllMocks()
  })

  function signIn(partial: Partial<SessionUser>): void {
    const session = useSessionStore()
    session.user = user(partial)
    session.authenticated = true
  }

  async function land(path: string): Promise<string> {
    await router.push(path)
    return router.currentRoute.value.fullPath
  }

  test('signed out: shell and frame routes go to the login view; window routes open', async () => {
    expect(await land('/orders')).toBe('/')
    expect(await land('/frame/workbench')).toBe('/')
    expect(await land('/desktop-dialog/confirmation?payload=abc')).toBe('/desktop-dialog/confirmation?payload=abc')
    expect(document.title).toBe('青禾智能管理系统 · 确认操作')
  })

  test.each([
    ['store manager on the frame store workbench', { role_code: 'store_manager', permission_codes: ['store.statistics.view'] }, '/frame/workbench/store', '/frame/workbench/store'],
    ['finance user on the store workbench', { role_code: 'finance', permission_codes: ['dashboard.view'] }, '/frame/workbench/store', '/workbench/finance'],
    ['admin on the employee workbench', { is_root: true }, '/workbench', '/workbench/admin'],
    ['admin on a goods page without its menu code', { role_code: 'admin' }, '/goods/products', '/workbench/admin'],
    ['goods.view without the menu code', { role_code: 'staff', permission_codes: ['dashboard.view', 'goods.view'] }, '/frame/goods/products', '/workbench'],
    ['goods.view with the menu code', { role_code: 'staff', permission_codes: ['goods.view'], menu_codes: ['/goods/products'] }, '/goods/products', '/goods/products'],
    ['coupons with one of three codes', { role_code: 'staff', permission_codes: ['gift.view'] }, '/customer-coupons', '/customer-coupons'],
    ['a signed-in user at the login view', { role_code: 'finance', permission_codes: ['dashboard.view'] }, '/?again=1', '/workbench/finance'],
    ['legacy resources address', { is_root: true }, '/tour/resources', '/ground-agents'],
    ['customer balance address', { is_root: true }, '/customer-balance', '/customers'],
    ['missing code', { role_code: 'staff', permission_codes: ['dashboard.view'] }, '/enterprise/logs', '/workbench'],
  ])('%s', async (_name, partial, path, expected) => {
    signIn(partial)
    expect(await land(path)).toBe(expected)
  })

  test.each([
    ['own workbench closed: the first menu entry they may open', { role_code: 'staff', permission_codes: ['customer.view', 'order.view'] }, '/enterprise/logs', '/customers'],
    ['own workbench closed, from the login view', { role_code: 'staff', permission_codes: ['order.view'] }, '/?again=1', '/orders'],
    ['own workbench closed, at the workbench itself', { role_code: 'staff', permission_codes: ['message.view'] }, '/frame/workbench', '/messages'],
    ['own workbench closed, at the no-access view', { role_code: 'staff', permission_codes: ['customer.view'] }, '/no-access', '/customers'],
    ['a goods page without its menu code is no landing', { role_code: 'staff', permission_codes: ['goods.view', 'approval.view'] }, '/?again=1', '/office/approvals'],
    ['a store manager whose only code opens a workbench path: no page at all', { role_code: 'store_manager', permission_codes: ['dashboard.view'] }, '/frame/workbench/store', '/no-access'],
    ['no codes and no role: no page at all', { role_code: 'staff', permission_codes: [] }, '/customers', '/no-access'],
  ])('%s', async (_name, partial, path, expected) => {
    signIn(partial)
    expect(await land(path)).toBe(expected)
  })

  test('a user with a page of their own stays on it; without one the no-access view stays', async () => {
    signIn({ role_code: 'staff', permission_codes: ['customer.view'] })
    expect(await land('/customers')).toBe('/customers')
    signIn({ role_code: 'staff', permission_codes: ['message.read'] })
    expect(await land('/no-access')).toBe('/no-access')
    expect(await land('/customers')).toBe('/no-access')
  })

  test('without own codes the role\'s codes decide, as in the menu; the roles load once per sign-in', async () => {
    const asked: string[] = []
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) => {
        asked.push(new URL(url).pathname)
        const data = { data: [{ role_id: 'r-9', code: 'reception', name: '前台接待', permissions: ['dashboard.view', 'customer.view'] }], total: 1 }
        return new Response(JSON.stringify({ code: 0, message: 'ok', data }), { headers: { 'content-type': 'application/json' } })
      }),
    )
    configureApiClient({ baseUrl: 'http://service.test/api' })
    setAuthToken('token-1')
    try {
      signIn({ role_code: 'reception', role_id: 'r-9', permission_codes: [] })
      expect(await land('/?again=1')).toBe('/workbench')
      expect(await land('/customers')).toBe('/customers')
      expect(await land('/enterprise/logs')).toBe('/workbench')
      expect(asked).toEqual(['/api/roles'])
      // a role the list does not hold gives no codes
      signIn({ role_code: 'reception', role_id: 'r-unknown', permission_codes: [] })
      expect(await land('/customers')).toBe('/no-access')
    } finally {
      clearAuthToken()
      vi.unstubAllGlobals()
    }
  })

  test('the orders preload hook runs for the order routes; its failure is logged and the route opens', async () => {
    signIn({ is_root: true })
    const preload = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(undefined)
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    setOrdersPreload(preload)
    expect(await land('/orders')).toBe('/orders')
    expect(log).toHaveBeenCalledWith('加载客户数据失败', expect.any(Error))
    expect(await land('/frame/orders')).toBe('/frame/orders')
    await land('/customers')
    expect(preload).toHaveBeenCalledTimes(2)
  })
})
