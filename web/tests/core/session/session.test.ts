import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { setActivePinia } from 'pinia'
import { createApp } from 'vue'
import { requestSessionProfile, startSessionProfileResponder, PROFILE_REQUEST_EVENT, PROFILE_RESULT_EVENT } from '../../../core/session/profile'
import { mapServerUser, REMEMBERED_LOGIN_KEY, useSessionStore } from '../../../core/session/store'
import { emptySessionUser } from '../../../core/session/types'
import { createStoreContainer } from '../../../core/stores/container'
import { destroyDialogWindows } from '../../../core/session/dialogWindows'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'

beforeEach(() => {
  localStorage.clear()
  const pinia = createStoreContainer()
  createApp({}).use(pinia)
  setActivePinia(pinia)
})

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('mapping a server user', () => {
  test.each([
    [{ username: 'zhang', role: 'finance' }, { name: 'zhang', role: '财务', role_code: 'finance' }],
    [{ real_name: '张三', employee_name: '张', username: 'z', role: 'x_lead', role_name: '线路主管' }, { name: '张三', role: '线路主管' }],
    [{ employee_name: '李四', role: 'x_lead' }, { name: '李四', role: '自定义角色' }],
    [{ role: 'staff', role_data: { permissions: ['a.view'], menus: ['/goods/products'] } }, { permission_codes: ['a.view'], menu_codes: ['/goods/products'] }],
    [{ permissions: ['b.view'], role_data: { permissions: ['a.view'] } }, { permission_codes: ['b.view'], menu_codes: [] }],
    [{ is_root: 1, avatar: '/a.png', phone: '138' }, { is_root: true, avatar: '/a.png', phone: '138', store: '当前门店' }],
  ])('%j', (record, expected) => {
    expect(mapServerUser(record as never)).toMatchObject(expected)
  })
})

describe('remembered login, browser mode', () => {
  test('first start: box ticked, fields empty', async () => {
    const session = useSessionStore()
    await session.restoreRememberedCredentials()
    expect([session.remembered, session.rememberedAccount, session.rememberedPassword]).toEqual([true, '', ''])
  })

  test.each([
    ['version 1 is rewritten as version 2', JSON.stringify({ v: 1, username: ' admin ' }), 'admin', JSON.stringify({ v: 2, username: 'admin' })],
    ['version 2 stays', JSON.stringify({ v: 2, username: 'admin' }), 'admin', JSON.stringify({ v: 2, username: 'admin' })],
    ['unknown version is removed', JSON.stringify({ v: 3, username: 'admin' }), '', null],
    ['blank name is removed', JSON.stringify({ v: 2, username: '  ' }), '', null],
    ['broken JSON is removed', '{oops', '', null],
  ])('%s', async (_name, stored, account, after) => {
    localStorage.setItem(REMEMBERED_LOGIN_KEY, stored)
    const session = useSessionStore()
    await session.restoreRememberedCredentials()
    expect(session.rememberedAccount).toBe(account)
    expect(session.rememberedPassword).toBe('')
    expect(localStorage.getItem(REMEMBERED_LOGIN_KEY)).toBe(after)
  })

  test('unticking empties the fields and forgets the name', async () => {
    localStorage.setItem(REMEMBERED_LOGIN_KEY, JSON.stringify({ v: 2, username: 'admin' }))
    const session = useSessionStore()
    await session.restoreRememberedCredentials()
    await session.setRemembered(false)
    expect([session.remembered, session.rememberedAccount]).toEqual([false, ''])
    expect(localStorage.getItem(REMEMBERED_LOGIN_KEY)).toBeNull()
  })
})

describe('remembered login, desktop', () => {
  test('the host fills both fields; a failing read unticks the box', async () => {
    const host = new FakeHost().on('load_remembered_login_credentials', () => ({ username: 'admin', password: 'pw' }))
    host.install('main')
    const session = useSessionStore()
    await session.restoreRememberedCredentials()
    expect([session.remembered, session.rememberedAccount, session.rememberedPassword]).toEqual([true, 'admin', 'pw'])
    host.on('load_remembered_login_credentials', () => {
      throw '无法读取登录信息：拒绝访问'
    })
    await session.restoreRememberedCredentials()
    expect([session.remembered, session.rememberedAccount, session.rememberedPassword]).toEqual([false, '', ''])
  })

  test('unticking clears through the host and ignores its failure', async () => {
    const host = new FakeHost().on('clear_remembered_login_credentials', () => {
      throw '无法删除登录信息：'
    })
    host.install('main')
    const session = useSessionStore()
    await expect(session.setRemembered(false)).resolves.toBeUndefined()
    expect(host.calls.map((c) => c.cmd)).toEqual(['clear_remembered_login_credentials'])
  })
})

describe('secondary windows', () => {
  test('destroyDialogWindows destroys only dialog-* windows, shares a running call and reports the first failure', async () => {
    const host = new FakeHost()
      .on('plugin:window|get_all_windows', () => ['main', 'dialog-a-1-2', 'dialog-b-3-4', 'other'])
      .on('plugin:window|destroy', (args) => {
        if (args?.label === 'dialog-b-3-4') throw '窗口已关闭'
        return null
      })
    host.install('main')
    const first = destroyDialogWindows()
    expect(destroyDialogWindows()).toBe(first)
    await expect(first).rejects.toThrow('窗口已关闭')
    expect(host.calls.filter((c) => c.cmd === 'plugin:window|destroy').map((c) => c.args)).toEqual([
      { label: 'dialog-a-1-2' },
      { label: 'dialog-b-3-4' },
    ])
  })

  test('outside main nothing is destroyed', async () => {
    const host = new FakeHost()
    host.install('dialog-a-1-2')
    await destroyDialogWindows()
    expect(host.calls).toEqual([])
  })
})

describe('session profile hand-over', () => {
  const profile = { ...emptySessionUser(), user_id: 'u1', name: '张三', permission_codes: ['a.view'], menu_codes: [] }

  test('main answers only well-formed requests from the window they name', async () => {
    const host = new FakeHost()
    host.install('main')
    const stop = startSessionProfileResponder(() => profile)
    await flush()
    const requests: Array<[unknown, string]> = [
      [{ requestID: 'r1', replyTo: 'dialog-order-create-1734000000000-17' }, 'dialog-order-create-1734000000000-17'],
      [{ requestID: 'r2', replyTo: 'main' }, 'main'],
      [{ requestID: 'r3', replyTo: 'dialog-order-create' }, 'dialog-order-create'],
      [{ requestID: 'r4', replyTo: 'dialog-Order-1-2' }, 'dialog-Order-1-2'],
      [{ requestID: 5, replyTo: 'dialog-a-1-2' }, 'dialog-a-1-2'],
      [{ requestID: 'r6', replyTo: 'dialog-a-1-2' }, 'dialog-b-1-2'],
      ['junk', 'dialog-a-1-2'],
    ]
    for (const [payload, source] of requests) host.deliver(PROFILE_REQUEST_EVENT, payload, source)
    await flush()
    expect(host.sent.map((s) => [s.to, (s.payload as { requestID: string }).requestID])).toEqual([
      ['dialog-order-create-1734000000000-17', 'r1'],
    ])
    const answered = host.sent[0]!.payload as { profile: typeof profile }
    expect(answered.profile).toEqual(profile)
    expect(answered.profile.permission_codes).not.toBe(profile.permission_codes)
    stop()
    await flush()
    expect(host.listenerCount(PROFILE_REQUEST_EVENT)).toBe(0)
  })

  test('a secondary window takes the first matching answer from main and stops listening', async () => {
    const host = new FakeHost()
    host.install('dialog-confirmation-1-2')
    const pending = requestSessionProfile()
    await flush()
    const request = host.sent.find((s) => s.event === PROFILE_REQUEST_EVENT)!
    expect(request.to).toBe('main')
    const { requestID, replyTo } = request.payload as { requestID: string; replyTo: string }
    expect(replyTo).toBe('dialog-confirmation-1-2')
    host.deliver(PROFILE_RESULT_EVENT, { requestID: 'other', profile: { name: '别人' } }, 'main')
    host.deliver(PROFILE_RESULT_EVENT, { requestID, profile: { name: '冒充' } }, 'dialog-evil-1-2')
    host.deliver(PROFILE_RESULT_EVENT, { requestID, profile }, 'main')
    await expect(pending).resolves.toEqual(profile)
    expect(host.listenerCount(PROFILE_RESULT_EVENT)).toBe(0)
  })

  test('no answer within 15 s fails with the time-out text', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install('dialog-confirmation-1-2')
    const pending = requestSessionProfile()
    const outcome = pending.catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(15000)
    await expect(outcome).resolves.toBe('获取主窗口会话资料超时')
    expect(host.listenerCount(PROFILE_RESULT_EVENT)).toBe(0)
  })

  test('restoreSession in a secondary window copies the profile and never counts as signed in', async () => {
    const host = new FakeHost()
      .on('plugin:window|get_all_windows', () => [])
    host.install('dialog-confirmation-1-2')
    const session = useSessionStore()
    const restored = session.restoreSession()
    await flush()
    const request = host.sent.find((s) => s.event === PROFILE_REQUEST_EVENT)!
    host.deliver(PROFILE_RESULT_EVENT, { requestID: (request.payload as { requestID: string }).requestID, profile: { user_id: 'u1', name: '张三' } }, 'main')
    await expect(restored).resolves.toBe(false)
    expect(session.authenticated).toBe(false)
    expect(session.user).toMatchObject({ user_id: 'u1', name: '张三', permission_codes: [], menu_codes: [] })
  })
})
