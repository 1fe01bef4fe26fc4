// Boot of every window: store container, router, the dialog and drawer
// replacements, then mount once the first navigation (and with it the
// session restore) is done.
import { createApp, type App as VueApp } from 'vue'
import type { Router } from 'vue-router'
import App from './App.vue'
import { isDesktopRuntime } from './desktop/bridge'
import { createAppRouter } from './router'
import { createStoreContainer } from './stores/container'
import { startStickyTableColumns } from './ui/stickyColumns'
import { WebModeDialog } from './ui/WebModeDialog'
import { WebModeDrawer } from './ui/WebModeDrawer'

export const BOOT_FAILURE_TEXT = '页面加载失败，请检查网络连接后重新加载。'

export interface Booted {
  app: VueApp
  router: Router
}

function showBootFailure(): void {
  const message = document.getElementById('app-startup-message')
  const retry = document.getElementById('app-startup-retry')
  if (message) message.textContent = BOOT_FAILURE_TEXT
  if (retry) retry.hidden = false
}

export async function boot(): Promise<Booted | null> {
  try {
    const app = createApp(App)
    app.use(createStoreContainer())
    const router = createAppRouter()
    app.use(router)
    // registered in the app so that every template's <el-dialog>/<el-drawer> resolves to them
    app.component('ElDialog', WebModeDialog)
    app.component('ElDrawer', WebModeDrawer)
    document.documentElement.classList.toggle('is-desktop-runtime', isDesktopRuntime())
    await router.isReady()
    app.mount('#app')
    document.getElementById('app-startup')?.remove()
    startStickyTableColumns()
    return { app, router }
  } catch (error) {
    console.error(error)
    showBootFailure()
    return null
  }
}
