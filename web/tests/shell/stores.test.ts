import { setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createApp } from 'vue'
import { configureApiClient } from '../../core/api/client'
import { createStoreContainer, resetAllStores } from '../../core/stores/container'
import { normalizeEnterpriseInfo, useEnterpriseStore } from '../../enterprise/store'
import { unreadCountOf, useMessageStore } from '../../messages/store'

function answer(data: unknown, status = 200) {
  return new Response(JSON.stringify(status < 400 ? { code: 0, message: 'ok', data } : { code: status, message: '服务器错误', data: null }), {
    status,
    headers: { 'content-type': 'application/json' },
  })
}

beforeEach(() => {
  // the reset registry is a plugin, applied once the container is installed in an app
  const pinia = createStoreContainer()
  createApp({}).use(pinia)
  setActivePinia(pinia)
  configureApiClient({ baseUrl: 'http://service.test/api' })
})
afterEach(() => vi.unstubAllGlobals())

describe('message store: unread count', () => {
  test.each([
    [{ count: 3.7 }, 3],
    [{ count: -2 }, 0],
    [{}, 0],
    [{ count: '5' }, 0],
    [null, 0],
    [{ count: 150 }, 150],
  ])('%j gives %i', (value, expected) => {
    expect(unreadCountOf(value)).toBe(expected)
  })

  test('a failed refresh rejects and keeps the previous count; reset empties it', async () => {
    const store = useMessageStore()
    vi.stubGlobal('fetch', vi.fn(async () => answer({ count: 12 })))
    await store.refreshUnreadCount()
    expect(store.unreadCount).toBe(12)
    vi.stubGlobal('fetch', vi.fn(async () => answer(null, 500)))
    await expect(store.refreshUnreadCount()).rejects.toMatchObject({ status: 500 })
    expect(store.unreadCount).toBe(12)
    resetAllStores()
    expect(store.unreadCount).toBe(0)
  })

  test('setTabItems replaces one tab and keeps the others', () => {
    const store = useMessageStore()
    const row = (id: string, tab: string) => ({ id, title: id, subtitle: '', status: '未读', tone: 'warn' as const, tab, tags: [] })
    store.setTabItems('inbox', [row('m1', 'inbox')])
    store.setTabItems('logs', [row('l1', 'logs')])
    store.setTabItems('logs', [row('l2', 'logs')])
    expect(store.items.map((r) => r.id)).toEqual(['m1', 'l2'])
    expect(store.unreadItems.map((r) => r.id)).toEqual(['m1'])
  })
})

describe('enterprise store', () => {
  test('normalises the enterprise record with empty texts for what is missing', () => {
    expect(normalizeEnterpriseInfo({ id: 'e1', name: '青禾', logo: null, receipt_print_settings: [1] } as never)).toEqual({
      enterprise_id: 'e1',
      name: '青禾',
      short_name: '',
      contact_phone: '',
      contact_email: '',
      address: '',
      description: '',
      logo: '',
      receipt_print_settings: {},
    })
  })

  test('loads the roles page into role rows; a failed load keeps the list', async () => {
    const fetch = vi.fn(async () =>
      answer({
        data: [
          { role_id: 'r1', code: 'finance', name: '财务人员', permissions: ['finance.view'], menus: ['/finance/records'], is_system: true, status: 'active' },
          { role_id: 'r2', code: 'reception', name: '', permissions: null, status: 'inactive' },
        ],
        total: 2,
      }),
    )
    vi.stubGlobal('fetch', fetch)
    const store = useEnterpriseStore()
    await store.loadRoles()
    expect(String((fetch.mock.calls[0] as unknown[])[0])).toBe('http://service.test/api/roles?page=1&per_page=500')
    expect(store.rows('enterprise-roles').map((r) => [r.id, r.title, r.role_code, r.permission_codes, r.is_system, r.tone])).toEqual([
      ['r1', '财务', 'finance', ['finance.view'], 'true', 'success'],
      ['r2', '自定义角色', 'reception', [], 'false', 'info'],
    ])
    vi.stubGlobal('fetch', vi.fn(async () => answer(null, 500)))
    await expect(store.loadRoles()).rejects.toBeTruthy()
    expect(store.rows('enterprise-roles')).toHaveLength(2)
  })
})
