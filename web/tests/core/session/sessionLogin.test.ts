// Sign-in, restore and sign-out of the session store against the stand-in.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { defineStore, setActivePinia } from 'pinia'
import { createApp } from 'vue'
import { AUTH_SESSION_KEY, clearAuthToken, configureApiClient, getAuthToken } from '../../../core/api/client'
import { REMEMBERED_LOGIN_KEY, useSessionStore } from '../../../core/session/store'
import { createStoreContainer } from '../../../core/stores/container'
import { expectConsole, notOkAnswer } from '../../helpers/console'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../../helpers/standIn'

const useScratch = defineStore('scratch', { state: () => ({ rows: [] as string[] }) })

describe.skipIf(!standInAvailable)('session store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    localStorage.clear()
    clearAuthToken()
    await standIn.reset()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
  })
  afterEach(async () => {
    uninstallHost()
    await standIn.clearRules()
  })

  test('browser sign-in: profile mapped, other stores reset, session and user name stored, password never', async () => {
    const scratch = useScratch()
    scratch.rows.push('old session data')
    const session = useSessionStore()
    await session.login('admin', DEMO_PASSWORD)
    expect(session.authenticated).toBe(true)
    expect(session.user).toMatchObject({ store: '当前门店', is_root: true, role: '管理员' })
    expect(session.user.user_id).not.toBe('')
    expect(scratch.rows).toEqual([])
    const stored = JSON.parse(localStorage.getItem(AUTH_SESSION_KEY)!)
    expect(stored).toMatchObject({ v: 1, token: getAuthToken(), user: { user_id: session.user.user_id } })
    expect(JSON.parse(localStorage.getItem(REMEMBERED_LOGIN_KEY)!)).toEqual({ v: 2, username: 'admin' })
    expect(JSON.stringify(localStorage)).not.toContain(DEMO_PASSWORD)
    expect([session.rememberedAccount, session.rememberedPassword]).toEqual(['admin', DEMO_PASSWORD])
  })

  test('progress: told when the request is on its way and when the user is known, before the login is remembered', async () => {
    const seen: string[] = []
    const host = new FakeHost()
      .on('plugin:window|get_all_windows', () => ['main'])
      .on('save_remembered_login_credentials', () => {
        seen.push('remembered')
        return null
      })
    host.install('main')
    await standIn.rule({ path: '/api/users/login', delayHeadersMs: 300, times: 1 })
    await standIn.clearRequests()
    const session = useSessionStore()
    await session.login('admin', DEMO_PASSWORD, {
      onRequestSent: () => seen.push(`sent ${session.authenticated}`),
      onSignedIn: () => {
        seen.push(`signed in ${session.user.role}`)
        throw new Error('a failing callback')
      },
    })
    expect(seen).toEqual(['sent false', 'signed in 管理员', 'remembered'])
    expect(session.authenticated).toBe(true)
    await expectConsole('error', /^登录过程回调失败 Error: a failing callback$/)
    expect((await standIn.requests()).filter((r) => r.path === '/api/users/login')).toHaveLength(1)
  })

  test('progress: a refused password never reports a signed-in user', async () => {
    const seen: string[] = []
    await expect(
      useSessionStore().login('admin', 'nope', { onRequestSent: () => seen.push('sent'), onSignedIn: () => seen.push('signed in') }),
    ).rejects.toThrow(/^用户名或密码错误/)
    expect(seen).toEqual(['sent'])
    await expectConsole('error', notOkAnswer('POST', '/api/users/login', 401))
  })

  test('a failing users/current after users/login leaves nobody signed in', async () => {
    await standIn.rule({ path: '/api/users/current', fail: { status: 500, body: { code: 500, message: '' } }, times: 1 })
    const session = useSessionStore()
    await expect(session.login('admin', DEMO_PASSWORD)).rejects.toThrow('服务器处理异常，请稍后重试；若持续出现请联系管理员')
    expect(session.authenticated).toBe(false)
    expect(getAuthToken()).toBe('')
    expect(localStorage.getItem(AUTH_SESSION_KEY)).toBeNull()
    await expectConsole('error', notOkAnswer('GET', '/api/users/current', 500))
  })

  test('a wrong password reaches the caller with its text', async () => {
    const session = useSessionStore()
    await expect(session.login('admin', 'nope')).rejects.toThrow(/^用户名或密码错误/)
    await expectConsole('error', notOkAnswer('POST', '/api/users/login', 401))
  })

  test('restore from the stored session, and a dead stored token clears it', async () => {
    const first = useSessionStore()
    await first.login('finance', DEMO_PASSWORD)
    const token = getAuthToken()
    // a new page life: fresh client state and stores
    clearAuthTokenKeepingStorage(token)
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    const session = useSessionStore()
    await expect(session.restoreSession()).resolves.toBe(true)
    expect(session.user.role).toBe('财务')
    expect(getAuthToken()).toBe(token)

    await standIn.invalidateTokens()
    clearAuthTokenKeepingStorage(token)
    const again = createStoreContainer()
    createApp({}).use(again)
    setActivePinia(again)
    await expect(useSessionStore().restoreSession()).resolves.toBe(false)
    expect(localStorage.getItem(AUTH_SESSION_KEY)).toBeNull()
    await expectConsole('error', notOkAnswer('GET', '/api/users/current', 401))
  })

  test('sign-out clears the session even when the service fails', async () => {
    const session = useSessionStore()
    await session.login('admin', DEMO_PASSWORD)
    await standIn.rule({ path: '/api/users/logout', fail: { status: 500, body: 'x', contentType: 'text/plain' }, times: 1 })
    await session.logout()
    expect(session.authenticated).toBe(false)
    expect(session.user.user_id).toBe('')
    expect(getAuthToken()).toBe('')
    expect(localStorage.getItem(AUTH_SESSION_KEY)).toBeNull()
    await expectConsole('error', notOkAnswer('POST', '/api/users/logout', 500))
  })

  test('desktop: open secondary windows are destroyed before the service is called; the token is never stored', async () => {
    const destroyed: string[] = []
    const host = new FakeHost()
      .on('plugin:window|get_all_windows', () => ['main', 'dialog-action-1-2'])
      .on('plugin:window|destroy', async (args) => {
        const seen = (await standIn.requests()).filter((r) => r.path === '/api/users/login')
        destroyed.push(`${String(args?.label)}:${seen.length}`)
        return null
      })
      .on('save_remembered_login_credentials', () => null)
    host.install('main')
    await standIn.clearRequests()
    const session = useSessionStore()
    await session.login('admin', DEMO_PASSWORD)
    expect(destroyed[0]).toBe('dialog-action-1-2:0')
    expect(localStorage.getItem(AUTH_SESSION_KEY)).toBeNull()
    expect(host.calls.find((c) => c.cmd === 'save_remembered_login_credentials')!.args).toEqual({
      username: 'admin',
      password: DEMO_PASSWORD,
    })
  })

  test('desktop: a window that cannot be destroyed fails the sign-in before the service is called', async () => {
    const host = new FakeHost()
      .on('plugin:window|get_all_windows', () => ['main', 'dialog-action-1-2'])
      .on('plugin:window|destroy', () => {
        throw '命令 plugin:window|destroy 不允许在窗口 main 中调用'
      })
    host.install('main')
    await standIn.clearRequests()
    await expect(useSessionStore().login('admin', DEMO_PASSWORD)).rejects.toThrow('不允许在窗口 main 中调用')
    expect((await standIn.requests()).some((r) => r.path === '/api/users/login')).toBe(false)
  })

  test('desktop: saving the remembered login may fail without failing the sign-in', async () => {
    new FakeHost()
      .on('plugin:window|get_all_windows', () => ['main'])
      .on('save_remembered_login_credentials', () => {
        throw '无法保存登录信息：磁盘已满'
      })
      .install('main')
    const session = useSessionStore()
    await session.login('admin', DEMO_PASSWORD)
    expect(session.authenticated).toBe(true)
    expect([session.rememberedAccount, session.rememberedPassword]).toEqual(['', ''])
  })
})

/** Forgets the in-memory token as a page reload would, keeping local storage. */
function clearAuthTokenKeepingStorage(token: string): void {
  const stored = localStorage.getItem(AUTH_SESSION_KEY)
  clearAuthToken()
  if (stored) localStorage.setItem(AUTH_SESSION_KEY, stored)
  void token
}
