// Page and window views by component name. A subsystem adds a view by
// creating `web/<subsystem>/views/<ComponentName>.vue`; the route that names
// it picks it up. Until then the route shows the not-yet-open view.
import { defineComponent, h, type Component } from 'vue'
import { lazyDesktopPage, type ComponentLoader } from '../../engine/lazyDesktopPage'

// a subsystem may also keep views in its own sub-folders (web/shell/workbench/views/)
const discovered = import.meta.glob<Component>(['../../*/views/*.vue', '../../*/*/views/*.vue'], { import: 'default' })

const loaders = new Map<string, ComponentLoader>()
for (const [file, loader] of Object.entries(discovered)) {
  const name = file.slice(file.lastIndexOf('/') + 1, -'.vue'.length)
  // core's own views are fallbacks; a subsystem's view of the same name wins
  if (file.startsWith('../../core/') && loaders.has(name)) continue
  loaders.set(name, loader)
}

export function hasView(name: string): boolean {
  return loaders.has(name)
}

const cache = new Map<string, Component>()

/** The lazily loaded view of that name, or `fallback` (by default the not-yet-open view) when there is none yet. */
export function pageComponent(name: string, fallback = 'NotOpenView'): Component {
  const key = hasView(name) ? name : fallback
  let component = cache.get(key)
  if (!component) {
    const loader = loaders.get(key) ?? loaders.get('NotOpenView')!
    component = lazyDesktopPage(loader)
    cache.set(key, component)
  }
  return component
}

const routeCache = new Map<string, Component>()

/**
 * The same view for a route record. The router takes an async component only
 * as a loader function, so the record holds a plain component that draws the
 * lazily loaded one (with its placeholder and failure state) and passes the
 * route's properties on.
 */
export function routeComponent(name: string, fallback = 'NotOpenView'): Component {
  const key = hasView(name) ? name : fallback
  let component = routeCache.get(key)
  if (!component) {
    const page = pageComponent(key)
    component = defineComponent({
      name: `${key}Route`,
      inheritAttrs: false,
      setup: (_props, { attrs, slots }) => () => h(page, attrs, slots),
    })
    routeCache.set(key, component)
  }
  return component
}

/** Starts loading a view's code before its route needs it; a failure shows when the route draws the view. */
export function preloadView(name: string): void {
  const loader = loaders.get(name)
  if (loader) void loader().catch(() => undefined)
}
