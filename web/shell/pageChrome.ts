// Page chrome shared by list pages.

export const DEFAULT_PAGE_SIZES: readonly number[] = Object.freeze([10, 20, 50])

/** "显示 <first>-<last> 条，共 <total> 条"; with no rows "显示 0-0 条，共 0 条". */
export function rangeText(page: number, pageSize: number, rowsOnPage: number, total: number): string {
  if (!(rowsOnPage > 0) || !(total > 0)) return `显示 0-0 条，共 ${Math.max(0, Math.floor(total || 0))} 条`
  const first = (Math.max(1, Math.floor(page)) - 1) * pageSize + 1
  const last = Math.min(first + rowsOnPage - 1, total)
  return `显示 ${first}-${last} 条，共 ${total} 条`
}
