// Departure mappings from and to the server, and the store's load sequence
// and save against the stand-in.
import { setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test } from 'vitest'
import { createApp } from 'vue'
import { clearAuthToken, configureApiClient } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { createStoreContainer } from '../../core/stores/container'
import {
  capacityOrder,
  departurePayload,
  departureRecord,
  groundArrangement,
  isCapacitySelectable,
  newDepartureRecord,
  reservedOrderRow,
  rosterTourist,
  touristTypeLabel,
} from '../../departures/mappers'
import { isServerDepartureId, useDepartureStore } from '../../departures/store'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe('departure mappings', () => {
  test.each([
    [{ status: 'recruiting', max_capacity: 30, booked_seats: 30 }, 'full'],
    [{ status: 'recruiting', max_capacity: 0, booked_seats: 5 }, 'recruiting'],
    [{ status: 'DEPARTED' }, 'in_progress'],
    [{ status: 'completed', total_seats: 10, current_count: 10 }, 'completed'],
    [{ status: 'cancelled' }, 'cancelled'],
  ])('%j reads %s', (source, status) => expect(departureRecord(source).status).toBe(status))

  test('a record: first present field wins, dates cut, leader, settled figures only when sent', () => {
    const record = departureRecord({
      id: 'd1', product_id: 'p1', departure_date: '2026-07-01T00:00:00Z', return_date: '2026-07-05', price_adult: '1999', total_seats: 20, current_count: 3, pending_seats: 2,
      accounting_status: 'settled', leader: { name: ' 王导 ', employee_id: 'e9' }, settled_income: null, settled_cost: 12,
    })
    expect(record).toMatchObject({ id: 'd1', departureDate: '2026-07-01', adultPrice: 1999, maxCapacity: 20, confirmedCount: 3, pendingCount: 2, accountingStatus: 'pending', leaderName: '王导', operatorName: '王导', leaderId: 'e9', settledCost: 12 })
    expect(record).not.toHaveProperty('settledIncome')
    expect(departureRecord({ accounting_status: 'Accounted' }).accountingStatus).toBe('accounted')
    expect(departureRecord({})).not.toHaveProperty('leaderId')
    // the label still reads pending; the record keeps that it is settled, which 报账 is judged by
    expect(record.settled).toBe(true)
    expect(departureRecord({ accounting_status: 'accounted' })).not.toHaveProperty('settled')
  })

  test('write body: full sent as recruiting, leader by name, absent values left out', () => {
    const record = { ...newDepartureRecord('local-1', '2026-01-02'), productId: 'p1', status: 'full' as const, leaderName: '王海燕', maxCapacity: 30 }
    const employees = [{ id: 'e1', name: '王海燕' }]
    expect(departurePayload(record, employees)).toEqual({
      product_id: 'p1', departure_date: '2026-01-02', adult_price: 0, price_adult: 0, total_seats: 30, max_capacity: 30, leader_id: 'e1', status: 'recruiting',
    })
    expect(departurePayload({ ...record, leaderName: '无此人' }, employees)).not.toHaveProperty('leader_id')
  })

  test('capacity orders: only finance-confirmed full payments are selectable', () => {
    const full = capacityOrder({ order_id: 'o1', is_fully_paid: true, capacity_status: 'pending', capacity_seats: 2, tourists: [{ name: 'a', display_tourist_type: 'child_no_bed' }] })
    const review = capacityOrder({ order_id: 'o2', is_fully_paid: false, finance_payment_status: 'pending_review', capacity_status: 'pending' })
    const deposit = capacityOrder({ order_id: 'o3', is_fully_paid: 'true', payment_status: 'partial', capacity_status: 'rejected', contact_person: '联系人' })
    expect([full.collectionStatus, review.collectionStatus, deposit.collectionStatus]).toEqual(['已确认全款', '待财务确认', '已登记定金'])
    expect([full, review, deposit].map(isCapacitySelectable)).toEqual([true, false, false])
    expect([full.tourists[0]!.touristType, deposit.capacityStatus, deposit.customerName]).toEqual(['不占床儿童', '已驳回', '联系人'])
  })

  test('tourist types, roster, reserved orders, arrangements', () => {
    expect(['ADULT', 'senior', '领队', 'vip', ''].map(touristTypeLabel)).toEqual(['成人', '老人', '领队', '其他', ''])
    expect(rosterTourist({ order_tourist_id: 't1', gender: 'female', tourist_type: 'adult' })).toMatchObject({ id: 't1', gender: '男', touristType: 'adult' })
    expect([reservedOrderRow({ status: 'processing', adult_count: 2, child_count: 1, baby_count: 1 }), reservedOrderRow({ status: 'weird' })].map((r) => [r.statusLabel, r.touristCount])).toEqual([
      ['预留', 4],
      ['未知状态', 0],
    ])
    expect(groundArrangement({ id: 'g', agent_id: 'a1', cost: 500, payable_status: 'partially_paid', items: { region: '昆明' } }, { a1: '云南地接' })).toMatchObject({
      name: '云南地接', source: 'system', address: '昆明', totalCost: 500, payableAmount: 500, payableStatus: '部分支付', confirmationStatus: '待确认',
    })
  })

  test('a server id is a UUID; a new record carries a local placeholder', () => {
    expect([isServerDepartureId('3f2c1a9e-8b7d-4c6e-9f10-2a3b4c5d6e7f'), isServerDepartureId('local-1'), isServerDepartureId('')]).toEqual([true, false, false])
  })
})

describe.skipIf(!standInAvailable)('departure store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    clearAuthToken()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    await useSessionStore().login('admin', DEMO_PASSWORD)
  })

  test('two list loads one after the other: only the second one\'s rows remain', async () => {
    const store = useDepartureStore()
    await standIn.rule({ path: '/api/tour-departures', delayHeadersMs: 400, times: 1 })
    const first = store.load({ desktop_status: 'cancelled' })
    const second = store.load({ desktop_status: 'full' })
    await Promise.all([first, second])
    expect(store.items.map((d) => d.status)).toEqual(['full'])
    expect([store.loading, store.loaded]).toEqual([false, true])
  })

  test('save creates a record with a local id and updates one with a server id, whatever items holds', async () => {
    const store = useDepartureStore()
    await store.ensureReferences()
    const product = store.productOptions[0]!
    const fresh = { ...newDepartureRecord('local-new'), productId: product.value, departureDate: '2031-03-01', maxCapacity: 12 }
    const saved = await store.save(fresh)
    expect(isServerDepartureId(saved.id)).toBe(true)
    store.items = []
    await store.save({ ...saved, maxCapacity: 14 })
    const puts = (await standIn.requests()).filter((r) => r.method === 'PUT' && r.path === `/api/tour-departures/${saved.id}`)
    expect(puts).toHaveLength(1)
    expect(store.getByID(saved.id)?.maxCapacity).toBe(14)
  })
})
