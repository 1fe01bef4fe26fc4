// Build settings. Both default to the local stand-in service; a build for a
// real service sets VITE_API_BASE_URL and VITE_API_ORIGIN.
const DEFAULT_API_BASE_URL = 'http://127.0.0.1:8787/api'
const DEFAULT_API_ORIGIN = 'http://127.0.0.1:8787'

/** Where a test run hands its stand-in's address to an end-to-end build's page. */
export const E2E_SETTINGS_GLOBAL = '__mirovelE2eSettings'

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

export interface ApiSettings {
  baseUrl: string
  origin: string
}

/**
 * The service address: the build's, or, when `handed` holds an absolute
 * http(s) `apiBaseUrl`, that one with its own origin. Only end-to-end builds
 * pass `handed` (the settings the test run put on the page); anything else in
 * it is ignored.
 */
export function resolveApiSettings(build: Record<string, string | undefined>, handed?: unknown): ApiSettings {
  const given = handed && typeof handed === 'object' ? (handed as { apiBaseUrl?: unknown }).apiBaseUrl : undefined
  if (typeof given === 'string' && isHttpUrl(given.trim())) {
    const baseUrl = normalizeBaseUrl(given)
    return { baseUrl, origin: normalizeOrigin(undefined, baseUrl) }
  }
  const baseUrl = normalizeBaseUrl(build.VITE_API_BASE_URL)
  return { baseUrl, origin: normalizeOrigin(build.VITE_API_ORIGIN ?? DEFAULT_API_ORIGIN, baseUrl) }
}

const env = (import.meta.env ?? {}) as Record<string, string | undefined>
/**
 * The settings a test run handed to an end-to-end build's page (undefined in
 * any other build). A compile-time constant: the product build keeps no trace of them.
 */
export const handedE2eSettings: unknown =
  import.meta.env.VITE_E2E_HOOKS === '1' ? (globalThis as Record<string, unknown>)[E2E_SETTINGS_GLOBAL] : undefined

const settings = resolveApiSettings(env, handedE2eSettings)
export const apiBaseUrl: string = settings.baseUrl
export const apiOrigin: string = settings.origin
