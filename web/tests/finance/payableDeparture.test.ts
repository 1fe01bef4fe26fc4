// @vitest-environment jsdom
// 新增应付's departure: an agency has more departures than one list holds, so the recent ones are
// offered and any other is found by what is typed.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import type { ApiQuery } from '../../core/api/types'
import type { FinanceOps } from '../../finance/actions/ops'
import FinanceBusinessActionDialog from '../../finance/components/FinanceBusinessActionDialog.vue'
import { freshStores } from '../helpers/signIn'
import { waitUntil } from '../helpers/wait'

const global = { components: { ElDialog: WebModeDialog } }
const departure = (n: number) => ({ departure_id: `d${n}`, product_name: n === 0 ? '三亚五日游' : `线路${n}`, departure_no: `T${n}` })
// 120 departures by date, the oldest one a 三亚 tour
const all = Array.from({ length: 120 }, (_, i) => departure(i))

beforeEach(() => freshStores())
afterEach(() => {
  vi.useRealTimers()
  document.body.innerHTML = ''
})

test('the recent departures first, an older one found by its name', async () => {
  const asked: ApiQuery[] = []
  const ops = {
    listTourDepartures: async (query: ApiQuery) => {
      asked.push(query)
      const keyword = String(query.keyword ?? '')
      // the recent ones: all but the first 60
      const found = all.filter((d, i) => d.product_name.includes(keyword) && (query.date_from === undefined || i >= 60))
      return { data: found.slice(0, Number(query.per_page)), total: found.length }
    },
  } as unknown as FinanceOps
  const wrapper = mount(FinanceBusinessActionDialog, { props: { mode: 'payable-create', row: null, ops, defaultDate: '2026-03-02' }, global, attachTo: document.body })
  await flushPromises()
  // the departures' options (the form's other lists have theirs too)
  const options = () => [...document.querySelectorAll('.el-select-dropdown__item')].map((o) => o.textContent?.trim() ?? '').filter((t) => / · T\d+$/.test(t))
  ;(document.querySelector('.finance-action__departure .el-select__wrapper') as HTMLElement).click()
  await waitUntil('the recent departures', () => expect(options().length).toBeGreaterThan(0))
  expect(asked[0]).toMatchObject({ page: 1, per_page: 50, date_from: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) })
  expect(options()).not.toContain('三亚五日游 · T0')

  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  const input = document.querySelector('.finance-action__departure input') as HTMLInputElement
  input.value = '三亚'
  input.dispatchEvent(new Event('input'))
  await vi.advanceTimersByTimeAsync(1000)
  vi.useRealTimers()
  await flushPromises()
  expect(asked.at(-1)).toMatchObject({ keyword: '三亚' })
  await waitUntil('the found departure', () => expect(options()).toEqual(['三亚五日游 · T0']))
  wrapper.unmount()
})
