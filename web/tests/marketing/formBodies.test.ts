// Every field a coupon form lets the user edit reaches the body its save
// sends: the fields are read from the page's template and the window's form.
import { describe, expect, test } from 'vitest'
import { batchActionModel, batchBody, batchFormFromValues, emptyBatchForm, emptyGiftForm, emptyPackageForm, giftBody, packageBody } from '../../marketing/coupons/forms'
import { eventActionModel, eventSaveRequest, windowEventRequest, type EventForm, type ProductChoice } from '../../marketing/events/rules'
import couponPageSource from '../../marketing/views/CouponManagementView.vue?raw'
import eventPageSource from '../../marketing/views/MarketingActivityManagementView.vue?raw'
import { editableActionFields, editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const batch = () => ({ ...emptyBatchForm(), name: '满减', discountValue: 50, minOrderAmount: 500, stock: 10, startDate: '2026-03-01', endDate: '2026-03-31', scopeMode: 'specified' as const, applicableProductIDs: ['p1'], description: '春季' })
const windowValues = () => Object.fromEntries(batchActionModel(null, 'key-1').fields.map((f) => [f.key, f.value]))

type Case = { form: string; fields: () => string[]; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown> }

describe('coupon forms: every editable field reaches the body', () => {
  test.each<Case>([
    {
      form: '优惠券, page dialog (batchBody)',
      fields: () => editableFields(couponPageSource, 'page.batchForm.value'),
      draft: batch(),
      body: (d) => batchBody(d as never, false),
      vary: { startDate: '2026-03-02', endDate: '2026-04-01', status: 'inactive', scopeMode: 'all' },
    },
    {
      form: '优惠券, window (batchBody of the window values)',
      fields: () => editableActionFields(batchActionModel(null, 'key-1').fields, { ...windowValues(), type: 'fixed', scope_mode: 'specified' }),
      draft: { ...windowValues(), name: '满减', type: 'fixed', fixed_min_order_amount: 500, fixed_discount_value: 50, stock: 10, start_date: '2026-03-01', end_date: '2026-03-31', scope_mode: 'specified', applicable_product_ids: ['p1'] },
      body: (d) => batchBody(batchFormFromValues(d), false),
      vary: { type: 'percentage', start_date: '2026-03-02', end_date: '2026-04-01', status: 'inactive', scope_mode: 'all' },
    },
    {
      form: '礼品, page dialog (giftBody)',
      fields: () => editableFields(couponPageSource, 'page.giftForm.value'),
      draft: { ...emptyGiftForm(), name: '雨伞', stock: 5, points: 100, endDate: '2026-12-31', description: '' },
      body: (d) => giftBody(d as never),
      vary: { type: 'virtual', status: 'inactive', endDate: '2026-12-30' },
    },
    {
      form: '券包, page dialog (packageBody)',
      fields: () => editableFields(couponPageSource, 'page.packageForm.value'),
      draft: { ...emptyPackageForm(), name: '新人包', startDate: '2026-03-01', endDate: '2026-03-31', maxIssueCount: 100, description: '' },
      body: (d) => packageBody(d as never),
      vary: { status: 'inactive', startDate: '2026-03-02', endDate: '2026-04-01' },
    },
  ])('$form', async ({ fields, draft, body, vary }) => {
    expect(await fieldsMissingFromBody(fields(), draft, () => body(draft), vary)).toEqual([])
  })
})

describe('event forms: every editable field reaches what the save sends', () => {
  const choices: ProductChoice[] = [
    { id: 'p1', product_id: 'p1', product_name: '云南', title: '云南', adultPrice: 3000 },
    { id: 'p2', product_id: 'p2', product_name: '海南', title: '海南', adultPrice: 2000 },
  ]
  test('会销活动, page dialog (eventSaveRequest, the event and its product rows)', async () => {
    const form: EventForm = { name: '春季会销', startDate: '2026-03-01', endDate: '2026-03-02', location: '总店', description: '邀约', rows: [{ productID: 'p1', price: 2800 }] }
    const send = () => eventSaveRequest(form, choices, 'u1')
    const vary = { startDate: '2026-03-02', endDate: '2026-03-03', productID: 'p2' }
    expect([
      ...(await fieldsMissingFromBody(editableFields(eventPageSource, 'page.form.value'), form as never, send, vary)),
      ...(await fieldsMissingFromBody(editableFields(eventPageSource, 'row'), form.rows[0] as never, send, vary)),
    ]).toEqual([])
  })
  test.each([
    ['new', null],
    ['edited', { event_id: 'e1', name: '春季会销', start_date: '2026-03-01', end_date: '2026-03-02', location: '总店', description: '邀约', activity_products: [] }],
  ] as const)('会销活动, window, %s (windowEventRequest of the window values)', async (_name, target) => {
    const model = eventActionModel(target as never, choices, '2026-03-01', 'key-1')
    const values: Record<string, unknown> = { ...Object.fromEntries(model.fields.map((f) => [f.key, f.value])), name: '春季会销', location: '总店', description: '邀约', product_ids: target ? [] : ['p1'] }
    const vary = { start_date: '2026-03-02', end_date: '2026-03-03', product_ids: ['p1', 'p2'] }
    expect(await fieldsMissingFromBody(editableActionFields(model.fields, values), values, () => windowEventRequest(values, choices, 'u1'), vary)).toEqual([])
  })
})
