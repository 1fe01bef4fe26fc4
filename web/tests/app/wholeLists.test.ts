// Lists read whole for a picker, a tab or a panel: a list longer than one page is
// read to its end, never cut at the first page.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { useGoodsStore } from '../../goods/store'
import { directActivityData } from '../../marketing/panel/dataSource'
import { customerContributions as marketingContributions } from '../../marketing/customerContributions'
import { customerContributions as orderContributions } from '../../orders/customerContributions'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

type Rows = { length: number }

describe.skipIf(!standInAvailable)('lists read whole', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    setActivePinia(createPinia())
    await signInAs('admin')
    await standIn.clearRules()
  })

  // the service answers a full first page and names one row more
  const served = async (path: string, perPage: number) => {
    const rows = (from: number, count: number) => Array.from({ length: count }, (_, i) => ({ id: `r${from + i}`, category_id: `r${from + i}`, name: `第${from + i}行` }))
    const page = (data: object[], current: number) => ({
      method: 'GET', path, times: 1,
      fail: { status: 200, body: { code: 0, message: 'success', data: { data, total: perPage + 1, current_page: current, per_page: perPage }, errors: null } },
    })
    await standIn.rule(page(rows(0, perPage), 1))
    await standIn.rule(page(rows(perPage, 1), 2))
  }
  const rowsOf = (answer: unknown): Rows => (Array.isArray(answer) ? answer : (answer as { data: Rows }).data)

  test.each<[string, string, number, () => Promise<unknown>]>([
    ['an activity\'s orders', '/api/orders', 200, () => directActivityData().listEventOrders('event-1')],
    ['a customer\'s orders', '/api/orders', 500, () => orderContributions.orders.listOrders('customer-1')],
    ['a customer\'s issued coupons', '/api/coupon-records/issue', 500, () => marketingContributions.coupons.issueRecords('customer-1')],
    ['the goods categories', '/api/goods/categories', 500, () => useGoodsStore().loadCategories()],
  ])('%s: every row of two pages', async (_name, path, perPage, read) => {
    await served(path, perPage)
    expect(rowsOf(await read()).length).toBe(perPage + 1)
  })
})
