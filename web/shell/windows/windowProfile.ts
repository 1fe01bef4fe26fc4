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
}
let sized: SizedWindow | null = null

/**
 * Marks the root element with the profile and, in the desktop, sizes the
 * current window: resizable, minimum size, size, centre, in that order. A
 * failing step ends the sequence; the caller is never failed. A window that
 * has this profile already (or is getting it) is not sized again.
 */
export async function applyWindowProfile(name: WindowProfileName): Promise<void> {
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
    if ((await previous.done) && sized === previous) return
    // it failed, or another profile came in between: look again
  }
  const current: SizedWindow = { bridge, name, done: Promise.resolve(false) }
  current.done = sizeWindow(profile).then((ok) => {
    // a failed sequence is tried again next time
    if (!ok && sized === current) sized = null
    return ok
  })
  sized = current
  await current.done
}

async function sizeWindow(profile: WindowProfile): Promise<boolean> {
  try {
    await setWindowResizable(profile.resizable)
    await setWindowMinSize(profile.minWidth, profile.minHeight)
    await setWindowSize(profile.width, profile.height)
    await centerWindow()
    return true
  } catch (error) {
    console.error('同步桌面窗口尺寸失败', error)
    return false
  }
}
