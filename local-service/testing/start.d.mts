// Types of start.mjs, for the TypeScript tests that use it.

export declare const serviceDir: string
export declare const standInAvailable: boolean
export declare const DEMO_PASSWORD: string

/** One entry of `GET /__control/requests`. */
export interface LoggedRequest {
  at: string | number
  method: string
  path: string
  query: Record<string, string>
  hasAuthorization: boolean
  contentType: string | null
  /** The X-Idempotency-Key the request carried. */
  idempotencyKey: string | null
  body: unknown
}

/** A rule of `POST /__control/rules`. */
export interface Rule {
  method?: string
  path: string
  /** Query values the request must carry as well, e.g. `{ page: 2 }`. */
  query?: Record<string, string | number>
  delayHeadersMs?: number
  delayBodyMs?: number
  neverAnswer?: boolean
  /** Waits for `release()`, then is answered as usual. */
  holdUntilReleased?: boolean
  /** As holdUntilReleased, once the route has taken the request's idempotency key. */
  holdAfterKey?: boolean
  /** Runs and sends its headers; the body waits for `release()`. */
  holdBodyUntilReleased?: boolean
  fail?: { status: number; body?: unknown; contentType?: string }
  times?: number
}

export interface StandInControl {
  reset(): Promise<unknown>
  rule(rule: Rule): Promise<{ id: string }>
  clearRules(): Promise<unknown>
  /** Lets the requests a holdUntilReleased rule keeps go on; `released` is how many. */
  release(): Promise<{ ok: true; released: number }>
  /** How many requests (or bodies) wait for `release()` now. */
  held(): Promise<{ waiting: number }>
  invalidateTokens(username?: string): Promise<unknown>
  requests(): Promise<LoggedRequest[]>
  clearRequests(): Promise<unknown>
  generate(family: string, count: number): Promise<unknown>
  /** A family's own control operation, at /__control/<family>/<operation>. */
  family(family: string, operation: string, body?: Record<string, unknown>): Promise<unknown>
}

export interface RunningStandIn {
  /** `http://127.0.0.1:<port>`; the API is under `/api`. */
  url: string
  port: number
  control: StandInControl
  /** What the service printed (the last 64 KB). */
  output(): string
  stop(): Promise<void>
}

export interface StartOptions {
  args?: string[]
  env?: Record<string, string>
  timeoutMs?: number
}

/** The path of the service's bundle as src/ is now, built first if needed. */
export declare function standInBundle(): Promise<string>
export declare function startStandIn(options?: StartOptions): Promise<RunningStandIn>
export declare function control(url: string): StandInControl
