// Build settings. Both default to the local stand-in service; a build for a
// real service sets VITE_API_BASE_URL and VITE_API_ORIGIN.
const DEFAULT_API_BASE_URL = 'http://127.0.0.1:8787/api'
const DEFAULT_API_ORIGIN = 'http://127.0.0.1:8787'

function isHttpUrl(text: string): boolean {
  try {
    const url = new URL(text)
    return url.protocol === 'http:' || url.protocol === 'https:'
  } catch {
    return false
  }
}

export function normalizeBaseUrl(raw: string | undefined): string {
  const text = (raw ?? '').trim() || DEFAULT_API_BASE_URL
  return text.replace(/\/+$/, '')
}

/** The configured origin when it is an absolute http(s) address, else the base address's origin. */
export function normalizeOrigin(raw: string | undefined, baseUrl: string): string {
  const text = (raw ?? '').trim()
  if (text && isHttpUrl(text)) return new URL(text).origin
  if (isHttpUrl(baseUrl)) return new URL(baseUrl).origin
  return ''
}

const env = (import.meta.env ?? {}) as Record<string, string | undefined>

export const apiBaseUrl: string = normalizeBaseUrl(env.VITE_API_BASE_URL)
export const apiOrigin: string = normalizeOrigin(env.VITE_API_ORIGIN ?? DEFAULT_API_ORIGIN, apiBaseUrl)
