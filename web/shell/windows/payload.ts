// Window payloads travel in the address: JSON text as UTF-8, in standard
// base64, percent-encoded by the caller that builds the address.

const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/

/** The base64 text of a JSON value (before percent-encoding); a missing value is the empty text. */
export function encodeDialogPayload(value: unknown): string {
  if (value === undefined) return ''
  const json = JSON.stringify(value)
  if (json === undefined) return ''
  const bytes = new TextEncoder().encode(json)
  let binary = ''
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  }
  return btoa(binary)
}

/**
 * The JSON value of a `payload` query value, or null when there is none or it
 * cannot be read. Only whole, padded base64 is accepted, so an address that
 * was cut short does not yield a different value.
 */
export function decodeDialogPayload(query: unknown): unknown {
  const raw = Array.isArray(query) ? query[0] : query
  if (typeof raw !== 'string' || raw === '') return null
  // a literal '+' that reached the query unencoded has been read as a blank
  const text = raw.replace(/ /g, '+')
  if (text.length % 4 !== 0 || !BASE64.test(text)) return null
  try {
    const binary = atob(text)
    const bytes = new Uint8Array(binary.length)
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i)
    const json = new TextDecoder('utf-8', { fatal: true }).decode(bytes)
    return JSON.parse(json) as unknown
  } catch {
    return null
  }
}
