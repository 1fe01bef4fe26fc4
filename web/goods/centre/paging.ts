// The goods lists' paging rule: an empty page beyond the first while rows exist moves to the
// last page (the list shrank under the user).
export function pageAfterEmpty(page: number, rows: number, total: number, pageSize: number): number | null {
  if (rows > 0 || total <= 0 || page <= 1) return null
  const last = Math.max(1, Math.ceil(total / pageSize))
  return last < page ? last : null
}
