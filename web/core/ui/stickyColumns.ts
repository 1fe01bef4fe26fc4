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

const BENEATH = 'data-beneath-fixed'

/**
 * Marks the columns that lie partly under a column kept in place at the table's current scroll:
 * their text would show only a piece ("￥" of an amount), so it stays hidden until scrolled clear.
 */
export function beneathFixedPass(root: ParentNode = document): void {
  for (const table of root.querySelectorAll('.el-table')) {
    const marked = new Set<string>()
    const wrap = table.querySelector('.el-table__body-wrapper .el-scrollbar__wrap')
    const headerRows = table.querySelectorAll('.el-table__header-wrapper thead tr')
    const lastRow = headerRows[headerRows.length - 1]
    if (wrap && lastRow && wrap.scrollWidth > wrap.clientWidth + 1) {
      const headers = [...lastRow.children].filter((cell) => columnClass(cell) !== undefined)
      const fixedOn = (side: Side) => headers.filter((cell) => cell.classList.contains(`el-table-fixed-column--${side}`))
      const leftEdge = Math.max(-Infinity, ...fixedOn('left').map((cell) => cell.getBoundingClientRect().right))
      const rightEdge = Math.min(Infinity, ...fixedOn('right').map((cell) => cell.getBoundingClientRect().left))
      for (const cell of headers) {
        if (cell.classList.contains('el-table-fixed-column--left') || cell.classList.contains('el-table-fixed-column--right')) continue
        const r = cell.getBoundingClientRect()
        if ((r.left < leftEdge - 1 && r.right > leftEdge + 1) || (r.left < rightEdge - 1 && r.right > rightEdge + 1)) marked.add(columnClass(cell)!)
      }
    }
    for (const cell of table.querySelectorAll<HTMLElement>(`[${BENEATH}]`)) {
      if (!marked.has(columnClass(cell) ?? '')) cell.removeAttribute(BENEATH)
    }
    for (const column of marked) for (const cell of cellsOf(table, column)) cell.setAttribute(BENEATH, '')
  }
}

/** Starts the table observer; at most one pass per display frame. Gives a function that stops it. */
export function startStickyTableColumns(): () => void {
  if (typeof MutationObserver === 'undefined' || typeof document === 'undefined') return () => undefined
  let frame: number | null = null
  // a pass changes only classes and styles, which this observer does not watch
  let placesOnly = true
  const run = (full: boolean) => {
    placesOnly &&= !full
    if (frame !== null) return
    frame = requestAnimationFrame(() => {
      frame = null
      if (!placesOnly) stickyPass()
      placesOnly = true
      beneathFixedPass()
    })
  }
  const schedule = () => run(true)
  // a sideways scroll or a new window size moves the columns under the kept ones
  const moved = (event: Event) => {
    if (event.type === 'resize' || (event.target instanceof Element && event.target.closest('.el-table'))) run(false)
  }
  // the table lays its columns out again after a resize (new col widths): the columns under the kept ones move
  const observer = new MutationObserver((records) => run(records.some((r) => r.type === 'childList')))
  observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['width'] })
  document.addEventListener('scroll', moved, { capture: true, passive: true })
  window.addEventListener('resize', moved)
  schedule()
  return () => {
    observer.disconnect()
    document.removeEventListener('scroll', moved, { capture: true })
    window.removeEventListener('resize', moved)
    if (frame !== null) cancelAnimationFrame(frame)
  }
}
