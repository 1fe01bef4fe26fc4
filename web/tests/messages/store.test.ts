import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { resetAllStores } from '../../core/stores/container'
import { unreadCountOf, useMessageStore } from '../../messages/store'
import { serviceAnswer, useTestStoreContainer } from '../helpers/serviceAnswer'

beforeEach(useTestStoreContainer)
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
    vi.stubGlobal('fetch', vi.fn(async () => serviceAnswer({ count: 12 })))
    await store.refreshUnreadCount()
    expect(store.unreadCount).toBe(12)
    vi.stubGlobal('fetch', vi.fn(async () => serviceAnswer(null, 500)))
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
