// Whole lists read page by page: page 1, then the pages its `total` names, a few at
// a time. One loop for reference lists, exports and everything else that needs every row.

/** What a list answers for one page: its rows and, where the service counts them, their total. */
export interface ListPage<T> {
  data?: T[] | null
  total?: unknown
}

type RowOf<P> = P extends { data?: (infer R)[] | null } ? R : never

/** A page loop never runs past this many pages (a service whose total never settles). */
export const PAGE_LOOP_LIMIT = 2000

/** Pages of one export asked for at the same time: enough to hide the round trips, few enough for the service. */
export const PAGES_IN_FLIGHT = 4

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
 * Every row of a list, with its first page (for what else that answer carries): page 1, then
 * the pages its `total` names, a few at a time (without a total, one after another while
 * they come full). One failed page fails the read. `signal` stops it between pages
 * (ReadCancelled); `onProgress` hears the rows read of the total.
 */
export async function readAllPages<P extends ListPage<unknown>>(
  readPage: (page: number, perPage: number) => Promise<P | null | undefined>,
  perPage = 500,
  { signal, onProgress }: ReadProgress = {},
): Promise<{ rows: RowOf<P>[]; first: P | null }> {
  type T = RowOf<P>
  stopIfCancelled(signal)
  const first = (await cancellable(signal, () => readPage(1, perPage))) ?? null
  stopIfCancelled(signal)
  const rowsOf = (answer: P | null | undefined): T[] => (Array.isArray(answer?.data) ? (answer.data as T[]) : [])
  const rows: T[] = [...rowsOf(first)]
  const named = first?.total === undefined || first?.total === null || first?.total === '' ? Number.NaN : Number(first.total)
  // a total below the rows already served (0 beside a full page) is no total to plan by
  const total = named >= rows.length ? named : Number.NaN
  if (!Number.isFinite(total)) {
    // no total to plan by: page after page while they come full (our own page numbers), up to the cap
    onProgress?.(rows.length, rows.length)
    for (let page = 2, last = rows.length; last === perPage && page <= PAGE_LOOP_LIMIT; page++) {
      stopIfCancelled(signal)
      const data = rowsOf(await cancellable(signal, () => readPage(page, perPage)))
      last = data.length
      rows.push(...data)
      onProgress?.(rows.length, rows.length)
    }
    stopIfCancelled(signal)
    return { rows, first }
  }
  // a service that serves fewer rows a page than asked (its own cap) is read at the size it serves
  const size = rows.length > 0 && rows.length < perPage && rows.length < total ? rows.length : perPage
  const last = rows.length > 0 ? Math.min(Math.ceil(total / size), PAGE_LOOP_LIMIT) : 1
  let read = rows.length
  onProgress?.(read, total)
  const rest = await readPages(
    last,
    async (page) => rowsOf(await readPage(page, size)),
    PAGES_IN_FLIGHT,
    { signal, onRows: (n) => onProgress?.((read += n), Math.max(total, read)) },
  )
  return { rows: [...rows, ...rest], first }
}

/** Every row of a list as one answer of the list's own shape: its first page, holding all the rows. */
export async function readWholeList<P extends ListPage<unknown>>(
  readPage: (page: number, perPage: number) => Promise<P | null | undefined>,
  perPage = 500,
): Promise<P & { data: RowOf<P>[] }> {
  const { rows, first } = await readAllPages(readPage, perPage)
  return { ...(first ?? {}), data: rows } as P & { data: RowOf<P>[] }
}

/** Every row of a filtered list for an export (readAllPages without the first page). */
export async function readListForExport<T>(
  readPage: (page: number, perPage: number) => Promise<ListPage<T> | null | undefined>,
  perPage = 500,
  progress: ReadProgress = {},
): Promise<T[]> {
  return (await readAllPages(readPage, perPage, progress)).rows as T[]
}
