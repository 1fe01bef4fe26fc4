// Account settings: what the shell's account menu calls. The main-window
// handler of the settings window is registered in shellHandlers.ts.
import { createApp, h, ref, type App } from 'vue'
import { getActivePinia } from 'pinia'
import type { SessionUser } from '../../core/session/types'
import { useSessionStore } from '../../core/session/store'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../core/ui/WebModeDrawer'
import { openWindowOrDialog } from '../windows/openDialogWindow'
import AccountSettingsDialog from './AccountSettingsDialog.vue'

export const ACCOUNT_SETTINGS_WINDOW = { kind: 'account-settings', title: '账号设置', width: 680, height: 590, minWidth: 560, minHeight: 500 } as const

let dialogApp: App | null = null

/** The in-page dialog (one at a time), discarded when closed; false when it cannot be shown. */
export function showAccountSettingsDialog(): boolean {
  if (dialogApp) return true
  const pinia = getActivePinia()
  if (!pinia || typeof document === 'undefined') return false
  const host = document.createElement('div')
  host.className = 'account-settings-dialog-host'
  document.body.appendChild(host)
  const open = ref(true)
  const app = createApp({
    render: () =>
      h(AccountSettingsDialog, {
        modelValue: open.value,
        'onUpdate:modelValue': (value: boolean) => (open.value = value),
        onClosed: () => {
          app.unmount()
          host.remove()
          dialogApp = null
        },
      }),
  })
  app.use(pinia)
  app.component('ElDialog', WebModeDialog)
  app.component('ElDrawer', WebModeDrawer)
  dialogApp = app
  app.mount(host)
  return true
}

/**
 * Opens account settings for the signed-in user (default: the session's):
 * in their own window in the desktop, else (browser mode, or the window
 * could not be opened) in the in-page dialog. Resolves to true once one of
 * them is shown; false only when neither could be.
 */
export async function openAccountSettings(user?: SessionUser): Promise<boolean> {
  const shown = user ?? useSessionStore().user
  let inPage = false
  const opened = await openWindowOrDialog(
    { ...ACCOUNT_SETTINGS_WINDOW, payload: { user: { phone: shown.phone, name: shown.name, role: shown.role, avatar: shown.avatar } } },
    () => (inPage = showAccountSettingsDialog()),
  )
  return opened || inPage
}
