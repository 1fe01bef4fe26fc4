// Account settings: what the shell's account menu calls, and the permanent
// main-window handler of the settings window (registered on import).
import { createApp, type App } from 'vue'
import { getActivePinia } from 'pinia'
import { useSessionStore } from '../../core/session/store'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../core/ui/WebModeDrawer'
import { registerMainWindowHandler } from '../handlers/registry'
import { openDesktopDialogWindow } from '../windows/openDialogWindow'
import AccountSettingsDialog from './AccountSettingsDialog.vue'
import { installAccountSettingsHandler } from './handler'

registerMainWindowHandler('account-settings', installAccountSettingsHandler)

export const ACCOUNT_SETTINGS_WINDOW = { kind: 'account-settings', title: '账号设置', width: 680, height: 590, minWidth: 560, minHeight: 500 } as const

let dialogApp: App | null = null

/** The in-page dialog (one at a time), discarded when closed. */
export function showAccountSettingsDialog(): void {
  if (dialogApp) return
  const pinia = getActivePinia()
  if (!pinia) return
  const host = document.createElement('div')
  host.className = 'account-settings-dialog-host'
  document.body.appendChild(host)
  const app = createApp(AccountSettingsDialog, {
    onClosed: () => {
      app.unmount()
      host.remove()
      dialogApp = null
    },
  })
  app.use(pinia)
  app.component('ElDialog', WebModeDialog)
  app.component('ElDrawer', WebModeDrawer)
  dialogApp = app
  app.mount(host)
}

/**
 * Opens account settings for the signed-in user: in their own window in the
 * desktop, else (browser mode, or the window could not be opened) in the
 * in-page dialog. Resolves once one of them is shown.
 */
export async function openAccountSettings(): Promise<void> {
  const { user } = useSessionStore()
  const opened = await openDesktopDialogWindow({
    ...ACCOUNT_SETTINGS_WINDOW,
    payload: { user: { phone: user.phone, name: user.name, role: user.role, avatar: user.avatar } },
  })
  if (!opened) showAccountSettingsDialog()
}
