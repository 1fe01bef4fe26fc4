// Reading a settlement history and its commissions against the stand-in.
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { ordersApi } from '../../../orders/api'
import { loadSettlementHistory } from '../../../orders/settlement/load'
import { expectConsole } from '../../helpers/console'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'

describe.skipIf(!standInAvailable)('settlement history against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let orderId = ''
  beforeAll(async () => {
    await standIn.reset()
    await signInAs('finance')
    // the seeded order that was settled, revised and settled again
    const orders = await ordersApi.listOrders({ per_page: 500, status: 'completed' })
    for (const o of orders.data) {
      const { history } = await loadSettlementHistory(String(o.order_id))
      if (history.length === 2) orderId = String(o.order_id)
    }
  })
  beforeEach(async () => {
    await signInAs('finance')
    await standIn.clearRequests()
  })
  afterEach(() => standIn.clearRules())

  const failed = (status: number) => new RegExp(`^GET http://127\\.0\\.0\\.1:\\d+/api/commission-records\\?\\S* ${status} `)
  const commissionRequests = async () => (await standIn.requests()).filter((r) => r.path === '/api/commission-records')

  test('history and the order\'s commissions, asked by its id', async () => {
    const { history, commissions } = await loadSettlementHistory(orderId)
    expect(history.map((v) => v.status)).toEqual(['settled', 'revised'])
    expect(commissions.length).toBeGreaterThanOrEqual(2)
    expect(commissions.every((c) => c.order_id === orderId)).toBe(true)
    expect((await commissionRequests()).map((r) => r.query)).toEqual([{ page: '1', per_page: '100', order_id: orderId }])
  })

  test('pages are read while the total says there are more; other orders\' rows are dropped', async () => {
    const page = (data: object[], current: number) => ({
      method: 'GET', path: '/api/commission-records', times: 1,
      fail: { status: 200, body: { code: 0, message: 'success', data: { data, total: 103, current_page: current, per_page: 100 }, errors: null } },
    })
    const foreign = Array.from({ length: 99 }, (_, i) => ({ commission_id: `x${i}`, order_id: 'another-order', amount: 1 }))
    await standIn.rule(page([...foreign, { commission_id: 'own-1', order_id: orderId }], 1))
    await standIn.rule(page([{ commission_id: 'own-2', order_id: orderId }, { commission_id: 'own-3', order_id: orderId }, { commission_id: 'y', order_id: 'another-order' }], 2))
    const { commissions } = await loadSettlementHistory(orderId)
    expect((await commissionRequests()).map((r) => [r.query.page, r.query.order_id])).toEqual([['1', orderId], ['2', orderId]])
    expect(commissions.map((c) => c.commission_id)).toEqual(['own-1', 'own-2', 'own-3'])
  })

  test('without the commissions right the history still loads; other failures fail', async () => {
    await standIn.rule({ method: 'GET', path: '/api/commission-records', times: 1, fail: { status: 403 } })
    const { history, commissions } = await loadSettlementHistory(orderId)
    expect([history.length, commissions]).toEqual([2, []])
    await expectConsole('error', failed(403))
    await standIn.rule({ method: 'GET', path: '/api/commission-records', times: 1, fail: { status: 500 } })
    await expect(loadSettlementHistory(orderId)).rejects.toMatchObject({ status: 500 })
    await expectConsole('error', failed(500))
  })
})
