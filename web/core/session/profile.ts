// Hand-over of the signed-in user's profile from `main` to secondary windows.
// The token never leaves the main window.
import { currentWindowLabel, isDesktopRuntime } from '../desktop/bridge'
import { emitEventTo, listenEvent, type Unlisten } from '../desktop/events'
import type { SessionUser } from './types'
import { limits } from '../limits'

export const PROFILE_REQUEST_EVENT = 'larkspan:session-profile:request'
export const PROFILE_RESULT_EVENT = 'larkspan:session-profile:result'
export const PROFILE_TIMEOUT_MS = limits.sessionProfileMs
export const DIALOG_LABEL_PATTERN = /^dialog-[a-z-]+-\d+-\d+$/

function randomId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID()
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`
}

function copyProfile(user: SessionUser): SessionUser {
  return { ...user, permission_codes: [...(user.permission_codes ?? [])], menu_codes: [...(user.menu_codes ?? [])] }
}

/** In a secondary window: the profile `main` holds (null when nobody is signed in there). */
export async function requestSessionProfile(timeoutMs = PROFILE_TIMEOUT_MS): Promise<SessionUser | null | undefined> {
  const label = currentWindowLabel()
  if (!isDesktopRuntime() || !label.startsWith('dialog-')) return undefined
  const requestID = randomId()
  let unlisten: Unlisten | null = null
  let timer: ReturnType<typeof setTimeout> | undefined
  try {
    return await new Promise<SessionUser | null>((resolve, reject) => {
      timer = setTimeout(() => reject(new Error('获取主窗口会话资料超时')), timeoutMs)
      listenEvent<unknown>(PROFILE_RESULT_EVENT, ({ payload, source }) => {
        if (source !== 'main' || !payload || typeof payload !== 'object') return
        const answer = payload as { requestID?: unknown; profile?: unknown }
        if (answer.requestID !== requestID) return
        const profile = answer.profile
        resolve(profile && typeof profile === 'object' ? (profile as SessionUser) : null)
      })
        .then((stop) => {
          unlisten = stop
          return emitEventTo('main', PROFILE_REQUEST_EVENT, { requestID, replyTo: label })
        })
        .catch(reject)
    })
  } finally {
    if (timer !== undefined) clearTimeout(timer)
    if (unlisten) void (unlisten as Unlisten)().catch(() => undefined)
  }
}

/**
 * In `main` (desktop): answers every well-formed request with a copy of the
 * signed-in user, or null. Gives a function that stops answering.
 */
export function startSessionProfileResponder(currentUser: () => SessionUser | null): () => void {
  if (!isDesktopRuntime() || currentWindowLabel() !== 'main') return () => undefined
  let stopped = false
  let unlisten: Unlisten | null = null
  listenEvent<unknown>(PROFILE_REQUEST_EVENT, ({ payload, source }) => {
    if (stopped || !payload || typeof payload !== 'object') return
    const request = payload as { requestID?: unknown; replyTo?: unknown }
    if (typeof request.requestID !== 'string' || typeof request.replyTo !== 'string') return
    if (!DIALOG_LABEL_PATTERN.test(request.replyTo)) return
    // the profile goes only to the window that really asked
    if (source !== request.replyTo) return
    const user = currentUser()
    void emitEventTo(request.replyTo, PROFILE_RESULT_EVENT, {
      requestID: request.requestID,
      profile: user ? copyProfile(user) : null,
    }).catch(() => undefined)
  })
    .then((stop) => {
      if (stopped) void stop().catch(() => undefined)
      else unlisten = stop
    })
    .catch(() => undefined)
  return () => {
    stopped = true
    if (unlisten) void unlisten().catch(() => undefined)
  }
}
