// The whole sign-in in one window against the stand-in: the login view, the
// shell and the landing workbench, as the desktop's main window and as a
// browser page.
import { flushPromises } from '@vue/test-utils'
import { describe, expect, test, vi } from 'vitest'
import { expectConsole } from '../helpers/console'
import { desktopHost, SIZING, useSignInFlow, WORKBENCH } from '../helpers/signInFlow'
import { standInAvailable } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

vi.mock('element-plus/es', async (importOriginal) => {
  const actual = await importOriginal<Record<string, unknown>>()
  return { ...actual, ElMessage: vi.fn() }
})

describe.skipIf(!standInAvailable)('sign-in to the landing workbench', { timeout: LONG_CASE_LIMIT_MS }, () => {
  const flow = useSignInFlow()

  // the store workbench's figures wait for the store list, which goes out first
  const ADMIN = { username: 'admin', path: '/workbench/admin', figures: '.admin-dashboard .dash-tile', early: WORKBENCH }
  const MANAGER = { username: 'manager', path: '/workbench/store', figures: '.figure-card', early: ['stores/current'] }

  test.each([
    ['desktop main window, admin', true, ADMIN],
    ['browser, admin', false, ADMIN],
    ['browser, store manager', false, MANAGER],
  ])('%s: the workbench asks once for each answer, and first for what it needs first, before the shell asks for the unread count', async (_name, desktop, who) => {
    const host = desktop ? desktopHost() : null
    await flow.signInToWorkbench(who.username, who.path, who.figures)
    await flushPromises()
    // the store manager may not read the finance overview: the workbench goes on without it
    if (who === MANAGER) await expectConsole('error', /^GET http:\/\/127\.0\.0\.1:\d+\/api\/statistics\/finance\/overview\?\S+ 403 /)
    const { sent } = flow
    const unread = sent.indexOf('messages/unread-count')
    for (const path of WORKBENCH) expect(sent.filter((p) => p === path), path).toHaveLength(1)
    for (const path of who.early) expect(sent.indexOf(path), path).toBeLessThan(unread)
    expect(sent.indexOf('users/current')).toBeLessThan(sent.indexOf('stores/current'))
    if (host) {
      // the login view's profile at mount, then the main profile once (the shell's is the same)
      const sizes = host.calls.filter((c) => c.cmd === 'plugin:window|set_size').map((c) => c.args)
      expect(sizes).toEqual([
        { width: 1160, height: 638 },
        { width: 1368, height: 824 },
      ])
      expect(host.calls.filter((c) => SIZING.includes(c.cmd))).toHaveLength(8)
    }
  })

  test('a user whose workbench is closed to them: nothing is asked for it', async () => {
    // `staff` has no dashboard.view and lands on their first menu entry
    const router = await flow.submitLogin('staff')
    await waitUntil('the route /messages', () => expect(router.currentRoute.value.path).toBe('/messages'))
    await flushPromises()
    for (const path of WORKBENCH) expect(flow.sent, path).not.toContain(path)
  })
})
