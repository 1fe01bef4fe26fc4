// Talking to the stand-in's test control from the unit tests.
import { afterAll, beforeAll } from 'vitest'
import { startStandIn, standInAvailable, type RunningStandIn } from '../setup/standIn'

export { standInAvailable }

let running: RunningStandIn | null = null
let standInUrl = ''

/** Starts this file's stand-in before its tests and stops it after them. */
export function useStandIn(onReady: (url: string) => void = () => undefined): void {
  beforeAll(async () => {
    running = await startStandIn()
    standInUrl = running.url
    onReady(standInUrl)
  }, 60000)
  afterAll(async () => {
    await running?.stop()
    running = null
  })
}

export function currentStandInUrl(): string {
  return standInUrl
}
export const DEMO_PASSWORD = process.env.LOCAL_SERVICE_DEMO_PASSWORD || 'Qinghe@2026'

export interface LoggedRequest {
  at: string | number
  method: string
  path: string
  query: Record<string, string>
  hasAuthorization: boolean
  contentType: string | null
  body: unknown
}

export interface Rule {
  method?: string
  path: string
  delayHeadersMs?: number
  delayBodyMs?: number
  neverAnswer?: boolean
  fail?: { status: number; body?: unknown; contentType?: string }
  times?: number
}

async function control(method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await globalThis.fetch(`${standInUrl}/__control/${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`control ${method} ${path}: ${response.status}`)
  const type = response.headers.get('content-type') ?? ''
  return type.includes('json') ? response.json() : undefined
}

export const standIn = {
  reset: () => control('POST', 'reset'),
  /** Adds generated records to a family's main list (paging past 100 and 500). */
  generate: (family: string, count: number) => control('POST', 'generate', { family, count }),
  rule: (rule: Rule) => control('POST', 'rules', rule) as Promise<{ id: string }>,
  clearRules: () => control('DELETE', 'rules'),
  invalidateTokens: (username?: string) => control('POST', 'invalidate-tokens', username ? { username } : {}),
  requests: () => control('GET', 'requests') as Promise<LoggedRequest[]>,
  clearRequests: () => control('DELETE', 'requests'),
}
