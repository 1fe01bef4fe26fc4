import { defineAsyncComponent, h, type Component } from 'vue'
import AsyncPageState from './AsyncPageState.vue'

export const LAZY_PAGE_DELAY_MS = 150
export const LAZY_PAGE_TIMEOUT_MS = 30000

export type ComponentLoader = () => Promise<Component | { default: Component }>

/** A page or large dialog whose code loads when first needed, with a placeholder and a failure state. */
export function lazyDesktopPage(loader: ComponentLoader): Component {
  return defineAsyncComponent({
    loader,
    delay: LAZY_PAGE_DELAY_MS,
    timeout: LAZY_PAGE_TIMEOUT_MS,
    loadingComponent: AsyncPageState,
    errorComponent: { name: 'AsyncPageError', props: ['error'], setup: (props: { error?: unknown }) => () => h(AsyncPageState, { error: props.error ?? true }) },
  })
}
