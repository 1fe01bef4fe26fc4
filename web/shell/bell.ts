// The notification bell's refresh period and badge text.
import { limits } from '../core/limits'

export const UNREAD_REFRESH_MS = limits.unreadRefreshMs

/** Hidden below 1, capped at 99 (more reads "99+"). */
export function unreadBadgeText(count: number): string {
  if (!(count >= 1)) return ''
  return count > 99 ? '99+' : String(Math.floor(count))
}
