export interface ApiEnvelope<T = unknown> {
  code: number
  message: string
  data: T
  errors?: unknown
}

/** Lists paged with `page` and `per_page`. */
export interface ApiPage<T> {
  data: T[]
  total: number
  current_page: number
  per_page: number
}

/** Payment lists paged with `page` and `page_size`. */
export interface ApiItemsPage<T> {
  items: T[]
  total: number
  page: number
  page_size: number
}

export type QueryValue = string | number | boolean | null | undefined
export type ApiQuery = Record<string, QueryValue>

export interface ApiRequestOptions extends Omit<RequestInit, 'body' | 'headers' | 'credentials'> {
  headers?: Record<string, string>
  body?: BodyInit | null
  query?: ApiQuery
  /** Sent as X-Idempotency-Key (one per opened form), so the service replays a repeat instead of writing twice. */
  idempotencyKey?: string
}

export class ApiRequestError extends Error {
  readonly status: number
  constructor(message: string, status: number) {
    super(message)
    this.name = 'ApiRequestError'
    this.status = status
  }
}
