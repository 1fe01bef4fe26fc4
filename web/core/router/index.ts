// The route table and the router of every window.
import { createRouter, createWebHashHistory, type RouteRecordRaw, type Router, type RouterHistory } from 'vue-router'
import { moduleRouteList } from '../../engine/modulePages'
import { NO_ACCESS_PATH } from '../../shell/access'
import { appGuard, NO_ACCESS_ROUTE } from './guard'
import { shellRouteDefs } from './routePermissions'
import { dialogKinds, type ShellRouteDef } from './shellRoutes'
import { hasView, routeComponent } from './views'

export const TITLE_PREFIX = '青禾智能管理系统 · '
export const DEFAULT_TITLE = '桌面端'

declare module 'vue-router' {
  interface RouteMeta {
    title?: string
    /** Shell routes: the path of the bare twin. */
    framePath?: string
    /** Shell routes: the page the shell shows, with its properties. */
    pageView?: string
    pageProps?: Record<string, unknown>
  }
}

function framePropsOf(def: ShellRouteDef): Record<string, unknown> {
  if (def.frameProps) return def.frameProps
  if (moduleRouteList.some((entry) => entry.key === def.name)) {
    return def.name === 'premium-customers' ? { premiumOnly: true } : { pageKey: def.name }
  }
  return {}
}

/** The shell draws every shell route; until it exists, the page itself is drawn. */
function shellComponent(def: ShellRouteDef) {
  return hasView('ShellView') ? routeComponent('ShellView') : routeComponent(def.view)
}

function shellRoute(def: ShellRouteDef): RouteRecordRaw {
  const pageProps = framePropsOf(def)
  return {
    path: def.path,
    name: def.name,
    component: shellComponent(def),
    props: hasView('ShellView') ? false : pageProps,
    meta: { title: def.title, framePath: `/frame${def.path}`, pageView: def.view, pageProps },
  }
}

function frameRoute(def: ShellRouteDef): RouteRecordRaw {
  return {
    path: `/frame${def.path}`,
    name: `frame-${def.name}`,
    component: routeComponent(def.view),
    props: framePropsOf(def),
    meta: { title: def.title },
  }
}

export function buildRoutes(): RouteRecordRaw[] {
  const byName = new Map(shellRouteDefs.map((def) => [def.name, def]))
  const def = (name: string) => byName.get(name)!
  const workbenches = ['workbench', 'workbench-store', 'workbench-finance', 'workbench-admin'].map(def)
  const customers = ['customers', 'customer-pool'].map(def)
  const modules = moduleRouteList.filter((entry) => entry.key !== 'tour-resources').map((entry) => def(entry.key))
  const extras = ['finance-operating-report', 'office-leave-quotas', 'payment-configurations'].map(def)

  return [
    { path: '/', name: 'login', component: routeComponent('LoginView', 'LoginFallbackView'), meta: { title: '登录' } },
    ...workbenches.map(shellRoute),
    ...customers.map(shellRoute),
    ...modules.map(shellRoute),
    { path: '/tour/resources', name: 'tour-resources-legacy', redirect: '/ground-agents' },
    ...extras.map(shellRoute),
    { path: '/customer-balance', redirect: '/customers' },
    ...workbenches.map(frameRoute),
    ...customers.map(frameRoute),
    ...modules.map(frameRoute),
    { path: '/frame/tour/resources', name: 'frame-tour-resources-legacy', redirect: '/frame/ground-agents' },
    ...extras.map(frameRoute),
    { path: '/frame/customer-balance', redirect: '/frame/customers' },
    ...dialogKinds.map(
      (kind): RouteRecordRaw => ({
        path: `/desktop-dialog/${kind.kind}`,
        name: `desktop-dialog-${kind.kind}`,
        component: routeComponent(kind.view),
        props: kind.props ?? {},
        meta: { title: kind.title },
      }),
    ),
    // Where a signed-in user lands who may open no page at all.
    { path: NO_ACCESS_PATH, name: NO_ACCESS_ROUTE, component: routeComponent('NoAccessView'), meta: { title: '无可访问页面' } },
  ]
}

export function documentTitle(title: unknown): string {
  return TITLE_PREFIX + (typeof title === 'string' && title ? title : DEFAULT_TITLE)
}

export function createAppRouter(history: RouterHistory = createWebHashHistory()): Router {
  const router = createRouter({ history, routes: buildRoutes() })
  router.beforeEach(appGuard)
  router.afterEach((to, _from, failure) => {
    if (!failure && typeof document !== 'undefined') document.title = documentTitle(to.meta.title)
  })
  return router
}

export { roleWorkbenchPath } from '../permissions'
export { setOrdersPreload } from './guard'
