// "账号设置" in the account menu. The account-settings module
// (web/shell/account/index.ts) provides the opener and the in-page dialog;
// until it is there the shell opens the window itself and, when no window
// opens, a placeholder dialog.
import type { Component } from 'vue'
import type { SessionUser } from '../core/session/types'
import { openDesktopDialogWindow } from './windows/openDialogWindow'

export interface AccountSettingsModule {
  /** Opens the account-settings window; true when it opened (else the shell shows `AccountSettingsDialog`). */
  openAccountSettings: (user: SessionUser) => Promise<boolean>
  /** The in-page dialog (v-model open state). */
  AccountSettingsDialog: Component
}

const provided = import.meta.glob<AccountSettingsModule>('./account/index.ts')

export async function loadAccountSettingsModule(): Promise<AccountSettingsModule | null> {
  const loader = Object.values(provided)[0]
  if (!loader) return null
  const module = await loader()
  return typeof module?.openAccountSettings === 'function' ? module : null
}

export const ACCOUNT_SETTINGS_WINDOW = { width: 680, height: 590, minWidth: 560, minHeight: 500 } as const

/** The window as the shell opens it while the account-settings module is not there. */
export function openAccountSettingsWindow(user: SessionUser): Promise<boolean> {
  return openDesktopDialogWindow({
    kind: 'account-settings',
    title: '账号设置',
    payload: { user: { phone: user.phone, name: user.name, role: user.role, avatar: user.avatar } },
    ...ACCOUNT_SETTINGS_WINDOW,
  })
}
