import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { couponsApi } from '../../marketing/api'
import { couponType, customerCouponRecord, eventStatus, eventWriteBody, serverDay } from '../../marketing/rules'
import { useMarketingStore } from '../../marketing/store'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe('marketing rules', () => {
  test.each<[Record<string, unknown>, string]>([
    [{ status: ' Preparing ' }, 'upcoming'],
    [{ status: '筹备中' }, 'upcoming'],
    [{ event_status_code: 'running', status: 'upcoming' }, 'ongoing'],
    [{ status: '进行中' }, 'ongoing'],
    [{ status: 'cancelled' }, 'ended'],
    [{}, 'ended'],
  ])('event %j reads %s', (record, status) => {
    expect(eventStatus(record)).toBe(status)
  })

  test.each<[unknown, string | undefined]>([
    ['2026-05-05', '2026-05-05T00:00:00+08:00'],
    ['2026-05-05T18:30:00Z', '2026-05-05T00:00:00+08:00'],
    ['2026-02-30', undefined],
    ['05/05/2026', undefined],
    ['', undefined],
    [null, undefined],
  ])('day %j is sent as %j', (day, sent) => {
    expect(serverDay(day)).toBe(sent)
  })

  test('event body: trimmed texts, the organiser, malformed days left out', () => {
    expect(eventWriteBody({ name: ' 春季会销 ', start_date: '2026-05-05', end_date: 'x', location: '朝阳总店', description: '' }, 'u1')).toEqual({
      name: '春季会销', start_date: '2026-05-05T00:00:00+08:00', location: '朝阳总店', description: '', organizer_user_id: 'u1',
    })
  })

  test.each([
    ['fixed_amount', 'fixed'], ['固定券', 'fixed'], ['PERCENT', 'percentage'], ['折扣券', 'percentage'], ['直发券', 'direct'], ['voucher', 'fixed'],
  ])('coupon type %s reads %s', (value, type) => {
    expect(couponType(value)).toBe(type)
  })

  test.each<[string, Record<string, unknown>, string, Record<string, unknown>]>([
    ['a gift issue (type in capitals)', { id: 'g1', record_type: 'GIFT', item_name: '保温杯', scene: '会销', quantity: '2', status: 'pending' }, 'issue-records', { id: 'g1', record_id: 'g1', record_type: '礼品', status: '待领取', tone: 'warn', title: '保温杯', subtitle: '会销', quantity: 2, record_status: 'pending' }],
    ['a coupon issue', { record_id: 'c1', record_type: 'coupon' }, 'issue-records', { record_type: '优惠券', status: '待使用', tone: 'info', quantity: 0 }],
    ['a gift collected', { record_id: 'g2', record_type: 'gift' }, 'usage-records', { status: '已领取', tone: 'success', tab: 'usage-records' }],
    ['a coupon used, its own fields kept', { record_id: 'c2', record_type: 'package', order_no: 'TO1' }, 'usage-records', { record_type: '优惠券', status: '已使用', order_no: 'TO1' }],
  ])('%s', (_name, server, list, expected) => {
    expect(customerCouponRecord(server, list as 'issue-records')).toMatchObject(expected)
  })
})

describe.skipIf(!standInAvailable)('marketing store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    await signInAs('manager')
    await standIn.clearRequests()
  })
  afterEach(() => standIn.clearRules())

  async function giftHolder(): Promise<string> {
    const gift = (await couponsApi.listMarketingRecords({ record_type: 'gift', action: 'issue', status: 'pending', per_page: 500 })).data[0]!
    return String(gift.customer_id)
  }

  test('loads issue and usage records of a customer; loading twice keeps one copy; an empty id asks nothing', async () => {
    const store = useMarketingStore()
    expect(await store.loadCustomerCouponRecords('  ')).toEqual([])
    expect(await standIn.requests()).toEqual([])
    const customer = await giftHolder()
    const first = await store.loadCustomerCouponRecords(customer)
    const asked = (await standIn.requests()).map((r) => [r.path, r.query])
    expect(asked).toEqual(
      expect.arrayContaining([
        ['/api/coupon-records/issue', { customer_id: customer, page: '1', per_page: '500' }],
        ['/api/coupon-records/usage', { customer_id: customer, page: '1', per_page: '500' }],
      ]),
    )
    expect(first.length).toBeGreaterThan(0)
    expect(first.findIndex((r) => r.tab === 'usage-records')).not.toBe(0)
    await store.loadCustomerCouponRecords(customer)
    expect(store.customerCoupons).toHaveLength(first.length)
    expect(store.getCustomerCouponByID(first[0]!.record_id)?.customer_id).toBe(customer)
  })

  test('redeeming a gift: posted once, reloaded; again, or a coupon, answers without a request', async () => {
    const store = useMarketingStore()
    const customer = await giftHolder()
    const records = await store.loadCustomerCouponRecords(customer)
    const gift = records.find((r) => r.record_type === '礼品' && r.tab === 'issue-records')!
    const answer = await store.redeemGiftRecord(gift.record_id)
    expect(answer).toMatchObject({ success: true, message: '礼品已领取' })
    expect(answer.records.some((r) => r.record_id === gift.record_id)).toBe(false)
    expect(answer.records.some((r) => r.record_type === '礼品' && r.tab === 'usage-records')).toBe(true)
    expect((await standIn.requests()).filter((r) => r.method === 'POST').map((r) => r.path)).toEqual([`/api/coupon-records/${gift.record_id}/redeem`])

    await standIn.clearRequests()
    const collected = answer.records.find((r) => r.record_type === '礼品' && r.tab === 'usage-records')!
    expect(await store.redeemGiftRecord(collected.record_id)).toMatchObject({ success: false, message: '该礼品已领取，不能重复兑换' })
    const coupon = answer.records.find((r) => r.record_type === '优惠券')
    if (coupon) expect(await store.redeemGiftRecord(coupon.record_id)).toMatchObject({ success: false, message: '未找到礼品发放记录' })
    expect(await store.redeemGiftRecord('unknown')).toMatchObject({ success: false, message: '未找到礼品发放记录', records: [] })
    expect(await standIn.requests()).toEqual([])
  })

  test('a server refusal rejects and leaves the records as they were', async () => {
    const store = useMarketingStore()
    const customer = await giftHolder()
    const records = await store.loadCustomerCouponRecords(customer)
    const gift = records.find((r) => r.record_type === '礼品' && r.tab === 'issue-records')
    if (!gift) return
    await standIn.rule({ path: `/api/coupon-records/${gift.record_id}/redeem`, fail: { status: 409, body: { code: 409, message: '该礼品已领取，不能重复兑换', data: null } }, times: 1 })
    await expect(store.redeemGiftRecord(gift.record_id)).rejects.toThrow('该礼品已领取，不能重复兑换')
    expect(store.customerCoupons).toEqual(records)
    await expectConsole('error', notOkAnswer('POST', `/api/coupon-records/${gift.record_id}/redeem`, 409))
  })

  test('a gift redeemed while its records could not be read again: done, with a warning; a second press sends nothing', async () => {
    const store = useMarketingStore()
    const customer = await giftHolder()
    const gift = (await store.loadCustomerCouponRecords(customer)).find((r) => r.record_type === '礼品' && r.tab === 'issue-records')!
    await standIn.clearRequests()
    await standIn.rule({ method: 'GET', path: '/api/coupon-records*', fail: { status: 500, body: { code: 500, message: '礼品服务维护中', data: null } } })
    expect(await store.redeemGiftRecord(gift.record_id)).toMatchObject({ success: true, refreshFailed: true, message: '礼品已领取，礼品记录刷新失败：礼品服务维护中' })
    await standIn.clearRules()
    await expectConsole('error', / 500 /, { optional: true })
    expect(await store.redeemGiftRecord(gift.record_id)).toMatchObject({ success: false, message: '该礼品已领取，不能重复兑换' })
    expect((await standIn.requests()).filter((r) => r.method === 'POST')).toHaveLength(1)
  })
})
