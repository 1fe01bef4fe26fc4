// The two size profiles of the main window.
import { hostBridge, type HostBridge } from '../../core/desktop/bridge'
import { centerWindow, setWindowMinSize, setWindowResizable, setWindowSize } from '../../core/desktop/windows'

export type WindowProfileName = 'login' | 'main'

export interface WindowProfile {
  width: number
  height: number
  minWidth: number
  minHeight: number
  resizable: boolean
}

export const WINDOW_PROFILES: Readonly<Record<WindowProfileName, WindowProfile>> = Object.freeze({
  login: { width: 1160, height: 638, minWidth: 1160, minHeight: 638, resizable: false },
  main: { width: 1368, height: 824, minWidth: 1180, minHeight: 720, resizable: true },
})

// The profile this window's bridge last sized the window to (or is sizing it
// to): sign-in applies `main` before it leaves the login view and the shell
// applies it again as it mounts; the second time costs no bridge calls.
interface SizedWindow {
  bridge: HostBridge
  name: WindowProfileName
  done: Promise<boolean>
  /** Settles once the page has the size (or the sequence ended); centring may still be on its way. */
  reached: Promise<void>
}
let sized: SizedWindow | null = null

/**
 * Marks the root element with the profile and, in the desktop, sizes the
 * current window: resizable, minimum size, size (waiting until the page has
 * it), centre, in that order. A failing step ends the sequence; the caller is
 * never failed. A window that
 * has this profile already (or is getting it) is not sized again. With
 * `until: 'size'` it returns once the page has the size, without waiting for
 * the window to be centred.
 */
export async function applyWindowProfile(name: WindowProfileName, until: 'centred' | 'size' = 'centred'): Promise<void> {
  const profile = WINDOW_PROFILES[name]
  if (!profile) return
  const bridge = hostBridge()
  if (typeof document !== 'undefined') {
    const root = document.documentElement
    root.setAttribute('data-window-profile', name)
    root.classList.toggle('is-desktop-main', name === 'main')
    root.classList.toggle('is-desktop-login', name === 'login')
    if (bridge) root.classList.add('is-desktop-shell')
  }
  if (!bridge) return
  while (sized && sized.bridge === bridge && sized.name === name) {
    const previous = sized
    if (until === 'size') return previous.reached
    if ((await previous.done) && sized === previous) return
    // it failed, or another profile came in between: look again
  }
  let reached!: () => void
  const current: SizedWindow = { bridge, name, done: Promise.resolve(false), reached: new Promise((resolve) => (reached = resolve)) }
  current.done = sizeWindow(name, profile, reached).then((ok) => {
    reached()
    // a failed sequence is tried again next time
    if (!ok && sized === current) sized = null
    return ok
  })
  sized = current
  await (until === 'size' ? current.reached : current.done)
}

/** How long the page waits to be laid out at the size it asked for: a busy machine can take over a second. */
export const SIZE_LANDS_MS = 2500

/**
 * Resolves once the page has the size (the host answers when it asked the
 * window system, and the web view passes the size on later, later still when
 * the page is busy), or at once when the screen's work area cannot hold it
 * (the window system decides then), or after SIZE_LANDS_MS.
 */
function sizeReachesPage(width: number, height: number): Promise<void> {
  const reached = () => window.innerWidth === width && window.innerHeight === height
  if (reached() || width > window.screen.availWidth || height > window.screen.availHeight) return Promise.resolve()
  return new Promise((resolve) => {
    const done = () => {
      window.removeEventListener('resize', check)
      clearTimeout(timer)
      resolve()
    }
    const check = () => {
      if (reached()) done()
    }
    const timer = setTimeout(done, SIZE_LANDS_MS)
    window.addEventListener('resize', check)
  })
}

/** A timing mark where the browser keeps them (the benchmark reads them). */
function mark(name: string): void {
  try {
    performance.mark(name)
  } catch {
    // no timing marks here
  }
}

async function sizeWindow(name: WindowProfileName, profile: WindowProfile, reached: () => void): Promise<boolean> {
  try {
    mark(`window-profile:${name}:begin`)
    await setWindowResizable(profile.resizable)
    await setWindowMinSize(profile.minWidth, profile.minHeight)
    await setWindowSize(profile.width, profile.height)
    mark(`window-profile:${name}:asked`)
    await sizeReachesPage(profile.width, profile.height)
    reached()
    await centerWindow()
    mark(`window-profile:${name}:done`)
    return true
  } catch (error) {
    console.error('同步桌面窗口尺寸失败', error)
    return false
  }
}
