// The two size profiles of the main window.
import { isDesktopRuntime } from '../../core/desktop/bridge'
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

/**
 * Marks the root element with the profile and, in the desktop, sizes the
 * current window: resizable, minimum size, size, centre, in that order. A
 * failing step ends the sequence; the caller is never failed.
 */
export async function applyWindowProfile(name: WindowProfileName): Promise<void> {
  const profile = WINDOW_PROFILES[name]
  if (!profile) return
  const desktop = isDesktopRuntime()
  if (typeof document !== 'undefined') {
    const root = document.documentElement
    root.setAttribute('data-window-profile', name)
    root.classList.toggle('is-desktop-main', name === 'main')
    root.classList.toggle('is-desktop-login', name === 'login')
    if (desktop) root.classList.add('is-desktop-shell')
  }
  if (!desktop) return
  try {
    await setWindowResizable(profile.resizable)
    await setWindowMinSize(profile.minWidth, profile.minHeight)
    await setWindowSize(profile.width, profile.height)
    await centerWindow()
  } catch (error) {
    console.error('同步桌面窗口尺寸失败', error)
  }
}
