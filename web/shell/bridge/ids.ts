// Correlation values made in the front end.

/** A random UUID (session profile, look-ups). */
export function randomRequestId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID()
  const hex = Array.from({ length: 32 }, () => Math.floor(Math.random() * 16).toString(16))
  return `${hex.slice(0, 8).join('')}-${hex.slice(8, 12).join('')}-4${hex.slice(13, 16).join('')}-a${hex.slice(17, 20).join('')}-${hex.slice(20).join('')}`
}

/** `<prefix>-<current time in base 36>-<6 random base-36 characters>`. */
export function prefixedRequestId(prefix: string, now = Date.now()): string {
  let tail = ''
  while (tail.length < 6) tail += Math.floor(Math.random() * 36).toString(36)
  return `${prefix}-${now.toString(36)}-${tail}`
}
