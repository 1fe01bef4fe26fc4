import { describe, expect, test } from 'vitest'
import { nextTick } from 'vue'
import { useListFilters } from '../../shell/listFilters'

const empty = () => ({ name: '', status: 'all', dates: null as [string, string] | null })

describe('list filters', () => {
  test.each([
    ['only the typed name was set', { name: '王' }],
    ['a choice was set', { status: 'active' }],
    ['a choice and the typed name', { name: '王', status: 'active' }],
    ['a date range', { dates: ['2026-01-01', '2026-01-31'] as [string, string] }],
    ['nothing was set', {}],
  ])('重置 when %s: every filter empty, one reload', async (_case, set) => {
    let reloads = 0
    const { filters, reset } = useListFilters(empty, () => (reloads += 1), { onSearch: ['name'] })
    Object.assign(filters, set)
    await nextTick()
    reloads = 0
    reset()
    await nextTick()
    expect([filters, reloads]).toEqual([empty(), 1])
  })

  test('a choice reloads at once; the typed name waits for the search', async () => {
    let reloads = 0
    const { filters } = useListFilters(empty, () => (reloads += 1), { onSearch: ['name'] })
    filters.name = '王'
    await nextTick()
    expect(reloads).toBe(0)
    filters.status = 'active'
    await nextTick()
    expect(reloads).toBe(1)
  })
})
