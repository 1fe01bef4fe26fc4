// Request machinery: bearer token in memory, session epoch with a cancel
// signal, envelope unwrapping, the expired-login event and the browser-mode
// stored session.
import { apiBaseUrl, apiOrigin } from '../config'
import { isDesktopRuntime } from '../desktop/bridge'
import { describeApiError } from './errors'
import { ApiRequestError, type ApiQuery, type ApiRequestOptions } from './types'

export const AUTH_EXPIRED_EVENT = 'qvd:authentication-expired'
export const AUTH_SESSION_KEY = 'qvd.desktop.auth-session.v1'

const TEXT_OFFLINE = '无法连接服务器，请检查网络连接后重试'
const TEXT_SESSION_CHANGED = '登录会话已变更，请重新操作'
const TEXT_EXPIRED = '登录状态已失效，请重新登录'
const TEXT_UNREADABLE = '服务器返回的数据无法读取，请稍后重试；若持续出现请联系管理员'

let token = ''
let epoch = 0
let cancel = new AbortController()
let expiredLatch = false

/** Overridable in tests (the unit tests point the client at a stand-in on a free port). */
let baseUrl = apiBaseUrl
let origin = apiOrigin

export function configureApiClient(settings: { baseUrl?: string; origin?: string }): void {
  if (settings.baseUrl !== undefined) baseUrl = settings.baseUrl.replace(/\/+$/, '')
  if (settings.origin !== undefined) origin = settings.origin
}

export function getApiBaseUrl(): string {
  return baseUrl
}

export function getSessionEpoch(): number {
  return epoch
}

function raiseEpoch(): void {
  epoch += 1
  const previous = cancel
  cancel = new AbortController()
  previous.abort()
}

// ---- stored session (browser mode only) ----

export interface StoredAuthSession {
  token: string
  user?: Record<string, unknown>
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage
  } catch {
    return null
  }
}

export function clearAuthSession(): void {
  try {
    storage()?.removeItem(AUTH_SESSION_KEY)
  } catch {
    // unreachable storage counts as absent
  }
}

export function loadAuthSession(): StoredAuthSession | null {
  if (isDesktopRuntime()) {
    clearAuthSession()
    return null
  }
  let raw: string | null = null
  try {
    raw = storage()?.getItem(AUTH_SESSION_KEY) ?? null
  } catch {
    return null
  }
  if (raw === null) return null
  try {
    const parsed = JSON.parse(raw) as unknown
    if (!parsed || typeof parsed !== 'object') throw new Error('bad')
    const value = parsed as { v?: unknown; token?: unknown; user?: unknown }
    const stored = typeof value.token === 'string' ? value.token.trim() : ''
    if (value.v !== 1 || !stored) throw new Error('bad')
    const user = value.user && typeof value.user === 'object' && !Array.isArray(value.user) ? (value.user as Record<string, unknown>) : undefined
    return user ? { token: stored, user } : { token: stored }
  } catch {
    clearAuthSession()
    return null
  }
}

export function saveAuthSession(sessionToken: string, user?: object | null): void {
  if (isDesktopRuntime() || !sessionToken) {
    clearAuthSession()
    return
  }
  try {
    storage()?.setItem(AUTH_SESSION_KEY, JSON.stringify(user ? { v: 1, token: sessionToken, user } : { v: 1, token: sessionToken }))
  } catch {
    // a browser that refuses storage simply keeps the session in memory
  }
}

// ---- token ----

export function getAuthToken(): string {
  return token
}

export function setAuthToken(next: string): void {
  const trimmed = String(next ?? '').trim()
  if (trimmed !== token) raiseEpoch()
  token = trimmed
  expiredLatch = false
  if (!trimmed) {
    clearAuthSession()
    return
  }
  if (isDesktopRuntime()) {
    clearAuthSession()
  } else {
    saveAuthSession(trimmed, loadAuthSession()?.user)
  }
}

export function clearAuthToken(): void {
  raiseEpoch()
  token = ''
  clearAuthSession()
}

function raiseAuthenticationExpired(): void {
  if (expiredLatch) return
  expiredLatch = true
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
}

// ---- addresses ----

export function buildRequestUrl(path: string, query?: ApiQuery): string {
  let url = `${baseUrl}/${String(path).replace(/^\/+/, '')}`
  if (query) {
    const params = new URLSearchParams()
    for (const [key, value] of Object.entries(query)) {
      if (value === null || value === undefined || value === '') continue
      params.append(key, String(value))
    }
    const encoded = params.toString()
    if (encoded) url += `?${encoded}`
  }
  return url
}

export const TEXT_INVALID_PATH_ID = '记录标识无效，请刷新后重试'

// URL parsers drop `.` and resolve `..` (also written %2e), and an empty
// segment reaches the parent operation: none of them may stand for a record.
function isDotOrEmpty(segment: string): boolean {
  const plain = segment.replace(/%2e/gi, '.')
  return plain === '' || plain === '.' || plain === '..'
}

/**
 * One identifier as one path segment: `../x` or `a?b` cannot reach another
 * operation. Throws for an identifier that cannot be one (empty, `.`, `..`):
 * methods that call it are async, so the caller gets a rejection.
 */
export function pathSegment(id: string | number): string {
  const segment = encodeURIComponent(String(id ?? ''))
  if (isDotOrEmpty(segment)) throw new ApiRequestError(TEXT_INVALID_PATH_ID, 0)
  return segment
}

/** A path with a `.` or `..` segment would be sent to another address than it names. */
function hasDotSegment(path: string): boolean {
  const bare = String(path).split(/[?#]/, 1)[0] ?? ''
  return bare.split('/').some((segment) => segment !== '' && isDotOrEmpty(segment))
}

const REFUSED_SCHEMES = /^(blob|data|javascript|vbscript):/i
const ABSOLUTE_HTTP = /^https?:\/\//i

function isAbsoluteHttp(text: string): boolean {
  if (!ABSOLUTE_HTTP.test(text)) return false
  try {
    new URL(text)
    return true
  } catch {
    return false
  }
}

/** A file address returned by the service, made showable; relative ones land beside `/api`. */
export function resolveApiAssetURL(value: unknown): string {
  const text = String(value ?? '').trim()
  if (!text || REFUSED_SCHEMES.test(text)) return ''
  if (isAbsoluteHttp(text)) return text
  try {
    if (isAbsoluteHttp(baseUrl)) return new URL(text, `${baseUrl}/`).href
    const pageOrigin = typeof location !== 'undefined' ? location.origin : ''
    return new URL(text.startsWith('/') ? text : `/${text}`, pageOrigin).href
  } catch {
    return ''
  }
}

/** A site path returned by the service, resolved against the service's origin. */
export function resolveOriginURL(value: unknown): string {
  const text = String(value ?? '').trim()
  if (!text || REFUSED_SCHEMES.test(text)) return ''
  if (isAbsoluteHttp(text)) return text
  if (!text.startsWith('/') || text.startsWith('//') || !origin) return ''
  try {
    return new URL(text, origin).href
  } catch {
    return ''
  }
}

// ---- requests ----

function combinedSignal(callerSignal: AbortSignal | null | undefined): AbortSignal {
  if (!callerSignal) return cancel.signal
  return AbortSignal.any([cancel.signal, callerSignal])
}

function hasHeader(headers: Record<string, string>, name: string): boolean {
  const lower = name.toLowerCase()
  return Object.keys(headers).some((key) => key.toLowerCase() === lower)
}

async function readJsonBody(response: Response): Promise<unknown> {
  const type = response.headers.get('content-type') ?? ''
  if (!type.toLowerCase().includes('json')) return undefined
  try {
    return await response.json()
  } catch {
    return undefined
  }
}

function isLoginOperation(path: string): boolean {
  return String(path).replace(/^\/+/, '') === 'users/login'
}

interface Sent {
  response: Response
  started: number
  signal: AbortSignal
}

async function send(path: string, options: ApiRequestOptions, json: boolean): Promise<Sent> {
  const started = epoch
  if (hasDotSegment(path)) throw new ApiRequestError(TEXT_INVALID_PATH_ID, 0)
  const { query, headers: given, signal, body, idempotencyKey, ...rest } = options
  const headers: Record<string, string> = { ...(given ?? {}) }
  const key = idempotencyKey?.trim()
  if (key && !hasHeader(headers, 'X-Idempotency-Key')) headers['X-Idempotency-Key'] = key
  if (json && body !== undefined && body !== null && !(body instanceof FormData) && !hasHeader(headers, 'Content-Type')) {
    headers['Content-Type'] = 'application/json'
  }
  if (token && !hasHeader(headers, 'Authorization')) headers.Authorization = `Bearer ${token}`
  const combined = combinedSignal(signal)
  let response: Response
  try {
    response = await fetch(buildRequestUrl(path, query), {
      ...rest,
      body: body ?? undefined,
      headers,
      credentials: 'omit',
      signal: combined,
    })
  } catch {
    throw new ApiRequestError(TEXT_OFFLINE, 0)
  }
  if (epoch !== started) throw new ApiRequestError(TEXT_SESSION_CHANGED, 0)
  return { response, started, signal: combined }
}

/** After reading a body: a changed session wins, then a cancel during the body counts as no answer. */
function checkAfterBody(sent: Sent): void {
  if (epoch !== sent.started) throw new ApiRequestError(TEXT_SESSION_CHANGED, 0)
  if (sent.signal.aborted) throw new ApiRequestError(TEXT_OFFLINE, 0)
}

function expired(): ApiRequestError {
  clearAuthToken()
  raiseAuthenticationExpired()
  return new ApiRequestError(TEXT_EXPIRED, 401)
}

/** Sends one JSON operation and resolves to the envelope's `data` (or nothing). */
export async function apiRequest<T = unknown>(path: string, options: ApiRequestOptions = {}): Promise<T> {
  const sent = await send(path, options, true)
  const { response } = sent
  if (response.status === 204) return undefined as T
  const body = await readJsonBody(response)
  checkAfterBody(sent)
  if (response.status === 401 && !isLoginOperation(path)) throw expired()
  const envelope = body && typeof body === 'object' && !Array.isArray(body) ? (body as Record<string, unknown>) : undefined
  const code = envelope?.code
  const failedCode = typeof code === 'number' && code >= 400
  if (!response.ok || failedCode) {
    const status = failedCode ? (code as number) : response.status
    throw new ApiRequestError(
      describeApiError({ path, status, message: envelope?.message, errors: envelope?.errors }),
      status,
    )
  }
  if (!envelope || !('data' in envelope)) {
    if (typeof code === 'number' && code < 400) return undefined as T
    throw new ApiRequestError(TEXT_UNREADABLE, response.status)
  }
  return envelope.data as T
}

/** Sends one operation whose answer is a file; resolves to its bytes. */
export async function apiDownload(path: string, options: ApiRequestOptions = {}): Promise<Blob> {
  const sent = await send(path, options, false)
  const { response } = sent
  if (!response.ok) {
    const body = await readJsonBody(response)
    checkAfterBody(sent)
    if (response.status === 401) throw expired()
    const envelope = body && typeof body === 'object' ? (body as Record<string, unknown>) : undefined
    throw new ApiRequestError(
      describeApiError({ path, status: response.status, message: envelope?.message, errors: envelope?.errors }),
      response.status,
    )
  }
  let bytes: Blob
  try {
    bytes = await response.blob()
  } catch {
    checkAfterBody(sent)
    throw new ApiRequestError(TEXT_OFFLINE, 0)
  }
  checkAfterBody(sent)
  return bytes
}

/** JSON body helper for the api families. */
export function jsonBody(value: unknown): string {
  return JSON.stringify(value)
}
