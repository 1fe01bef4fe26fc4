// Keeps the first column (after a selection column, the next one too) and
// every "操作" column of the component library's tables in place while the
// table scrolls sideways.
const MARK = 'data-desktop-sticky-column'
const COLUMN_CLASS = /^el-table_\d+_column_\d+$/

type Side = 'left' | 'right'

function columnClass(cell: Element): string | undefined {
  return [...cell.classList].find((name) => COLUMN_CLASS.test(name))
}

function undo(table: Element): void {
  for (const cell of table.querySelectorAll<HTMLElement>(`[${MARK}]`)) {
    cell.classList.remove('el-table-fixed-column--left', 'el-table-fixed-column--right', 'is-first-column', 'is-last-column')
    cell.removeAttribute(MARK)
    cell.style.removeProperty('left')
    cell.style.removeProperty('right')
  }
}

function cellsOf(table: Element, column: string): HTMLElement[] {
  return [...table.querySelectorAll<HTMLElement>(`.${column}`)]
}

function alreadyFixed(table: Element, column: string, side: Side): boolean {
  return cellsOf(table, column).some((cell) => cell.classList.contains(`el-table-fixed-column--${side}`) && !cell.hasAttribute(MARK))
}

function fix(table: Element, column: string, side: Side, offset: number, marker: boolean): void {
  if (alreadyFixed(table, column, side)) return
  for (const cell of cellsOf(table, column)) {
    cell.classList.add(`el-table-fixed-column--${side}`)
    if (marker) cell.classList.add(side === 'left' ? 'is-last-column' : 'is-first-column')
    cell.style.setProperty(side, `${offset}px`)
    cell.setAttribute(MARK, side)
  }
}

export function stickyPass(root: ParentNode = document): void {
  for (const table of root.querySelectorAll('.el-table')) {
    undo(table)
    const headerRows = table.querySelectorAll('.el-table__header-wrapper thead tr, thead tr')
    const lastRow = headerRows[headerRows.length - 1]
    if (!lastRow) continue
    const headers = [...lastRow.children].filter((cell) => columnClass(cell) !== undefined)
    const first = headers[0]
    if (!first) continue
    const firstColumn = columnClass(first)!
    const selection =
      first.classList.contains('el-table-column--selection') ||
      cellsOf(table, firstColumn).some((cell) => cell.closest('tbody') && cell.querySelector('.el-checkbox, input[type="checkbox"]'))
    fix(table, firstColumn, 'left', 0, !selection)
    if (selection && headers[1]) {
      const width = Math.ceil(first.getBoundingClientRect().width)
      fix(table, columnClass(headers[1])!, 'left', width, true)
    }
    if (!table.classList.contains('operating-report-table')) {
      for (const header of headers) {
        if ((header.textContent ?? '').trim() === '操作') fix(table, columnClass(header)!, 'right', 0, true)
      }
    }
  }
}

/** Starts the table observer; at most one pass per display frame. Gives a function that stops it. */
export function startStickyTableColumns(): () => void {
  if (typeof MutationObserver === 'undefined' || typeof document === 'undefined') return () => undefined
  let frame: number | null = null
  // a pass changes only classes and styles, which this observer does not watch
  const schedule = () => {
    if (frame !== null) return
    frame = requestAnimationFrame(() => {
      frame = null
      stickyPass()
    })
  }
  const observer = new MutationObserver(schedule)
  observer.observe(document.body, { childList: true, subtree: true })
  schedule()
  return () => {
    observer.disconnect()
    if (frame !== null) cancelAnimationFrame(frame)
  }
}
