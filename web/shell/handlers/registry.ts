// The main window's permanent handlers. Subsystems register an installer
// here (from a file `web/<subsystem>/shellHandlers.ts`, which the shell
// imports); AppShell installs them all while it is mounted in the desktop's
// main window and removes them on unmount.
import { currentWindowLabel, isDesktopRuntime } from '../../core/desktop/bridge'

/** Starts answering; gives the function that stops it (or nothing when there is nothing to stop). */
export type MainWindowHandlerInstaller = () => (() => void) | void

interface Entry {
  name: string
  install: MainWindowHandlerInstaller
}

const entries = new Map<string, Entry>()
/** Live mounts: installed handlers by name, so late registrations join and unregistering stops them. */
const mounts = new Set<Map<string, () => void>>()

function installInto(mount: Map<string, () => void>, entry: Entry): void {
  try {
    const stop = entry.install()
    mount.set(entry.name, typeof stop === 'function' ? stop : () => undefined)
  } catch (error) {
    console.error('注册主窗口处理程序失败', entry.name, error)
  }
}

function stopSafely(stop: (() => void) | undefined): void {
  try {
    stop?.()
  } catch {
    // removing a listener never fails the caller
  }
}

/**
 * Registers a permanent handler under a unique name (registering the same
 * name again replaces it). Gives a function that unregisters it.
 */
export function registerMainWindowHandler(name: string, install: MainWindowHandlerInstaller): () => void {
  const entry: Entry = { name, install }
  const previous = entries.get(name)
  entries.set(name, entry)
  for (const mount of mounts) {
    if (previous) stopSafely(mount.get(name))
    installInto(mount, entry)
  }
  return () => {
    if (entries.get(name) !== entry) return
    entries.delete(name)
    for (const mount of mounts) {
      stopSafely(mount.get(name))
      mount.delete(name)
    }
  }
}

export function mainWindowHandlerNames(): string[] {
  return [...entries.keys()]
}

/**
 * Installs every registered handler (desktop main window only) and gives the
 * function that removes them all; calling it twice does nothing more.
 */
export function mountMainWindowHandlers(): () => void {
  if (!isDesktopRuntime() || currentWindowLabel() !== 'main') return () => undefined
  const mount = new Map<string, () => void>()
  mounts.add(mount)
  for (const entry of entries.values()) installInto(mount, entry)
  return () => {
    if (!mounts.delete(mount)) return
    for (const stop of mount.values()) stopSafely(stop)
    mount.clear()
  }
}
