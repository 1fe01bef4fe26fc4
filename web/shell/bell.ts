// The notification bell's refresh period and badge text.

export const UNREAD_REFRESH_MS = 60000

/** Hidden below 1, capped at 99 (more reads "99+"). */
export function unreadBadgeText(count: number): string {
  if (!(count >= 1)) return ''
  return count > 99 ? '99+' : String(Math.floor(count))
}
