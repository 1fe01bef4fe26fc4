// The order form's rules: money, price options and defaults, the bookable
// rule, coupons, edit adjustment and pricing signature, collection amounts and
// the balance split, the order of the checks, the handed-on record, tourists.
import { afterEach, describe, expect, test, vi } from 'vitest'
import { orderWriteBody } from '../../orders/record'
import { orderFormCheck, type CheckContext } from '../../orders/form/checks'
import { collectionAmounts, methodChoices, newBalancePaymentKey, recomputeSplit, typeBalancePart, typeOtherPart, type CollectionForm } from '../../orders/form/collection'
import { couponDiscount, couponOptions, isCouponEligible } from '../../orders/form/coupons'
import { departureLabel, isDepartureBookable, routesOffered } from '../../orders/form/departures'
import { editAdjustment, normalizeOrderType, preservePrices, pricingSignature, REPRICE_REFUSAL, storedSignatureSide } from '../../orders/form/edit'
import { handedOnRecord, provisionalNumber } from '../../orders/form/handedOn'
import { m, mp } from '../../orders/form/money'
import { applyOption, defaultOption, productPriceOptions, reapply, retype, touristSettlementCost } from '../../orders/form/priceOptions'
import { DEFAULT_FEE_PACKAGES, type OrderFormState } from '../../orders/form/state'
import { inTimeZone } from '../helpers/timeZone'
import { cleanIdCard, readRelative, samePerson, suggestedTourists, type TouristEntry } from '../../orders/form/tourists'

describe('money', () => {
  test.each<[unknown, number, number]>([
    [1.005, 1.01, 1.01],
    [0.285, 0.29, 0.29],
    [2.675, 2.68, 2.68],
    [-3, -3, 0],
    ['12.345', 12.35, 12.35],
    ['x', 0, 0],
  ])('m(%j) = %d, positive %d', (x, value, positive) => {
    expect(m(x)).toBe(value)
    expect(mp(x)).toBe(positive)
  })
})

describe('price options', () => {
  test('no own options: standard prices from the adult price 1999', () => {
    const options = productPriceOptions({ adult_price: 1999 }, { offline: false })
    expect(options.map((o) => [o.value, o.label, o.price, o.settlement])).toEqual([
      ['adult-standard', '成人标准价 ￥1,999.00', 1999, 1559],
      ['child-standard', '儿童价 ￥1,599.00', 1599, 1247],
      ['single-room', '单房差 ￥600.00', 600, 400],
      ['manual', '手动输入', 0, 0],
    ])
  })

  test('own options: active ones with a price, sorted, ids and labels by fallbacks; the event price only without own options', () => {
    const product = {
      adult_price: 100,
      price_options: [
        { id: 'b', name: '豪华', price: 3000, sort: 2, cost: 2000 },
        { price_option_id: 'a', description: '经济', adult_price: 1000, sort: 1, settlement_price: 800 },
        { label: '停售', price: 1, status: ' Disabled ' },
        { price: -1 },
        'junk',
        { unit_price: 50 },
      ],
    }
    expect(productPriceOptions(product, { offline: false }).map((o) => [o.value, o.label, o.settlement])).toEqual([
      ['a', '经济 ￥1,000.00', 800],
      ['b', '豪华 ￥3,000.00', 2000],
      ['price-option-6', '价格 6 ￥50.00', 0],
      ['manual', '手动输入', 0],
    ])
    expect(productPriceOptions({ adult_price: 100 }, { offline: false, activityPrice: 88 })[0]?.price).toBe(88)
    expect(productPriceOptions({ amount: 'x' }, { offline: false }).map((o) => o.value)).toEqual(['manual'])
    expect(productPriceOptions(null, { offline: false })).toEqual([])
    expect(productPriceOptions(product, { offline: true }).map((o) => o.value)).toEqual(['manual'])
  })

  test('an edited order keeps its historical options first', () => {
    const options = productPriceOptions({ adult_price: 100 }, { offline: false, editTourists: [{ tourist_price_option_id: 'old-1', tourist_price: 1234.5 }, { tourist_price_option_id: 'adult-standard' }] })
    expect(options[0]).toEqual({ value: 'old-1', label: '历史价格', price: 1234.5, settlement: 0 })
    expect(options.filter((o) => o.value === 'adult-standard')).toHaveLength(1)
  })

  const options = productPriceOptions({ price_options: [{ id: 'p1', name: '成人价', price: 1000 }, { id: 'p2', name: 'Child fare', price: 500 }] }, { offline: false })
  test.each<[string, string, boolean, string]>([
    ['adult by label', 'adult', false, 'p1'],
    ['child by label (any case)', 'child', false, 'p2'],
    ['baby takes the adult rule', 'baby', false, 'p1'],
    ['offline is manual', 'adult', true, 'manual'],
  ])('default: %s', (_name, type, offline, value) => {
    expect(defaultOption(type, options, offline)?.value).toBe(value)
  })

  test('setting, reapplying and retyping', () => {
    const t = { tourist_type: 'adult', tourist_price_option_id: '', tourist_price_label: '', tourist_price: 0 }
    const manual = applyOption({ ...t, tourist_price: 321 }, options.at(-1))
    expect([manual.tourist_price_option_id, manual.tourist_price]).toEqual(['manual', 321])
    expect(applyOption({ ...t, tourist_price: -5 }, options.at(-1)).tourist_price).toBe(0)
    expect(reapply({ ...t, tourist_price_option_id: 'gone' }, options, false).tourist_price_option_id).toBe('p1')
    expect(reapply(manual, options, false).tourist_price).toBe(321)
    expect(reapply(manual, [], false)).toMatchObject({ tourist_price_option_id: '', tourist_price: 0 })
    expect(retype(applyOption(t, options[0]), 'child', options, false).tourist_price).toBe(500)
    expect(retype(manual, 'child', options, false).tourist_price_option_id).toBe('manual')
    expect(touristSettlementCost(manual, options)).toBe(250)
    expect(touristSettlementCost({ ...t, tourist_price_option_id: 'p1', tourist_price: 1000 }, [{ value: 'p1', label: '', price: 1000, settlement: 777 }])).toBe(777)
  })
})

describe('bookable departures', () => {
  const today = '2026-12-16'
  const d = (over: Record<string, unknown>) => ({ id: 'd1', productName: '云南', departureDate: today, status: 'recruiting', maxCapacity: 20, confirmedCount: 19, pendingCount: 0, ...over })
  test.each<[string, Record<string, unknown>, boolean]>([
    ['today with one seat', {}, true],
    ['full', { status: 'full' }, false],
    ['20 seats, 12 confirmed, 8 pending', { confirmedCount: 12, pendingCount: 8 }, false],
    ['yesterday', { departureDate: '2026-12-15' }, false],
    ['no date', { departureDate: '' }, false],
    ['cancelled', { status: 'cancelled' }, false],
    ['in progress', { status: 'in_progress' }, false],
    ['absent numbers', { maxCapacity: undefined, confirmedCount: undefined, pendingCount: undefined }, false],
  ])('%s', (_name, over, bookable) => {
    expect(isDepartureBookable(d(over), today)).toBe(bookable)
  })
  describe('on the agency\'s calendar', () => {
    afterEach(() => vi.useRealTimers())
    test('without a given today, one that is over in Shanghai is not offered', () => {
      vi.useFakeTimers({ toFake: ['Date'] })
      vi.setSystemTime(new Date('2026-12-16T17:30:00Z')) // 12-17 01:30 in Shanghai
      expect([isDepartureBookable(d({ departureDate: '2026-12-16' })), isDepartureBookable(d({ departureDate: '2026-12-17' }))]).toEqual([false, true])
    })
  })
  test('the edited order\'s own departure always passes; labels', () => {
    expect(isDepartureBookable(d({ status: 'full' }), today, 'd1')).toBe(true)
    expect(departureLabel(d({}))).toBe('2026-12-16 - 云南（剩余 1 位）')
    expect(departureLabel(d({}), true)).toBe('2026-12-16 - 云南（剩余1位）')
  })
  test('routes on sale or the event\'s', () => {
    const products = [{ id: 'p1', title: '甲', status: '上架中' }, { id: 'p2', product_name: '乙', status: '活动中' }, { id: 'p3', title: '丙', status: '已下架' }]
    expect(routesOffered(products)).toEqual([{ value: 'p1', label: '甲' }, { value: 'p2', label: '乙' }])
    expect(routesOffered(products, ['p3'])).toEqual([{ value: 'p3', label: '丙' }])
  })
})

describe('coupons', () => {
  test.each<[string, Record<string, unknown>, number, number]>([
    ['percentage 0.9 on 3000', { coupon_type: 'percentage', discount_value: 0.9 }, 3000, 300],
    ['percentage capped at 200', { coupon_type: 'percentage', discount_value: 0.9, max_discount_amount: 200 }, 3000, 200],
    ['no type or value: 减 in the name', { coupon_name: '满3000减100' }, 3000, 100],
    ['fixed', { type: 'Fixed', discount_amount: 50 }, 3000, 50],
    ['direct above the subtotal is capped', { coupon_type: 'direct', amount: 500 }, 300, 300],
    ['percentage of 1 gives nothing', { coupon_type: 'percentage', discount_value: 1 }, 3000, 0],
    ['an unknown kind', { coupon_type: 'gift', discount_value: 10 }, 3000, 0],
    ['a negative value', { coupon_type: 'fixed', discount_value: -10 }, 3000, 0],
    ['a bad maximum', { coupon_type: 'fixed', discount_value: 10, max_discount_amount: 'x' }, 3000, 0],
    ['below the minimum', { coupon_type: 'fixed', discount_value: 10, min_order_amount: 3000 }, 2999.99, 0],
    ['no subtotal', { coupon_type: 'fixed', discount_value: 10 }, 0, 0],
  ])('%s', (_name, coupon, subtotal, discount) => {
    expect(couponDiscount(coupon, subtotal)).toBe(discount)
  })
  test('minimum 3000: disabled at 2999.99, offered at 3000; historical code kept', () => {
    const c = { coupon_id: 'c1', coupon_name: '满减', min_order_amount: 3000, coupon_type: 'fixed', discount_value: 200 }
    expect(isCouponEligible(c, 2999.99)).toBe(false)
    expect(isCouponEligible(c, 3000)).toBe(true)
    expect(couponOptions([c], 2999.99)).toEqual([
      { value: '', label: '无优惠券', discount: 0, disabled: false },
      { value: 'c1', label: '满减（满3000元可用）', discount: 0, disabled: true },
    ])
    expect(couponOptions([c], 3000, 'old', 12)[1]).toEqual({ value: 'c1', label: '满减（减200元）', discount: 200, disabled: false })
    expect(couponOptions([c], 3000, 'old', 12)[2]).toEqual({ value: 'old', label: '历史优惠券 old', discount: 12, disabled: false })
  })
})

describe('editing', () => {
  const stored = {
    id: '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f', order_no: 'TO1', total_amount: 1650, coupon_discount: 0, order_type_code: 'confirmed', product_id: 'p', departure_id: 'd',
    need_vehicle: 'false', vehicle_fee: 0, settlement_amount: 1200, items: [{ type: 'tour', name: 'x' }],
    tourists: [{ name: '甲', tourist_type: 'adult', tourist_price_option_id: 'o1', tourist_price_label: '成人', tourist_price: 1000 }],
    order_packages: [{ name: '保险', price: 250, quantity: 2 }],
  }
  test('adjustment: total + coupon − tourists − packages − vehicle', () => {
    expect(editAdjustment(stored)).toBe(150)
    expect(editAdjustment({ ...stored, need_vehicle: '是', vehicle_fee: 50, coupon_discount: 20 })).toBe(120)
    expect(editAdjustment(null)).toBe(0)
  })
  test.each<[string, string, string]>([
    ['team', 'confirmed', 'reserved'],
    ['custom', 'offline_adjustment', ''],
    ['预留订单', 'reserved', ''],
    ['single_service', 'offline_adjustment', ''],
    ['', 'confirmed', ''],
  ])('type %j reads %s', (value, code) => expect(normalizeOrderType(value)).toBe(code))

  const side = (over: Record<string, unknown> = {}) => ({
    ...storedSignatureSide(stored), product_id: 'EDIT-PRODUCT-x', departure_id: 'EDIT-DEPARTURE-x', ...over,
  })
  test('unchanged keeps the stored lines and settlement; a changed price is refused; an alias cannot be saved unchanged', () => {
    const record = { tourists: stored.tourists.map((t) => ({ ...t })), settlement_amount: 999 }
    expect(preservePrices(record, stored, side())).toMatchObject({ preserve_order_items: 'true', preserve_order_tourists: 'true', settlement_amount: 1200, order_items_snapshot: JSON.stringify(stored.items) })
    const renamed = { tourists: [{ ...stored.tourists[0], name: '乙' }] }
    expect(preservePrices(renamed, stored, side({ tourists: renamed.tourists })).preserve_order_tourists).toBe('false')
    const repriced = [{ ...stored.tourists[0], tourist_price: 1001 }]
    expect(() => preservePrices({ tourists: repriced }, stored, side({ tourists: repriced }))).toThrow(REPRICE_REFUSAL)
    expect(() => preservePrices(record, { ...stored, order_type_code: 'team' }, side({ type_code: 'confirmed' }))).toThrow(REPRICE_REFUSAL)
    expect(pricingSignature(side({ type_code: 'offline_adjustment', product_id: 'a' }))).toBe(pricingSignature(side({ type_code: 'offline_adjustment', product_id: 'b' })))
  })
  test('an order saved with the earlier label text (¥1000.00) is not repriced by the form writing ￥1,000.00; another option name is', () => {
    const earlier = { ...stored, tourists: stored.tourists.map((t) => ({ ...t, tourist_price_label: '成人标准价 ¥1000.00' })) }
    const relabel = (label: string) => side({ tourists: stored.tourists.map((t) => ({ ...t, tourist_price_label: label })) })
    expect(preservePrices({ tourists: earlier.tourists }, earlier, relabel('成人标准价 ￥1,000.00'))).toMatchObject({ preserve_order_items: 'true' })
    expect(() => preservePrices({ tourists: earlier.tourists }, earlier, relabel('儿童价 ￥1,000.00'))).toThrow(REPRICE_REFUSAL)
  })
})

const collection = (over: Partial<CollectionForm> = {}): CollectionForm => ({
  collection_status: 'full', payment_method: 'balance_mixed', balance_payment_amount: 0, mixed_payment_method: 'cash',
  mixed_other_payment_amount: 0, balance_payment_idempotency_key: 'desktop-order-balance:k', deposit_amount: 0, ...over,
})

describe('collection', () => {
  test('split: 1000 with 300 available, typing both parts; 2000 available', () => {
    const start = recomputeSplit(1000, { balance: 0, other: 0 }, 300)
    expect(start).toEqual({ balance: 300, other: 700 })
    expect(typeOtherPart(1000, 900, start, 300)).toEqual({ balance: 100, other: 900 })
    expect(typeBalancePart(1000, 500, start, 300)).toEqual({ balance: 300, other: 700 })
    expect(typeOtherPart(1000, 1000, start, 2000)).toEqual({ balance: 0.01, other: 999.99 })
    expect(recomputeSplit(0.01, start, 300)).toEqual({ balance: 0, other: 0 })
    expect(recomputeSplit(1000, { balance: 0, other: 0 }, null)).toEqual({ balance: 999.99, other: 0.01 })
  })

  test.each<[string, Partial<CollectionForm>, number, { entries: number; atCreation: number; online: boolean; onlineAmount: number; remaining: number }]>([
    ['online single choice, full', { payment_method: 'online_qr:b1' }, 1000, { entries: 0, atCreation: 0, online: true, onlineAmount: 1000, remaining: 1000 }],
    ['cash deposit 500', { payment_method: 'cash', collection_status: 'deposit', deposit_amount: 500 }, 1000, { entries: 0, atCreation: 500, online: false, onlineAmount: 0, remaining: 500 }],
    ['balance alone', { payment_method: 'customer_balance' }, 1000, { entries: 1, atCreation: 1000, online: false, onlineAmount: 0, remaining: 0 }],
    ['balance and cash', { balance_payment_amount: 300, mixed_other_payment_amount: 700 }, 1000, { entries: 2, atCreation: 1000, online: false, onlineAmount: 0, remaining: 0 }],
    ['balance and online', { balance_payment_amount: 300, mixed_payment_method: 'online_qr:b1', mixed_other_payment_amount: 700 }, 1000, { entries: 2, atCreation: 300, online: true, onlineAmount: 700, remaining: 700 }],
    ['unpaid', { collection_status: 'unpaid', payment_method: '' }, 1000, { entries: 0, atCreation: 0, online: false, onlineAmount: 0, remaining: 1000 }],
    ['deposit above the total', { payment_method: 'customer_balance', collection_status: 'deposit', deposit_amount: 5000 }, 1000, { entries: 1, atCreation: 1000, online: false, onlineAmount: 0, remaining: 0 }],
  ])('%s', (_name, over, total, expected) => {
    const a = collectionAmounts(collection(over), total, false)
    expect({ entries: a.entries.length, atCreation: a.atCreation, online: a.online, onlineAmount: a.onlineAmount, remaining: a.remaining }).toEqual(expected)
  })

  test('editing registers no payment; method choices by mode', () => {
    expect(collectionAmounts(collection({ payment_method: 'customer_balance' }), 1000, true).entries).toEqual([])
    const create = methodChoices({ editing: false, canCollectOnline: true, balanceUsable: false, onlineChoices: [{ value: 'online_qr:b1', label: '门店微信' }] })
    expect(create.map((c) => c.value)).toEqual(['cash', 'wechat', 'alipay', 'credit_card', 'bank_transfer', 'customer_balance', 'online_qr:b1', 'balance_mixed'])
    expect(create.filter((c) => c.disabled).map((c) => c.value)).toEqual(['customer_balance', 'balance_mixed'])
    expect(methodChoices({ editing: false, canCollectOnline: false, balanceUsable: true, onlineChoices: [{ value: 'online_qr:b1', label: 'x' }] }).some((c) => c.value.startsWith('online_qr'))).toBe(false)
    expect(methodChoices({ editing: true, editedMethodMixed: true, canCollectOnline: true, balanceUsable: true }).at(-1)?.value).toBe('mixed')
    expect(newBalancePaymentKey()).toMatch(/^desktop-order-balance:[0-9a-f-]{36}$/)
  })
})

const tourist = (over: Partial<TouristEntry> = {}): TouristEntry => ({
  _key: 'tourist-1-0', name: '王芳', gender: 'female', id_card: '', passport: '', phone: '13900000000', relation: 'self', tourist_type: 'adult',
  tourist_price_option_id: 'adult-standard', tourist_price_label: '成人标准价 ￥1,000.00', tourist_price: 1000, remark: '', ...over,
})

function form(over: Partial<OrderFormState> = {}): OrderFormState {
  return {
    ...collection({ collection_status: 'unpaid', payment_method: '' }),
    customer_mode: 'existing', store_id: 's1', store_name: '朝阳总店', customer_id: 'c1', customer_name_input: '', customer_id_card: '',
    contact_phone: '13900000000', order_type: 'confirmed', product_id: 'p1', product_name: '', departure_id: 'd1', destination: '大理',
    departure_date: '2026-12-20', order_date: '2026-12-16', custom_settlement_amount: 0, handler_id: 'e1', coupon_code: '', coupon_discount: 0,
    need_vehicle: false, vehicle_fee: 0, deposit_ticket_no: '', group_fee_ticket_no: '', remark: '', tourists: [tourist()], ...over,
  }
}
const context = (over: Partial<CheckContext> = {}): CheckContext => ({
  editing: false, customerName: '王芳', selected: [tourist()], total: 1000, settlement: 780, existingCustomer: true,
  balance: { loading: false, available: 2000, error: '' }, entries: [], canCollectOnline: true, skipBalance: false, ...over,
})

describe('checks in their order', () => {
  test.each<[string, Partial<OrderFormState>, Partial<CheckContext>, string | null]>([
    ['all well', {}, {}, null],
    ['1 name', { store_id: '' }, { customerName: ' ' }, '请填写客户姓名'],
    ['2 store', { store_id: '', contact_phone: '' }, {}, '请选择所属门店'],
    ['3 phone', { contact_phone: ' ' }, {}, '请填写联系电话'],
    ['4 new customer id card', { customer_mode: 'new' }, {}, '请填写新客户身份证号'],
    ['5 type', { order_type: '' }, {}, '请选择订单类型'],
    ['6 offline route name', { order_type: 'offline_adjustment', product_name: '' }, {}, '请填写线路名称'],
    ['6 offline destination', { order_type: 'offline_adjustment', product_name: '自组团', destination: '' }, {}, '请填写目的地'],
    ['6 offline date', { order_type: 'offline_adjustment', product_name: 'x', departure_date: '' }, {}, '请选择团期日期'],
    ['6 offline amount', { order_type: 'offline_adjustment', product_name: 'x' }, { total: 0 }, '请填写订单金额'],
    ['6 offline settlement', { order_type: 'offline_adjustment', product_name: 'x' }, { settlement: 0 }, '请填写录入结算价'],
    ['6 route', { product_id: '' }, {}, '请选择旅游线路'],
    ['6 departure', { departure_id: '' }, {}, '请选择团期计划'],
    ['7 tourists', {}, { selected: [] }, '请选择客户并至少录入 1 位游客'],
    ['8 unpriced', {}, { selected: [tourist({ name: '', tourist_price: 0 })] }, '请选择游客 未命名 的价格档位或输入价格'],
    ['8 not when editing', { handler_id: '' }, { editing: true, selected: [tourist({ tourist_price: 0 })] }, '请选择负责员工'],
    ['9 handler', { handler_id: '' }, {}, '请选择负责员工'],
    ['9 no employee list: the service takes the signed-in user', { handler_id: '' }, { handlerDefaultsToSelf: true }, null],
    ['10 method', { collection_status: 'full' }, {}, '请选择支付方式'],
    ['11 deposit', { collection_status: 'deposit', payment_method: 'cash' }, {}, '请输入定金金额'],
    ['12 balance for a chosen customer only', { collection_status: 'full', payment_method: 'customer_balance' }, { existingCustomer: false }, '余额支付仅支持已选择的正式客户'],
    ['12 balance loading', { collection_status: 'full', payment_method: 'customer_balance' }, { balance: { loading: true, available: null, error: '' } }, '正在加载客户可用余额，请稍后提交'],
    ['12 balance unknown', { collection_status: 'full', payment_method: 'customer_balance' }, { balance: { loading: false, available: null, error: '' } }, '无法读取客户可用余额，请刷新后重试'],
    ['12 balance 100.00 against 99.99', { collection_status: 'full', payment_method: 'customer_balance' }, { total: 100, balance: { loading: false, available: 99.99, error: '' } }, '余额支付金额不能超过客户可用余额'],
    ['12 balance 100.00 against 100.00', { collection_status: 'full', payment_method: 'customer_balance' }, { total: 100, balance: { loading: false, available: 100, error: '' } }, null],
    ['12 R 0.01 mixed', { collection_status: 'full', payment_method: 'balance_mixed' }, { total: 0.01 }, '请输入余额支付金额'],
    ['12 mixed other method', { collection_status: 'full', payment_method: 'balance_mixed', balance_payment_amount: 300, mixed_payment_method: '' }, {}, '请选择其它支付方式'],
    ['12 mixed other is balance', { collection_status: 'full', payment_method: 'balance_mixed', balance_payment_amount: 300, mixed_payment_method: 'customer_balance' }, {}, '混合支付的其它方式不能选择客户余额'],
    ['12 mixed other amount', { collection_status: 'full', payment_method: 'balance_mixed', balance_payment_amount: 300 }, {}, '请输入其它方式支付金额'],
    ['12 mixed sum', { collection_status: 'full', payment_method: 'balance_mixed', balance_payment_amount: 300, mixed_other_payment_amount: 600 }, { entries: [{ amount: 300, payment_method: 'customer_balance' }, { amount: 600, payment_method: 'cash' }] }, '混合支付金额合计必须等于本次登记收款'],
    ['12 edited balance order skips the balance', { collection_status: 'full', payment_method: 'customer_balance' }, { editing: true, skipBalance: true, existingCustomer: false }, null],
    ['13 online without the right', { collection_status: 'full', payment_method: 'online_qr:b1' }, { canCollectOnline: false }, '当前账号没有发起线上二维码收款的权限'],
  ])('%s', (_name, over, ctx, message) => {
    expect(orderFormCheck(form(over), context(ctx))).toBe(message)
  })
})

describe('the handed-on record', () => {
  const base = (over: Partial<OrderFormState>, c: Record<string, unknown> = {}) =>
    handedOnRecord(form(over), {
      editing: null, customerName: '王芳', chosenCustomer: { id_card: '110101199001011234' }, product: { title: '云南六日', price_options: [] },
      selected: [tourist()], priceOptions: [{ value: 'adult-standard', label: '成人标准价 ￥1,000.00', price: 1000, settlement: 780 }],
      packages: DEFAULT_FEE_PACKAGES.map((p, i) => ({ ...p, quantity: i === 2 ? 1 : 0 })), total: 1088,
      methodChoices: methodChoices({ editing: false, canCollectOnline: true, balanceUsable: true, onlineChoices: [{ value: 'online_qr:b1', label: '门店微信' }] }),
      orderKey: 'desktop-order:u1', now: new Date(2026, 11, 16, 9, 30, 0, 123), ...c,
    })

  test('cash deposit 500 with a ticket: no entry, paid 500, 现金, ticket in deposit_ticket_no, the order key', () => {
    const r = base({ collection_status: 'deposit', payment_method: 'cash', deposit_amount: 500, deposit_ticket_no: 'D-1' })
    expect(r).toMatchObject({
      id: 'MV-261216-123', title: 'MV-261216-123', payments: [], paid_amount: 500, payment_method: '现金', deposit_ticket_no: 'D-1',
      status: '待收款', collection_status: '已登记定金', idempotency_key: 'desktop-order:u1', customer_id_card: '110101199001011234',
      settlement_amount: 780, quantity: 1, product_name: '云南六日', order_packages: [{ name: '升级保险', content: '高保额旅行险与紧急救援服务', price: 88, quantity: 1, amount: 88 }],
      price_option_name: '成人标准价 ￥1,000.00',
    })
    expect(r.tourists).toEqual([expect.objectContaining({ tourist_cost_price: 780, tourist_price: 1000 })])
  })

  test('balance plus cash: two entries with their keys, the balance key, 余额 + 其他方式; the write body has no payment_method', () => {
    const r = base({ collection_status: 'full', payment_method: 'balance_mixed', balance_payment_amount: 300, mixed_payment_method: 'cash', mixed_other_payment_amount: 788 })
    expect(r.payments).toEqual([
      { amount: 300, payment_method: 'customer_balance', payment_date: '2026-12-16', idempotency_key: 'desktop-order-balance:k:balance' },
      { amount: 788, payment_method: 'cash', payment_date: '2026-12-16', idempotency_key: 'desktop-order-balance:k:other' },
    ])
    expect([r.idempotency_key, r.payment_method, r.paid_amount]).toEqual(['desktop-order-balance:k', '余额 + 其他方式', 1088])
    const body = orderWriteBody(r, 'create')
    expect(body).not.toHaveProperty('payment_method')
    expect(body.idempotency_key).toBe('desktop-order-balance:k')
  })

  test('online with full: marked for online collection of the whole amount, nothing paid', () => {
    const r = base({ collection_status: 'full', payment_method: 'online_qr:b1' })
    expect(r).toMatchObject({ online_payment_requested: 'true', online_payment_amount: 1088, online_payment_binding_id: 'b1', online_payment_channel_name: '门店微信', paid_amount: 0, payment_method: 'online_qr', payments: [] })
  })

  test('editing keeps the order number, its status and refuses a reprice', () => {
    const editing = { id: '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f', order_no: 'TO9', order_status: '已付定金', total_amount: 1088, order_type_code: 'confirmed', tourists: [tourist()], order_packages: [{ name: '升级保险', price: 88, quantity: 1 }], items: [] }
    const side = { ...storedSignatureSide(editing), product_id: 'EDIT-PRODUCT-x', departure_id: 'EDIT-DEPARTURE-x' }
    const r = base({}, { editing })
    expect([r.id, r.title, r.status]).toEqual([editing.id, 'TO9', '已付定金'])
    expect(r).not.toHaveProperty('idempotency_key')
    expect(handedOnRecord(form({}), { editing, customerName: 'x', chosenCustomer: null, product: null, selected: [tourist()], priceOptions: [], packages: [{ ...DEFAULT_FEE_PACKAGES[2]!, quantity: 1 }], total: 1088, methodChoices: [], orderKey: 'k' }, side)).toMatchObject({ preserve_order_items: 'true' })
    expect(() => handedOnRecord(form({}), { editing, customerName: 'x', chosenCustomer: null, product: null, selected: [tourist({ tourist_price: 999 })], priceOptions: [], packages: [], total: 999, methodChoices: [], orderKey: 'k' }, { ...side, tourists: [tourist({ tourist_price: 999 })], packages: [], total: 999 })).toThrow(REPRICE_REFUSAL)
    // 00:00:00.007 on 2 January in Shanghai, still 1 January in UTC and New York
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) expect(inTimeZone(zone, () => provisionalNumber(new Date('2031-01-01T16:00:00.007Z')))).toBe('MV-310102-007')
  })
})

describe('tourists of a customer', () => {
  test('relatives read by fallbacks; duplicates of the customer or each other dropped', () => {
    const relatives = [
      { id: 'r1', relative_name: '李秀英', relationship: 'mother', gender: 'female', identity_no: '110101196001011111' },
      { relative_id: 'r2', name: '王芳本人', relation: 'other', id_card: '110101199001011234' },
      { relative_id: 'r3', name: '王小明', relation: 'son', contact_phone: '139-0000-0001' },
      { relative_id: 'r4', name: '王小明', relation: 'son', phone: '13900000001' },
      { relative_id: 'r5', name: '', relation: 'son' },
      { relative_id: 'r6', name: '无关系' },
      { relative_id: 'r7', name: '张三', relation: 'father', gender: 'unknown' },
    ].map(readRelative)
    expect(relatives.filter(Boolean)).toHaveLength(5)
    const list = suggestedTourists({ name: '王芳', phone: '13900000000', id_card: '110101199001011234' }, relatives.filter((r): r is NonNullable<typeof r> => !!r))
    expect(list.map((t) => [t.name, t.relation, t.remark])).toEqual([
      ['王芳', 'self', '客户档案'],
      ['李秀英', 'mother', '客户关系人'],
      ['王小明', 'son', '客户关系人'],
      ['张三', 'father', '客户关系人'],
    ])
    expect(list[3]?.gender).toBe('')
    expect(samePerson({ name: 'a', id_card: '11x' }, { name: 'b', id_card: '11X' })).toBe(true)
    expect(cleanIdCard(' 11010119900101123x-9 ')).toBe('11010119900101123X')
  })
})
