// The notification bell reads the unread count on mount, every refresh
// period and on focus, and stops when it goes.
import { mount } from '@vue/test-utils'
import { afterEach, expect, test, vi } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import { useMessageStore } from '../../messages/store'
import { UNREAD_REFRESH_MS } from '../../shell/bell'
import NotificationBell from '../../shell/components/NotificationBell.vue'
import { freshStores } from '../helpers/signIn'

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

test('the unread count is read on mount, every refresh period and on focus, never after unmount', async () => {
  vi.useFakeTimers()
  freshStores()
  const refresh = vi.spyOn(useMessageStore(), 'refreshUnreadCount').mockResolvedValue(3)
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
  const wrapper = mount(NotificationBell, { global: { plugins: [router] } })
  expect(refresh).toHaveBeenCalledTimes(1)
  await vi.advanceTimersByTimeAsync(UNREAD_REFRESH_MS - 1)
  expect(refresh).toHaveBeenCalledTimes(1)
  await vi.advanceTimersByTimeAsync(1)
  expect(refresh).toHaveBeenCalledTimes(2)
  window.dispatchEvent(new Event('focus'))
  expect(refresh).toHaveBeenCalledTimes(3)
  wrapper.unmount()
  await vi.advanceTimersByTimeAsync(UNREAD_REFRESH_MS * 2)
  window.dispatchEvent(new Event('focus'))
  expect(refresh).toHaveBeenCalledTimes(3)
})

test('a failed read is logged and the next period reads again', async () => {
  vi.useFakeTimers()
  freshStores()
  const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
  const refresh = vi.spyOn(useMessageStore(), 'refreshUnreadCount').mockRejectedValueOnce(new Error('offline')).mockResolvedValue(0)
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
  const wrapper = mount(NotificationBell, { global: { plugins: [router] } })
  await vi.advanceTimersByTimeAsync(UNREAD_REFRESH_MS)
  expect(error).toHaveBeenCalledWith('刷新未读消息数量失败', expect.any(Error))
  expect(refresh).toHaveBeenCalledTimes(2)
  wrapper.unmount()
})
