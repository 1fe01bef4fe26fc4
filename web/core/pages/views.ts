// Page and window views by component name. A subsystem adds a view by
// creating `web/<subsystem>/views/<ComponentName>.vue` (or one folder deeper,
// `web/shell/workbench/views/`); the row of the page table that names it picks
// it up. Until then the row shows the not-yet-open view. A name is one view:
// two files of the same name are refused when the table is loaded.
import { defineComponent, h, type Component } from 'vue'
import { lazyDesktopPage, type ComponentLoader } from './lazyDesktopPage'

/** Views by component name; throws on a name that two files give. */
export function viewsByName(files: Readonly<Record<string, ComponentLoader>>): Map<string, ComponentLoader> {
  const loaders = new Map<string, ComponentLoader>()
  const fileOf = new Map<string, string>()
  for (const [file, loader] of Object.entries(files)) {
    const name = file.slice(file.lastIndexOf('/') + 1, -'.vue'.length)
    const other = fileOf.get(name)
    if (other !== undefined) throw new Error(`view ${name} defined twice: ${other} and ${file}`)
    fileOf.set(name, file)
    loaders.set(name, loader)
  }
  return loaders
}

const loaders = viewsByName(import.meta.glob<Component>(['../../*/views/*.vue', '../../*/*/views/*.vue'], { import: 'default' }))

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
