// Reference lists read in pages of 500: the further pages are read while the
// first page's `total` says there are more.
import type { ApiPage } from './types'

/** A page loop never runs past this many pages (a service whose total never settles). */
const MAX_PAGES = 200

/** Pages of one export asked for at the same time: enough to hide the round trips, few enough for the service. */
export const PAGES_IN_FLIGHT = 4

export async function readAllPages<T>(
  readPage: (page: number, perPage: number) => Promise<ApiPage<T> | null | undefined>,
  perPage = 500,
): Promise<{ rows: T[]; first: ApiPage<T> | null }> {
  const first = (await readPage(1, perPage)) ?? null
  const rows: T[] = Array.isArray(first?.data) ? [...first.data] : []
  const total = typeof first?.total === 'number' && Number.isFinite(first.total) ? first.total : rows.length
  let last = rows.length
  for (let page = 2; rows.length < total && last > 0 && page <= MAX_PAGES; page++) {
    const next = await readPage(page, perPage)
    const data = Array.isArray(next?.data) ? next.data : []
    last = data.length
    rows.push(...data)
  }
  return { rows, first }
}

/** A long read given up by the person who started it. */
export class ReadCancelled extends Error {
  constructor() {
    super('已取消')
    this.name = 'ReadCancelled'
  }
}

export const isReadCancelled = (error: unknown): error is ReadCancelled => error instanceof ReadCancelled

/** What a long read reports and how it is stopped: no page is asked for once `signal` is aborted. */
export interface ReadProgress {
  signal?: AbortSignal
  /** Rows read so far of the total the first page named. */
  onProgress?: (read: number, total: number) => void
}

const stopIfCancelled = (signal?: AbortSignal) => {
  if (signal?.aborted) throw new ReadCancelled()
}

/** A read that fails because it was given up (its request aborted) ends as cancelled. */
async function cancellable<T>(signal: AbortSignal | undefined, read: () => Promise<T>): Promise<T> {
  try {
    return await read()
  } catch (error) {
    stopIfCancelled(signal)
    throw error
  }
}

/**
 * Reads pages 2..last with at most `limit` requests at a time and gives their rows in
 * page order (an export of 10,000 rows must not fire 19 requests at once, nor wait for each in turn).
 */
export async function readPages<T>(
  last: number,
  read: (page: number) => Promise<T[]>,
  limit = PAGES_IN_FLIGHT,
  { signal, onRows }: { signal?: AbortSignal; onRows?: (rows: number) => void } = {},
): Promise<T[]> {
  const pages: T[][] = []
  let next = 2
  const worker = async () => {
    while (next <= last) {
      stopIfCancelled(signal)
      const page = next++
      pages[page] = await cancellable(signal, () => read(page))
      stopIfCancelled(signal)
      onRows?.(pages[page].length)
    }
  }
  await Promise.all(Array.from({ length: Math.min(limit, Math.max(0, last - 1)) }, worker))
  return pages.flatMap((p) => p ?? [])
}

/**
 * Every row of a filtered list for an export: page 1, then the pages its `total` names, a few
 * at a time (without a total, one after another while they come full). `signal` stops it
 * between pages (ReadCancelled); `onProgress` hears the rows read of the total.
 */
export async function readListForExport<T>(
  readPage: (page: number, perPage: number) => Promise<{ data?: T[] | null; total?: unknown } | null | undefined>,
  perPage = 500,
  { signal, onProgress }: ReadProgress = {},
): Promise<T[]> {
  stopIfCancelled(signal)
  const first = await cancellable(signal, () => readPage(1, perPage))
  stopIfCancelled(signal)
  const rows: T[] = Array.isArray(first?.data) ? [...first.data] : []
  const total = first?.total === undefined || first?.total === null || first?.total === '' ? Number.NaN : Number(first.total)
  if (!Number.isFinite(total)) {
    // no total to plan by: page after page while they come full (our own page numbers), up to the cap
    onProgress?.(rows.length, rows.length)
    for (let page = 2, last = rows.length; last === perPage && page <= MAX_PAGES * 10; page++) {
      stopIfCancelled(signal)
      const next = await cancellable(signal, () => readPage(page, perPage))
      const data = Array.isArray(next?.data) ? next.data : []
      last = data.length
      rows.push(...data)
      onProgress?.(rows.length, rows.length)
    }
    stopIfCancelled(signal)
    return rows
  }
  // a service that serves fewer rows a page than asked (its own cap) is read at the size it serves
  const size = rows.length > 0 && rows.length < perPage && rows.length < total ? rows.length : perPage
  const last = rows.length > 0 ? Math.min(Math.ceil(total / size), MAX_PAGES * 10) : 1
  const named = Math.max(total, rows.length)
  let read = rows.length
  onProgress?.(read, named)
  const rest = await readPages(
    last,
    async (page) => {
      const next = await readPage(page, size)
      return Array.isArray(next?.data) ? next.data : []
    },
    PAGES_IN_FLIGHT,
    { signal, onRows: (n) => onProgress?.((read += n), Math.max(named, read)) },
  )
  return [...rows, ...rest]
}
