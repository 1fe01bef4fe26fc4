// Every field the order form shows as editable reaches the body its save
// sends: the fields are read from the form's templates in the state shown
// (the mounted form's own names), each changed on a freshly filled form.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { effectScope, nextTick, reactive } from 'vue'
import { createStoreContainer } from '../../core/stores/container'
import { customerBalancesApi, customersApi } from '../../customers/api'
import { batchBody, type BatchCommon, type BatchContext, type BatchRow, type BatchTourist } from '../../orders/batch/body'
import batchSource from '../../orders/components/OrderBatchCreateDialog.vue?raw'
import createSource from '../../orders/components/OrderCreateDialog.vue?raw'
import refundSource from '../../orders/components/OrderRefundDialog.vue?raw'
import { noCollection, readEligibility, refundRequestBody, refundStart, refundSubmission, type RefundPayload } from '../../orders/refund/rules'
import OrderCreateDialog from '../../orders/components/OrderCreateDialog.vue'
import paymentSource from '../../orders/components/OrderCreatePaymentSection.vue?raw'
import OrderCreatePaymentSection from '../../orders/components/OrderCreatePaymentSection.vue'
import touristsSource from '../../orders/components/OrderTouristsSection.vue?raw'
import { useOrderForm, type OrderForm } from '../../orders/form/useOrderForm'
import { orderWriteBody } from '../../orders/record'
import settlementPanelSource from '../../orders/components/OrderFinancialSettlementPanel.vue?raw'
import { revisionBody, type SettlementVersion } from '../../orders/settlement/rules'
import revisionWindowSource from '../../orders/views/SettlementRevisionWindowView.vue?raw'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

const id = (n: number) => `0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e${String(n).padStart(2, '0')}`
const later = (days: number) => new Date(Date.now() + days * 86400000).toISOString().slice(0, 10)
const references = {
  stores: [{ label: '总店', value: id(1) }, { label: '分店', value: id(2) }],
  products: [
    { id: id(11), title: '云南六日游', destination: '云南', status: '上架中', adult_price: 3000 },
    { id: id(12), title: '海南五日游', destination: '海南', status: '上架中', adult_price: 2000 },
  ],
  departures: [
    { id: id(21), productId: id(11), productName: '云南六日游', departureDate: later(10), status: 'recruiting', maxCapacity: 30, confirmedCount: 0, pendingCount: 0 },
    { id: id(22), productId: id(11), productName: '云南六日游', departureDate: later(20), status: 'recruiting', maxCapacity: 30, confirmedCount: 0, pendingCount: 0 },
    { id: id(23), productId: id(12), productName: '海南五日游', departureDate: later(15), status: 'recruiting', maxCapacity: 30, confirmedCount: 0, pendingCount: 0 },
  ],
  employees: [{ id: id(31), name: '张伟' }, { id: id(32), name: '李娜' }],
  customers: [],
}

type Doc = Record<string, unknown>
type Setup = { order: OrderForm } & Doc
let wrapper: VueWrapper | null = null
beforeEach(() => setActivePinia(createStoreContainer()))
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

const props = { modelValue: true, references, skipRemoteReferenceLoading: true, defaultOrderDate: '2026-03-01' }
const stopping: (() => void)[] = []
afterEach(() => stopping.splice(0).forEach((stop) => stop()))

/** The form's state without its window (fast to fill again), opened afresh and filled for `state`. */
async function filled(state: Doc): Promise<OrderForm> {
  const scope = effectScope()
  stopping.push(() => scope.stop())
  const order = scope.run(() => useOrderForm(reactive({ ...props }), () => undefined))!
  await order.open()
  await nextTick()
  // in the order a person fills it, each reaction settled before the next field
  for (const [key, value] of Object.entries({
    customer_mode: 'new', customer_name_input: '王敏', customer_id_card: '110101199001011234', contact_phone: '13800000000', store_id: id(1),
    product_id: id(11), departure_id: id(21), handler_id: id(31), remark: '靠窗', ...state,
  })) {
    ;(order.form as unknown as Doc)[key] = value
    await nextTick()
  }
  order.addTourist()
  await nextTick()
  Object.assign(order.form.tourists[1]!, { name: '王小明', phone: '13900000001', id_card: '110101201001011234', relation: 'son' })
  if (order.offline.value) for (const t of order.form.tourists) order.setManualPrice(t._key, 900)
  await nextTick()
  return order
}

/** The names the form's templates see when it is filled for `state`: the mounted form's own. */
async function shownScopes(state: Doc): Promise<{ create: Doc; payment: Doc }> {
  wrapper = mount(OrderCreateDialog, { props: { ...props, embedded: true } })
  const own = wrapper.vm.$ as unknown as { setupState: Setup; props: Doc }
  const form = own.setupState.order.form as unknown as Doc
  Object.assign(form, (await filled(state)).form)
  await nextTick()
  await nextTick()
  const payment = (wrapper.findComponent(OrderCreatePaymentSection).vm.$ as unknown as { setupState: Doc }).setupState
  return { create: { ...own.props, ...own.setupState }, payment }
}

// the body of a save, or the form's refusal as text
const body = (order: OrderForm) => async () => {
  await nextTick()
  try {
    return orderWriteBody(order.finish(), 'create')
  } catch (error) {
    return error instanceof Error ? error.message : String(error)
  }
}

const vary: Doc = {
  store_id: id(2), product_id: id(12), departure_id: id(22), handler_id: id(32), order_type: 'reserved', order_date: '2026-03-02', departure_date: '2026-04-02',
  collection_status: 'unpaid', payment_method: 'wechat', relation: 'daughter', customer_id_card: '110101199202021234',
}

// each field on a form filled afresh: many fillings a case
describe('the order form: every field it shows as editable reaches the body', { timeout: LONG_CASE_LIMIT_MS }, () => {
  test.each<[string, Doc]>([
    ['a new customer paying the deposit in cash, with a vehicle', { collection_status: 'deposit', payment_method: 'cash', deposit_amount: 500, need_vehicle: true, vehicle_fee: 80, deposit_ticket_no: 'D1' }],
    ['a new customer paying in full by transfer', { collection_status: 'full', payment_method: 'bank_transfer', group_fee_ticket_no: 'G1', destination: '大理' }],
    ['an offline order paid in full by card', { collection_status: 'full', payment_method: 'credit_card', order_type: 'offline_adjustment', product_name: '补录线路', destination: '丽江', departure_date: '2026-04-01', custom_settlement_amount: 1000 }],
  ])('%s', async (_name, state) => {
    const shown = await shownScopes(state)
    const fields = [
      ...editableFields(createSource, 'f', shown.create),
      ...editableFields(paymentSource, 'f', shown.payment),
    ].filter((f, i, all) => all.indexOf(f) === i)
    const missing: string[] = []
    // each field changed on a form filled afresh: a reaction to one change never leaks into the next.
    // A new route clears the departure, so it is changed together with a departure of its own below;
    // the customer source only switches which customer fields are shown (these cases are the new one's).
    for (const field of fields.filter((f) => f !== 'customer_mode' && f !== 'product_id')) {
      const order = await filled(state)
      missing.push(...(await fieldsMissingFromBody([field], order.form as unknown as Doc, body(order), vary)))
    }
    expect(missing).toEqual([])
    if (fields.includes('product_id')) {
      const order = await filled({ ...state, product_id: id(12), departure_id: id(23) })
      expect(await body(order)()).toMatchObject({ product_id: id(12), departure_id: id(23) })
    }
  })

  test('a tourist row', async () => {
    const order = await filled({ collection_status: 'unpaid' })
    const fields = editableFields(touristsSource, 't')
    expect(await fieldsMissingFromBody(fields, order.form.tourists[1] as unknown as Doc, body(order), vary)).toEqual([])
  })
})

describe('the batch order form: every field it shows as editable reaches the batch request', () => {
  const context: BatchContext = {
    route: { id: id(11), title: '云南六日游', destination: '云南' },
    departure: { departureDate: '2026-04-01', returnDate: '2026-04-06', productName: '云南六日游' },
    options: [{ value: 'manual', label: '手动输入', price: 0, settlement: 0, source: 'manual', touristType: '', backendPriceOptionID: '' }],
    packages: [{ id: 'pk1', name: '接送机', price: 100 }, { id: 'pk2', name: '旅拍', price: 300 }],
    coupons: () => [{ coupon_code: 'C1', coupon_type: 'fixed', discount_value: 50 }, { coupon_code: 'C2', coupon_type: 'fixed', discount_value: 80 }],
  }
  const common = (over: Partial<BatchCommon>): BatchCommon => ({
    order_type: 'confirmed', product_id: id(11), departure_id: id(21), product_name: '', destination: '', departure_date: '', order_date: '2026-03-01',
    collection_status: 'deposit', payment_method: 'cash', handler_id: id(31), ...over,
  })
  const tourist: BatchTourist = { tourist_key: 't1', name: '王敏', phone: '13800000000', id_card: '110101199001011234', type: 'adult', tourist_price_option_id: 'manual', tourist_price_label: '手动输入', tourist_price: 3000, tourist_cost_price: 2400 }
  const row = (): BatchRow => ({
    row_key: 'r1', customer_mode: 'existing', customer_id: id(41), customer_name: '王敏', contact_phone: '13800000000', identity_no: '110101199001011234',
    needs_customer_confirmation: false, remark: '靠窗', custom_settlement_amount: 2000, deposit_amount: 500, deposit_ticket_no: 'D1', group_fee_ticket_no: 'G1',
    coupon_code: 'C1', selected_fee_package_ids: ['pk1'], tourists: [{ ...tourist }],
  })
  const vary = { product_id: id(12), departure_id: id(22), handler_id: id(32), order_date: '2026-03-02', departure_date: '2026-04-02', collection_status: 'full', payment_method: 'wechat', order_type: 'reserved', customer_mode: 'new', coupon_code: 'C2', selected_fee_package_ids: ['pk1', 'pk2'] }

  test.each<[string, Partial<BatchCommon>]>([
    ['a confirmed batch paying deposits', {}],
    ['an offline batch paid in full', { order_type: 'offline_adjustment', product_name: '补录线路', destination: '丽江', departure_date: '2026-04-01', collection_status: 'full' }],
  ])('%s', async (_name, over) => {
    const c = common(over)
    const r = row()
    const t = r.tourists[0]!
    const scope = { batch: { offline: { value: c.order_type === 'offline_adjustment' }, packages: { value: context.packages }, summary: { value: null }, results: { value: [] } }, c, row: { ...r, editing: true }, t }
    const send = () => batchBody(c, [{ row: r, position: 1 }], context)
    expect([
      ...(await fieldsMissingFromBody(editableFields(batchSource, 'c', scope), c as never, send, { ...vary, collection_status: c.collection_status === 'full' ? 'unpaid' : 'full' })),
      ...(await fieldsMissingFromBody(editableFields(batchSource, 'row', scope), r as never, send, vary)),
      ...(await fieldsMissingFromBody(editableFields(batchSource, 't', scope), t as never, send, vary)),
    ]).toEqual([])
  })
})

describe('the refund form: every field it shows as editable reaches the refund request', () => {
  const raw = (over: Doc) => ({
    available_refund_amount: 500, paid_amount: 600, processing_amount: 0, pending_review_amount: 0,
    tourists: [{ tourist_id: 't1', tourist_name: '甲', tourist_type: 'adult', available_amount: 300 }], ...over,
  })
  const packages = [{ id: 'airport', name: '接送机服务', content: '接送', quantity: 1, price: 168, amount: 168 }]
  test.each<[string, Doc, RefundPayload['packages']]>([
    ['by tourist', {}, packages],
    ['by fee package', { tourists: [] }, packages],
    ['the whole order', { tourists: [] }, []],
    ['the whole order, nothing collected', { tourists: [], available_refund_amount: 0, paid_amount: 0 }, []],
  ])('%s', async (_name, over, pkgs) => {
    const eligibility = raw(over)
    const payload: RefundPayload = { orderId: 'o1', orderNo: 'TO1', eligibility: readEligibility(eligibility), packages: pkgs }
    const state = { ...refundStart(payload, Date.UTC(2026, 11, 15, 18)), reason: '行程变更' }
    if (state.scope === 'tourist') state.lines = { t1: 100 }
    if (state.scope === 'package') state.lines = { airport: 100 }
    const nothing = noCollection(payload.eligibility)
    const scope = { payload, state, pendingOnly: false, nothingCollected: nothing, line: { id: 'x' } }
    const send = () => {
      try {
        return refundRequestBody('o1', refundSubmission(payload, state, 'desktop-order-refund:k'), eligibility, 1)
      } catch (error) {
        return error instanceof Error ? error.message : String(error)
      }
    }
    expect(await fieldsMissingFromBody(editableFields(refundSource, 'state', scope), state as never, send, { method: 'cash', date: '2026-12-17' })).toEqual([])
  })
})

describe('the settlement revision: every field its dialog and window show reaches the body', () => {
  const current = { settlement_id: 's1', version: 3, status: 'settled' } as SettlementVersion
  test.each<[string, string, string]>([
    ['in the panel', settlementPanelSource, 'revisionForm'],
    ['in its window', revisionWindowSource, 'form'],
  ])('%s (revisionBody)', async (_name, source, model) => {
    const form = { reason: '补录成本', remark: '三月' }
    expect(await fieldsMissingFromBody(editableFields(source, model), form, () => revisionBody(current, form.reason, form.remark))).toEqual([])
  })
})

describe('the order form opened again', () => {
  afterEach(() => vi.restoreAllMocks())

  test("a customer's relatives and balance asked before it fail after it: no note, no balance error in the new form", async () => {
    const held: ((reason: unknown) => void)[] = []
    const hold = () => new Promise<never>((_resolve, reject) => held.push(reject))
    vi.spyOn(customersApi, 'listCustomerRelatives').mockImplementation(hold)
    vi.spyOn(customerBalancesApi, 'getCustomerBalance').mockImplementation(hold)
    const notes: string[] = []
    const scope = effectScope()
    stopping.push(() => scope.stop())
    const order = scope.run(() => useOrderForm(reactive({ ...props }), (note) => notes.push(note)))!
    await order.open()
    for (const [key, value] of Object.entries({ customer_mode: 'existing', customer_id: id(41), payment_method: 'customer_balance' })) {
      ;(order.form as unknown as Doc)[key] = value
      await nextTick()
    }
    expect([order.balance.loading, held.length]).toEqual([true, 2])
    await order.open()
    for (const reject of held) reject(new Error('网络中断'))
    await flushPromises()
    expect([notes, order.balance.error, order.balance.loading]).toEqual([[], '', false])
  })
})
