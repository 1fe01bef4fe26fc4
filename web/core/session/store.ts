// The `session` store: the signed-in user, sign-in and sign-out, the
// remembered login and the browser-mode stored session.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { clearAuthSession, clearAuthToken, getAuthToken, loadAuthSession, saveAuthSession, setAuthToken } from '../api/client'
import { sessionApi, type ServerUserRecord } from '../api/session'
import { currentWindowLabel, isDesktopRuntime } from '../desktop/bridge'
import {
  clearRememberedLoginCredentials,
  loadRememberedLoginCredentials,
  saveRememberedLoginCredentials,
} from '../desktop/commands'
import { roleLabel } from '../permissions'
import { resetAllStores, resetAllStoresWhenIdle } from '../stores/container'
import { destroyDialogWindows } from './dialogWindows'
import { requestSessionProfile } from './profile'
import { emptySessionUser, type SessionUser } from './types'

export const REMEMBERED_LOGIN_KEY = 'qvd.desktop.remembered-login.v1'

function textList(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.filter((x): x is string => typeof x === 'string') : undefined
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value)
}

function firstNonEmpty(...values: unknown[]): string {
  for (const value of values) {
    const t = text(value)
    if (t) return t
  }
  return ''
}

/** What the login view does while a sign-in runs; a failing callback never fails the sign-in. */
export interface LoginProgress {
  /** The sign-in request is on its way. */
  onRequestSent?: () => void
  /** The user is known and signed in; the remembered login is saved after this. */
  onSignedIn?: () => void
}

function notify(callback: (() => void) | undefined): void {
  try {
    callback?.()
  } catch (error) {
    console.error('登录过程回调失败', error)
  }
}

/** A server user record as the session profile. */
export function mapServerUser(record: ServerUserRecord): SessionUser {
  const roleCode = text(record.role)
  return {
    user_id: text(record.user_id),
    name: firstNonEmpty(record.real_name, record.employee_name, record.username),
    role: roleLabel(roleCode, firstNonEmpty(record.role_name, '')),
    role_code: roleCode,
    role_id: text(record.role_id),
    is_root: Boolean(record.is_root),
    store: '当前门店',
    phone: text(record.phone),
    avatar: text(record.avatar),
    permission_codes: textList(record.permissions) ?? textList(record.role_data?.permissions) ?? [],
    menu_codes: textList(record.menus) ?? textList(record.role_data?.menus) ?? [],
  }
}

/** A stored or handed-over profile, with missing texts empty and missing lists empty. */
export function normalizeProfile(value: Record<string, unknown>): SessionUser {
  return {
    user_id: text(value.user_id),
    name: text(value.name),
    role: text(value.role),
    role_code: text(value.role_code),
    role_id: text(value.role_id),
    is_root: Boolean(value.is_root),
    store: text(value.store),
    phone: text(value.phone),
    avatar: text(value.avatar),
    permission_codes: textList(value.permission_codes) ?? [],
    menu_codes: textList(value.menu_codes) ?? [],
  }
}

function browserStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage
  } catch {
    return null
  }
}

function readBrowserRememberedName(): string {
  const storage = browserStorage()
  if (!storage) return ''
  const raw = storage.getItem(REMEMBERED_LOGIN_KEY)
  if (raw === null) return ''
  try {
    const value = JSON.parse(raw) as { v?: unknown; username?: unknown }
    const username = typeof value?.username === 'string' ? value.username.trim() : ''
    if (!username || (value.v !== 1 && value.v !== 2)) throw new Error('bad')
    storage.setItem(REMEMBERED_LOGIN_KEY, JSON.stringify({ v: 2, username }))
    return username
  } catch {
    try {
      storage.removeItem(REMEMBERED_LOGIN_KEY)
    } catch {
      // ignored
    }
    return ''
  }
}

async function loadRemembered(): Promise<{ username: string; password: string }> {
  if (isDesktopRuntime()) {
    const credentials = await loadRememberedLoginCredentials()
    return credentials ?? { username: '', password: '' }
  }
  return { username: readBrowserRememberedName(), password: '' }
}

async function saveRemembered(username: string, password: string): Promise<void> {
  if (isDesktopRuntime()) {
    await saveRememberedLoginCredentials({ username, password })
    return
  }
  if (!username.trim()) throw new Error('无法保存空的登录信息')
  const storage = browserStorage()
  try {
    if (!storage) throw new Error('no storage')
    // the password is never stored in a browser
    storage.setItem(REMEMBERED_LOGIN_KEY, JSON.stringify({ v: 2, username }))
  } catch {
    throw new Error('当前浏览器无法保存登录信息')
  }
}

async function clearRemembered(): Promise<void> {
  if (isDesktopRuntime()) {
    await clearRememberedLoginCredentials()
    return
  }
  browserStorage()?.removeItem(REMEMBERED_LOGIN_KEY)
}

export const useSessionStore = defineStore('session', () => {
  const remembered = ref(true)
  const rememberedAccount = ref('')
  const rememberedPassword = ref('')
  const authenticated = ref(false)
  const user = ref<SessionUser>(emptySessionUser())

  function clearSession(): void {
    clearAuthToken()
    clearAuthSession()
    resetAllStores()
    void destroyDialogWindows().catch(() => undefined)
    authenticated.value = false
    user.value = emptySessionUser()
  }

  function persistAuthSession(): void {
    const token = getAuthToken()
    if (!token || !authenticated.value || !user.value.user_id) {
      clearAuthSession()
      return
    }
    saveAuthSession(token, { ...user.value })
  }

  async function restoreRememberedCredentials(): Promise<void> {
    try {
      const credentials = await loadRemembered()
      remembered.value = true
      rememberedAccount.value = credentials.username
      rememberedPassword.value = credentials.password
    } catch {
      remembered.value = false
      rememberedAccount.value = ''
      rememberedPassword.value = ''
    }
  }

  async function setRemembered(value: boolean): Promise<void> {
    remembered.value = value
    if (!value) {
      rememberedAccount.value = ''
      rememberedPassword.value = ''
      try {
        await clearRemembered()
      } catch {
        // forgetting is best effort
      }
    }
  }

  async function login(username: string, password: string, progress: LoginProgress = {}): Promise<void> {
    clearSession()
    await destroyDialogWindows()
    await resetAllStoresWhenIdle()
    const request = sessionApi.login(username, password)
    notify(progress.onRequestSent)
    const answer = await request
    if (!answer || typeof answer !== 'object' || !answer.token || !answer.user) {
      throw new Error('登录响应缺少会话信息')
    }
    setAuthToken(String(answer.token))
    try {
      const record = await sessionApi.currentUser()
      user.value = mapServerUser(record ?? {})
      authenticated.value = true
      persistAuthSession()
    } catch (error) {
      clearSession()
      throw error
    }
    notify(progress.onSignedIn)
    if (remembered.value) {
      try {
        await saveRemembered(username, password)
        rememberedAccount.value = username
        rememberedPassword.value = password
      } catch {
        rememberedAccount.value = ''
        rememberedPassword.value = ''
      }
    } else {
      try {
        await clearRemembered()
      } catch {
        // ignored
      }
      rememberedAccount.value = ''
      rememberedPassword.value = ''
    }
  }

  async function restoreSession(): Promise<boolean> {
    if (isDesktopRuntime() && currentWindowLabel().startsWith('dialog-')) {
      clearSession()
      const profile = await requestSessionProfile()
      if (profile) user.value = normalizeProfile(profile as unknown as Record<string, unknown>)
      return false
    }
    if (authenticated.value && getAuthToken()) return true
    const stored = loadAuthSession()
    if (!stored) {
      clearSession()
      return false
    }
    setAuthToken(stored.token)
    if (stored.user && text(stored.user.user_id)) {
      user.value = normalizeProfile(stored.user)
      authenticated.value = true
    }
    try {
      const record = await sessionApi.currentUser()
      user.value = mapServerUser(record ?? {})
      authenticated.value = true
      persistAuthSession()
      return true
    } catch {
      clearSession()
      return false
    }
  }

  async function logout(): Promise<void> {
    try {
      await sessionApi.logout()
    } catch {
      // signing out never fails for the user
    } finally {
      clearSession()
    }
  }

  function updateCurrentUser(record: ServerUserRecord): void {
    user.value = mapServerUser(record)
    authenticated.value = true
    persistAuthSession()
  }

  function refreshRoleAuthorization(
    roleId: string,
    roleCode: string,
    roleName: string,
    permissionCodes: readonly string[],
    menuCodes: readonly string[],
  ): boolean {
    if (!user.value.role_id || user.value.role_id !== roleId) return false
    user.value = {
      ...user.value,
      role_code: roleCode,
      role: roleLabel(roleCode, roleName),
      permission_codes: [...permissionCodes],
      menu_codes: [...menuCodes],
    }
    persistAuthSession()
    return true
  }

  return {
    remembered,
    rememberedAccount,
    rememberedPassword,
    authenticated,
    user,
    restoreRememberedCredentials,
    setRemembered,
    login,
    restoreSession,
    persistAuthSession,
    logout,
    updateCurrentUser,
    clearSession,
    refreshRoleAuthorization,
  }
})
