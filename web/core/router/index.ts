// The route table and the router of every window, made from the page table.
import { createRouter, createWebHashHistory, type RouteRecordRaw, type Router, type RouterHistory } from 'vue-router'
import { framePathOf, movedPages, pagePropsOf, shellPages, windowKinds, type MovedPageDefinition, type PageDefinition } from '../pages'
import { routeComponent } from '../pages/views'
import { NO_ACCESS_PATH } from './access'
import { appGuard, NO_ACCESS_ROUTE } from './guard'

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

/** Drawn by the shell, which picks the page by the frame path. */
function shellRoute(page: PageDefinition): RouteRecordRaw {
  const framePath = framePathOf(page.path)
  return {
    path: page.path,
    name: page.key,
    component: routeComponent('ShellView'),
    props: false,
    meta: { title: page.title, framePath, pageView: page.view, pageProps: pagePropsOf(page) },
  }
}

function frameRoute(page: PageDefinition): RouteRecordRaw {
  return {
    path: framePathOf(page.path),
    name: `frame-${page.key}`,
    component: routeComponent(page.view),
    props: pagePropsOf(page),
    meta: { title: page.title },
  }
}

function movedRoute(moved: MovedPageDefinition): RouteRecordRaw {
  return { path: moved.path, name: `${moved.key}-legacy`, redirect: moved.movedTo }
}

function movedFrameRoute(moved: MovedPageDefinition): RouteRecordRaw {
  return { path: framePathOf(moved.path), name: `frame-${moved.key}-legacy`, redirect: framePathOf(moved.movedTo) }
}

export function buildRoutes(): RouteRecordRaw[] {
  return [
    { path: '/', name: 'login', component: routeComponent('LoginView'), meta: { title: '登录' } },
    ...shellPages.map(shellRoute),
    ...movedPages.map(movedRoute),
    ...shellPages.map(frameRoute),
    ...movedPages.map(movedFrameRoute),
    ...windowKinds.map(
      (kind): RouteRecordRaw => ({
        path: `/desktop-dialog/${kind.kind}`,
        name: `desktop-dialog-${kind.kind}`,
        component: routeComponent(kind.view),
        props: kind.props ? { ...kind.props } : {},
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
