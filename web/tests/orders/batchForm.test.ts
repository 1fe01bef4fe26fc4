// The batch form's state with window references: the submission's checks in
// their order, what a row must hold, and a partial failure whose retry sends
// only the failed row with its key and emits only the orders it made.
import { setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test } from 'vitest'
import { createApp, nextTick } from 'vue'
import { configureApiClient } from '../../core/api/client'
import { createStoreContainer } from '../../core/stores/container'
import { emptyRow, emptyTourist, rowIncomplete, TEXT_NEED_METHOD, TEXT_NO_FAILED_ROWS, TEXT_REFERENCES_MISSING, TEXT_ROWS_INCOMPLETE, useBatchForm, type CreatedOrderItem, type FormRow } from '../../orders/batch/useBatchForm'
import { customersApi } from '../../customers/api'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- request bodies read loosely in assertions
type Doc = Record<string, any>

const ROUTE = '11111111-1111-4111-8111-111111111111'
const DEPARTURE = '22222222-2222-4222-8222-222222222222'
const HANDLER = '33333333-3333-4333-8333-333333333333'
const references = () => ({
  products: [{ id: ROUTE, title: '大理6日', status: '上架中', destination: '大理', optional_fee_packages: [{ package_id: 'p1', name: '索道', price: 80 }] }],
  departures: [{ id: DEPARTURE, productId: ROUTE, productName: '大理6日', departureDate: '2999-01-01', returnDate: '2999-01-06', status: 'recruiting', maxCapacity: 20, confirmedCount: 0, pendingCount: 0, tradePriceAdult: 1000, costAdultPrice: 600 }],
  employees: [{ id: HANDLER, name: '王敏' }],
})

function filled(name: string, phone = '13900000001'): FormRow {
  const row = emptyRow()
  Object.assign(row, { customer_mode: 'new', customer_name: name, contact_phone: phone, identity_no: '110101199001011234' })
  row.tourists[0]!.name = name
  return row
}

function setUp(answer: (body: Doc) => unknown, refs: Doc | null = references()) {
  const sent: Doc[] = []
  const notes: string[] = []
  const emitted: CreatedOrderItem[][] = []
  const form = useBatchForm(
    { references: refs, skipRemoteReferenceLoading: true, submitBatch: async (body) => (sent.push(body), answer(body)), loadCoupons: async () => [] },
    (_kind, message) => notes.push(message),
    (orders) => emitted.push(orders),
  )
  return { form, sent, notes, emitted }
}

describe('the batch form', () => {
  beforeEach(() => {
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
  })

  test.each<[string, (row: FormRow) => void, boolean, boolean]>([
    ['complete', () => {}, false, false],
    ['waits for a customer to be confirmed', (r) => (r.needs_customer_confirmation = true), false, true],
    ['no phone', (r) => (r.contact_phone = ' '), false, true],
    ['new customer without identity', (r) => (r.identity_no = ''), false, true],
    ['existing customer without identity', (r) => Object.assign(r, { customer_mode: 'existing', identity_no: '' }), false, false],
    ['a tourist without name', (r) => r.tourists.push(emptyTourist()), false, true],
    ['a negative price', (r) => (r.tourists[0]!.tourist_price = -1), false, true],
    ['offline with prices adding to 0', () => {}, true, true],
    ['offline with a price', (r) => (r.tourists[0]!.tourist_price = 100), true, false],
    ['offline with a bad settlement', (r) => Object.assign(r.tourists[0]!, { tourist_price: 100 }) && (r.custom_settlement_amount = NaN), true, true],
  ])('a row %s', (_name, change, offline, incomplete) => {
    const row = filled('甲')
    change(row)
    expect(rowIncomplete(row, offline)).toBe(incomplete)
  })

  test('the checks in their order; nothing is sent while one applies', async () => {
    const { form, sent, notes } = setUp(() => ({ rows: [] }))
    await form.open()
    expect(form.common.product_id).toBe(ROUTE)
    expect(form.common.departure_id).toBe(DEPARTURE)
    expect(form.common.handler_id).toBe(HANDLER)
    form.rows.value = [filled('甲')]
    form.common.collection_status = 'deposit'
    await form.submit()
    form.common.payment_method = 'cash'
    form.rows.value[0]!.customer_name = ''
    await form.submit()
    form.rows.value[0]!.customer_name = '甲'
    form.common.handler_id = 'not-a-uuid'
    await form.submit()
    expect(notes).toEqual([TEXT_NEED_METHOD, TEXT_ROWS_INCOMPLETE, TEXT_REFERENCES_MISSING])
    expect(sent).toEqual([])
    form.common.product_id = ''
    await nextTick()
    await form.submit()
    expect(notes.at(-1)).toBe('请选择旅游线路')
  })

  test('a partial failure: the retry sends the failed row alone with its key; a row that succeeded is never sent again', async () => {
    const answers = [
      { rows: [{ client_row_no: 1, success: true, order_id: 'o1', order_no: 'TO1' }, { client_row_no: 2, success: false, error_message: '联系电话格式不正确' }, 'junk'] },
      { rows: [{ client_row_no: 2, success: true, order_id: 'o2', order_no: 'TO2' }] },
    ]
    const { form, sent, notes, emitted } = setUp(() => answers.shift())
    await form.open()
    form.rows.value = [filled('甲'), filled('乙', '139')]
    await nextTick()
    await form.submit(true)
    expect(notes.at(-1)).toBe(TEXT_NO_FAILED_ROWS)
    await form.submit()
    expect(sent[0]!.rows.map((r: Doc) => [r.client_row_no, r.total_amount, r.items[0].unit_price])).toEqual([[1, 1000, 1000], [2, 1000, 1000]])
    expect(form.rows.value.map((r) => [r.status_text, r.status_state])).toEqual([['创建成功：TO1', 'success'], ['创建失败：联系电话格式不正确', 'pending']])
    expect(notes.at(-1)).toBe('批量下单完成，成功 1 条')
    const key = sent[0]!.rows[1].idempotency_key

    form.rows.value[1]!.contact_phone = '13900000002'
    await form.submit(true)
    expect(sent[1]!.rows.map((r: Doc) => [r.client_row_no, r.idempotency_key, r.contact_phone])).toEqual([[2, key, '13900000002']])
    expect(form.results.value.map((r) => [r.client_row_no, r.success, r.order_no])).toEqual([[1, true, 'TO1'], [2, true, 'TO2']])
    expect(emitted).toEqual([
      [{ id: 'o1', title: 'TO1', subtitle: '批量下单成功', status: '待确认', tone: 'warn', tags: [] }],
      [{ id: 'o2', title: 'TO2', subtitle: '批量下单成功', status: '待确认', tone: 'warn', tags: [] }],
    ])
    await form.submit()
    expect(sent).toHaveLength(2)
    expect(notes.at(-1)).toBe('当前没有需要提交的客户行')
  })

  test('rows: the last row and the last tourist stay; a deletion renumbers the results; a new route clears packages and coupons', async () => {
    const { form, notes } = setUp(() => ({ rows: [{ client_row_no: 1, success: false }, { client_row_no: 2, success: false }] }))
    await form.open()
    form.removeRow(0)
    form.removeTourist(form.rows.value[0]!, 0)
    expect(notes).toEqual(['至少保留一行', '至少保留一位游客'])
    form.rows.value = [filled('甲'), filled('乙')]
    await form.submit()
    form.removeRow(0)
    expect(form.results.value.map((r) => [r.row_key, r.client_row_no])).toEqual([[form.rows.value[0]!.row_key, 1]])
    form.setTouristCount(form.rows.value[0]!, 3)
    expect(form.rows.value[0]!.tourists.map((t) => t.tourist_price)).toEqual([1000, 1000, 1000])
    form.rows.value[0]!.selected_fee_package_ids = ['p1']
    expect(form.subtotal(form.rows.value[0]!)).toBe(3080)
    form.common.order_type = 'offline_adjustment'
    await nextTick()
    expect([form.common.product_id, form.rows.value[0]!.selected_fee_package_ids, form.priceOptions.value.map((o) => o.value)]).toEqual(['', [], ['manual']])
  })
})

describe.runIf(standInAvailable)('importing against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))

  test('customers are looked up by identity, phone and name, once each, and found by passport or name', async () => {
    await signInAs('admin')
    const made = await customersApi.createCustomer({ customer_name: '导入甲', phone: '13922220001', passport: 'E55667788' })
    await customersApi.createCustomer({ customer_name: '导入乙', phone: '13922220002' })
    await standIn.clearRequests()
    const { form } = setUp(() => ({ rows: [] }))
    await form.open()
    const csv = '姓名,证件号,手机\n导入甲,e5566-7788,\n导入乙,110101199001011234,\n'
    await form.importFile({ name: 'rows.csv', arrayBuffer: async () => new TextEncoder().encode(csv).buffer as ArrayBuffer })
    expect(form.rows.value.map((r) => [r.customer_mode, r.customer_name, r.status_text])).toEqual([
      ['existing', '导入甲', '按证件号匹配'],
      ['existing', '导入乙', '按客户名匹配'],
    ])
    expect(form.rows.value[0]!.customer_id).toBe(made.customer_id)
    const asked = (await standIn.requests()).filter((r) => r.path.endsWith('/customers') && r.query.match_field)
    expect(asked.map((r) => [r.query.match_field, r.query.match_value])).toEqual([
      ['identity', 'E55667788'], ['name', '导入甲'], ['identity', '110101199001011234'], ['name', '导入乙'],
    ])
  })
})
