// The ticks of an el-table follow the page's own selection, never the other way round: the
// table keeps no selection of its own (no `reserve-selection`), so whatever empties or trims
// the page's copy (a reload, a batch, a tab change, another page) clears the ticks with it,
// and what the user ticks reaches the page only through `choose`.
import { nextTick, watch, type Ref } from 'vue'

export interface TickableTable<Row> {
  clearSelection: () => void
  toggleRowSelection: (row: Row, selected?: boolean) => void
}

export interface TableSelectionOptions<Row> {
  table: Ref<TickableTable<Row> | null>
  /** The rows the table shows. */
  rows: () => readonly Row[]
  /** The page's selection: the one truth. */
  selected: () => readonly Row[]
  idOf: (row: Row) => string
  /** The user ticked: the page decides what it keeps (the ticks then show that). */
  choose: (rows: Row[]) => void
}

export function useTableSelection<Row>(options: TableSelectionOptions<Row>) {
  let showing = false

  function show(): void {
    const table = options.table.value
    if (!table) return
    const ids = new Set(options.selected().map(options.idOf))
    showing = true
    try {
      table.clearSelection()
      for (const row of options.rows()) if (ids.has(options.idOf(row))) table.toggleRowSelection(row, true)
    } finally {
      showing = false
    }
  }

  // after the table took in new rows
  watch([() => options.selected().map(options.idOf).join('\n'), options.rows, options.table], () => void nextTick(show), { flush: 'post' })

  return {
    /** For `@selection-change`; the table's own answers to `show` are not the user's. */
    onSelectionChange(rows: Row[]): void {
      if (!showing) options.choose(rows)
    },
    show,
  }
}
