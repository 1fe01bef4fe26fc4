// The ticks of an el-table follow the page's own selection, never the other way round: the
// table keeps no selection of its own (no `reserve-selection`), so whatever empties or trims
// the page's ids (a reload, a batch, a tab change, another page) clears the ticks with them,
// and what the user ticks reaches the page only through `choose`. A selection the page keeps
// across pages shows again on the rows of each page it holds.
import { nextTick, watch, type Ref } from 'vue'

export interface TickableTable<Row> {
  clearSelection: () => void
  toggleRowSelection: (row: Row, selected?: boolean) => void
}

export interface TableSelectionOptions<Row> {
  table: Ref<TickableTable<Row> | null>
  /** The rows the table shows. */
  rows: () => readonly Row[]
  /** The ids the page holds selected: the one truth. */
  selectedIds: () => readonly string[]
  idOf: (row: Row) => string
  /** The user ticked these rows of the table: the page decides what it keeps (the ticks then show that). */
  choose: (rows: Row[]) => void
}

export function useTableSelection<Row>(options: TableSelectionOptions<Row>) {
  let showing = false

  function show(): void {
    showing = true
    try {
      const table = options.table.value
      if (!table) return
      const ids = new Set(options.selectedIds())
      table.clearSelection()
      for (const row of options.rows()) if (ids.has(options.idOf(row))) table.toggleRowSelection(row, true)
    } finally {
      showing = false
    }
  }

  // new rows: the table drops its ticks by itself (and says so) before they are shown again;
  // that is not the user unticking
  watch(options.rows, () => void (showing = true), { flush: 'sync' })
  // after the table took in new rows
  watch([() => options.selectedIds().join('\n'), options.rows, options.table], () => void nextTick(show), { flush: 'post' })

  return {
    /** For `@selection-change`; the table's own answers to `show` are not the user's. */
    onSelectionChange(rows: Row[]): void {
      if (!showing) options.choose(rows)
    },
    show,
  }
}
