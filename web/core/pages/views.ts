// Page and window views by component name. A subsystem adds a view by
// creating `web/<subsystem>/views/<ComponentName>.vue` (or one folder deeper,
// `web/shell/workbench/views/`); `app/wiring.ts` hands every such file to this
// registry, and the row of the page table that names the view picks it up.
// Until then the row shows the not-yet-open view. A name is one view: a name
// that two files give is refused.
import { defineComponent, h, type Component } from 'vue'
import { lazyDesktopPage, type ComponentLoader } from './lazyDesktopPage'

const loaders = new Map<string, ComponentLoader>()
const fileOf = new Map<string, string>()

/** Adds views by file path (the file name is the view name); throws on a name another file gives. */
export function provideViews(files: Readonly<Record<string, ComponentLoader>>): void {
  for (const [file, loader] of Object.entries(files)) {
    const name = file.slice(file.lastIndexOf('/') + 1, -'.vue'.length)
    const other = fileOf.get(name)
    if (other === file) continue
    if (other !== undefined) throw new Error(`view ${name} defined twice: ${other} and ${file}`)
    fileOf.set(name, file)
    loaders.set(name, loader)
  }
}

// the core's own fallbacks
provideViews({
  '../views/NotOpenView.vue': () => import('../views/NotOpenView.vue'),
  '../views/NoAccessView.vue': () => import('../views/NoAccessView.vue'),
})

export function hasView(name: string): boolean {
  return loaders.has(name)
}

const cache = new Map<string, Component>()

/** The lazily loaded view of that name, or `fallback` (by default the not-yet-open view) when there is none yet. */
export function pageComponent(name: string, fallback = 'NotOpenView'): Component {
  const key = hasView(name) ? name : hasView(fallback) ? fallback : 'NotOpenView'
  let component = cache.get(key)
  if (!component) {
    component = lazyDesktopPage(loaders.get(key)!)
    cache.set(key, component)
  }
  return component
}

const routeCache = new Map<string, Component>()

/**
 * The same view for a route record. The router takes an async component only
 * as a loader function, so the record holds a plain component that draws the
 * lazily loaded one (with its placeholder and failure state) and passes the
 * route's properties on. The view is looked up when drawn, so views provided
 * after the routes were made are found.
 */
export function routeComponent(name: string, fallback = 'NotOpenView'): Component {
  const id = `${name}|${fallback}`
  let component = routeCache.get(id)
  if (!component) {
    component = defineComponent({
      name: `${name}Route`,
      inheritAttrs: false,
      setup: (_props, { attrs, slots }) => () => h(pageComponent(name, fallback), attrs, slots),
    })
    routeCache.set(id, component)
  }
  return component
}

/** Starts loading a view's code before its route needs it; a failure shows when the route draws the view. */
export function preloadView(name: string): void {
  const loader = loaders.get(name)
  if (loader) void loader().catch(() => undefined)
}
