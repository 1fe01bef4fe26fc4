// A product's departures and orders as the service counts them (the delete's precheck).
import { beforeEach, describe, expect, test } from 'vitest'
import { apiRequest, configureApiClient } from '../../core/api/client'
import { productsApi } from '../../products/api'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

type Page = { data: Record<string, unknown>[]; total: number }

describe.skipIf(!standInAvailable)('productUse against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    await signInAs('admin')
  })

  test('the totals of the whole service, not of a loaded page', async () => {
    const departure = (await apiRequest<Page>('tour-departures', { query: { per_page: 1 } })).data[0]!
    const id = String(departure.product_id)
    const all = async (path: string) => (await apiRequest<Page>(path, { query: { product_id: id, per_page: 500 } })).data.length
    const use = await productsApi.productUse(id)
    expect(use).toEqual({ departures: await all('tour-departures'), orders: await all('orders') })
    expect(use.departures).toBeGreaterThan(0)
    expect(await productsApi.productUse('0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f')).toEqual({ departures: 0, orders: 0 })
  })

  test('a count the account may not read is unknown, the other still counts', async () => {
    const id = String((await apiRequest<Page>('tour-departures', { query: { per_page: 1 } })).data[0]!.product_id)
    await standIn.rule({ path: '/api/orders', fail: { status: 403, body: { code: 403, message: '无权查看订单' } }, times: 1 })
    const use = await productsApi.productUse(id)
    expect(use.orders).toBeNull()
    expect(use.departures).toBeGreaterThan(0)
    await expectConsole('error', /^GET http:\/\/127\.0\.0\.1:\d+\/api\/orders\?\S* 403 /)
  })
})
