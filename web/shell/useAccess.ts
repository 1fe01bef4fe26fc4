// The one reading of the signed-in user's rights: the user's own codes, else the codes of the
// user's role (the fallback the menu and the navigation guard use, see access.ts). An action
// the service checks against several codes asks for every one of them, so a page offers only
// what the service will let the user finish.
import type { ComputedRef } from 'vue'
import { hasPermission, type PermissionSubject } from '../core/permissions'
import { useSessionStore } from '../core/session/store'
import { useShellPermissionFallback } from './permissionFallback'

/** One code, or several that must all be held. */
export type Codes = string | readonly string[]
export type Can = (codes: Codes) => boolean

const listOf = (codes: Codes): readonly string[] => (typeof codes === 'string' ? [codes] : codes)

/** Whether `user` holds every code (an empty list asks nothing); `fallback` stands in for an empty own list. */
export function permits(user: PermissionSubject | null | undefined, codes: Codes, fallback?: readonly string[]): boolean {
  return listOf(codes).every((code) => hasPermission(user, code, fallback))
}

/** Whether `user` holds at least one of the codes. */
export function permitsAny(user: PermissionSubject | null | undefined, codes: readonly string[], fallback?: readonly string[]): boolean {
  return codes.some((code) => hasPermission(user, code, fallback))
}

export interface Access {
  session: ReturnType<typeof useSessionStore>
  /** The role's codes standing in for an empty own list (for helpers that take it). */
  fallback: ComputedRef<string[]>
  /** Every code held. */
  can: Can
  /** At least one of the codes held. */
  canAny: (codes: readonly string[]) => boolean
}

export function useAccess(): Access {
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  return {
    session,
    fallback,
    can: (codes) => permits(session.user, codes, fallback.value),
    canAny: (codes) => permitsAny(session.user, codes, fallback.value),
  }
}
