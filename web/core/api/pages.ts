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

/**
 * Reads pages 2..last with at most `limit` requests at a time and gives their rows in
 * page order (an export of 10,000 rows must not fire 19 requests at once, nor wait for each in turn).
 */
export async function readPages<T>(last: number, read: (page: number) => Promise<T[]>, limit = PAGES_IN_FLIGHT): Promise<T[]> {
  const pages: T[][] = []
  let next = 2
  const worker = async () => {
    while (next <= last) {
      const page = next++
      pages[page] = await read(page)
    }
  }
  await Promise.all(Array.from({ length: Math.min(limit, Math.max(0, last - 1)) }, worker))
  return pages.flatMap((p) => p ?? [])
}

/** Every row of a filtered list for an export: page 1, then the pages its `total` names, a few at a time. */
export async function readListForExport<T>(
  readPage: (page: number, perPage: number) => Promise<{ data?: T[] | null; total?: unknown } | null | undefined>,
  perPage = 500,
): Promise<T[]> {
  const first = await readPage(1, perPage)
  const rows: T[] = Array.isArray(first?.data) ? [...first.data] : []
  const total = Number(first?.total)
  const last = Number.isFinite(total) && rows.length > 0 ? Math.min(Math.ceil(total / perPage), MAX_PAGES * 10) : 1
  const rest = await readPages(last, async (page) => {
    const next = await readPage(page, perPage)
    return Array.isArray(next?.data) ? next.data : []
  })
  return [...rows, ...rest]
}
