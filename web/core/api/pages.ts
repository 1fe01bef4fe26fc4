// Reference lists read in pages of 500: the further pages are read while the
// first page's `total` says there are more.
import type { ApiPage } from './types'

/** A page loop never runs past this many pages (a service whose total never settles). */
const MAX_PAGES = 200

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
