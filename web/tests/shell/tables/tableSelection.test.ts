// The shared table selection: the ticks show the page's ids, rows coming and going never
// change those ids by themselves, and what the user ticks reaches the page.
import { flushPromises, mount } from '@vue/test-utils'
import { ElTable, ElTableColumn } from 'element-plus'
import { afterEach, expect, test } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { useTableSelection, type TickableTable } from '../../../shell/tables/tableSelection'

interface Row { id: string }
const page = (...ids: string[]): Row[] => ids.map((id) => ({ id }))

function mountTable(first: Row[], kept: string[]) {
  const rows = ref<Row[]>(first)
  const selected = ref<string[]>(kept)
  const chosen: string[][] = []
  const Host = defineComponent({
    setup() {
      const table = ref<TickableTable<Row> | null>(null)
      const ticks = useTableSelection<Row>({
        table,
        rows: () => rows.value,
        selectedIds: () => selected.value,
        idOf: (row) => row.id,
        // the page keeps the ids of other pages and takes this page's ticks
        choose: (picked) => {
          chosen.push(picked.map((r) => r.id))
          const shown = new Set(rows.value.map((r) => r.id))
          selected.value = [...selected.value.filter((id) => !shown.has(id)), ...picked.map((r) => r.id)]
        },
      })
      return () =>
        h(ElTable, { ref: table, data: rows.value, rowKey: 'id', onSelectionChange: ticks.onSelectionChange }, () => [
          h(ElTableColumn, { type: 'selection', width: 44 }),
          h(ElTableColumn, { prop: 'id', label: 'id' }),
        ])
    },
  })
  const wrapper = mount(Host, { attachTo: document.body })
  const ticked = () => (wrapper.findComponent(ElTable).vm as unknown as { getSelectionRows: () => Row[] }).getSelectionRows().map((r) => r.id)
  return { wrapper, rows, selected, chosen, ticked }
}

afterEach(() => {
  document.body.innerHTML = ''
})

test('ticks follow the ids across pages; the table dropping its ticks for new rows is not the user', async () => {
  const t = mountTable(page('a', 'b'), ['b', 'x'])
  await flushPromises()
  expect(t.ticked()).toEqual(['b'])
  // another page, then back: the kept ids are untouched and show again
  t.rows.value = page('x', 'y')
  await flushPromises()
  expect([t.ticked(), t.selected.value]).toEqual([['x'], ['b', 'x']])
  t.rows.value = page('a', 'b')
  await flushPromises()
  expect([t.ticked(), t.selected.value, t.chosen]).toEqual([['b'], ['b', 'x'], []])
})

test('the page emptying its ids clears the ticks; a user tick reaches the page', async () => {
  const t = mountTable(page('a', 'b'), ['a', 'b'])
  await flushPromises()
  expect(t.ticked()).toEqual(['a', 'b'])
  t.selected.value = []
  await flushPromises()
  expect(t.ticked()).toEqual([])
  await t.wrapper.findAll('.el-table__body .el-checkbox')[1]!.trigger('click')
  await flushPromises()
  expect([t.chosen, t.selected.value, t.ticked()]).toEqual([[['b']], ['b'], ['b']])
})
