// The order list's actions: what each right shows, the inline/更多 split,
// the payment window's size, and the payment form taken from the order.
import { describe, expect, test } from 'vitest'
import { buildOrderActionForm } from '../../engine/orderActionForm'
import { initialValues } from '../../engine/actionField'
import {
  actionColumnWidth,
  actionWindowSize,
  ORDER_ROW_ACTIONS,
  ORDER_TOOLBAR_ACTIONS,
  offeredRowActions,
  orderRemaining,
  paymentFormValues,
  permittedActions,
  rowClickAction,
  splitRowActions,
} from '../../orderList/listActions'
import { modulePages } from '../../engine/modulePages'

const user = (codes: string[]) => ({ is_root: false, role_code: 'staff', permission_codes: codes })
const keys = (list: { key: string }[]) => list.map((a) => a.key)

describe('permitted actions', () => {
  test.each([
    // the export is the service's order.export, not order.view
    [['order.view'], [], ['detail']],
    [['order.view', 'order.export'], ['export_orders'], ['detail']],
    [['order.view', 'order.create'], ['create_order', 'batch_order'], ['detail', 'payment_order']],
    // the refund form reads the refund eligibility first: without its view the refund cannot be finished
    [['order.update', 'order.refund.create'], [], ['edit_order']],
    [['order.update', 'order.refund.create', 'order.refund.view'], [], ['edit_order', 'refund_order']],
    [['order.delete', 'finance.order_settlement.view'], [], ['finalize_order_settlement', 'delete_order']],
  ])('%j', (codes, toolbar, rows) => {
    expect(keys(permittedActions(ORDER_TOOLBAR_ACTIONS, user(codes)))).toEqual(toolbar)
    expect(keys(permittedActions(ORDER_ROW_ACTIONS, user(codes)))).toEqual(rows)
  })

  // the column is 132 px up to three actions and 184 px beyond, whatever the labels; what does not fit goes to 更多
  test.each([
    [['detail'], 132, ['detail'], []],
    [['detail', 'edit_order'], 132, ['detail', 'edit_order'], []],
    [['detail', 'edit_order', 'delete_order'], 132, ['detail'], ['edit_order', 'delete_order']],
    [['finalize_order_settlement', 'delete_order'], 132, [], ['finalize_order_settlement', 'delete_order']],
    [['detail', 'edit_order', 'payment_order', 'delete_order'], 184, ['detail', 'edit_order'], ['payment_order', 'delete_order']],
    [ORDER_ROW_ACTIONS.map((a) => a.key), 184, ['detail'], ['finalize_order_settlement', 'edit_order', 'payment_order', 'refund_order', 'delete_order']],
  ])('%j: %i px, inline %j, 更多 %j', (shown, width, inline, more) => {
    const actions = ORDER_ROW_ACTIONS.filter((a) => shown.includes(a.key))
    expect(actionColumnWidth(actions)).toBe(width)
    const split = splitRowActions(actions)
    expect([keys(split.inline), keys(split.more)]).toEqual([inline, more])
  })

  test('a click on a row opens the first detail action', () => {
    expect(rowClickAction(permittedActions(ORDER_ROW_ACTIONS, user(['order.update']))).label).toBe('详情')
    expect(rowClickAction(permittedActions(ORDER_ROW_ACTIONS, user(['finance.order_settlement.view']))).label).toBe('最终结算')
  })
})

describe('row actions offered for the order', () => {
  const all = ORDER_ROW_ACTIONS
  const order = (status: string, money: Record<string, unknown> = {}) => ({ status_code: status, total_amount: 1000, ...money })
  // payment, refund, delete: whether each is offered
  test.each<[string, Record<string, unknown>, [boolean, boolean, boolean]]>([
    ['pending, nothing collected', order('pending'), [true, true, true]],
    ['cancelled', order('cancelled'), [false, false, true]],
    ['revoked', order('revoked'), [false, false, true]],
    ['refunded with its refund', order('refunded', { paid_amount: 1000, refunded_amount: 1000 }), [false, false, false]],
    ['part paid', order('deposit_paid', { paid_amount: 300 }), [true, true, false]],
    ['paid in full', order('group_fee_paid', { paid_amount: 1000 }), [false, true, false]],
    ['the rest waiting for finance', order('pending', { pending_payment_amount: 1000 }), [false, false, false]],
    ['part waiting for finance, part confirmed', order('deposit_paid', { paid_amount: 200, pending_payment_amount: 300 }), [true, true, false]],
    ['a refund in process of all collected', order('refunding', { paid_amount: 600, processing_refund_amount: 600 }), [true, false, false]],
    ['a refund in process of part', order('refunding', { paid_amount: 600, processing_refund_amount: 200 }), [true, true, false]],
    ['payments listed in the detail', order('pending', { payments: [{ payment_id: 'p' }] }), [true, true, false]],
    ['a raw order (status as stored)', { status: 'cancelled', total_amount: 1000 }, [false, false, true]],
  ])('%s', (_n, row, [pay, refund, remove]) => {
    const shown = keys(offeredRowActions(all, row))
    expect([shown.includes('payment_order'), shown.includes('refund_order'), shown.includes('delete_order')]).toEqual([pay, refund, remove])
    expect(shown).toEqual(expect.arrayContaining(['detail', 'finalize_order_settlement', 'edit_order']))
  })
})

describe('the payment form', () => {
  test.each([
    ['620px', 700],
    ['760px', 840],
    ['', 680],
    [undefined, 680],
  ])('width %s gives a window of %i', (width, expected) => {
    expect(actionWindowSize({ width })).toEqual({ width: expected, height: 720, minWidth: 640, minHeight: 520 })
  })

  test.each([
    [{ total_amount: 3000, remaining_amount: 1200 }, 1200],
    [{ total_amount: 3000, paid_amount: 1000, refunded_amount: 500 }, 1500],
    [{ amount: 800, paid_amount: 900 }, 0],
  ])('still to collect %j = %d', (order, expected) => {
    expect(orderRemaining(order)).toBe(expected)
  })

  test.each([
    ['alipay', '支付宝'],
    ['cash', '现金'],
    ['现金', '现金'],
    ['customer_balance', '客户余额'],
    ['', '微信'],
    ['mixed', '微信'],
  ])('stored method %s picks %s', (method, option) => {
    const form = buildOrderActionForm(modulePages.orders!, '新增收款', { title: 'MV-1' })
    const values = paymentFormValues(form, { total_amount: 3000, paid_amount: 1000, payment_method: method, ticket_no: 'PJ-9', remark: '尾款' }, initialValues(form.fields))
    expect(values).toMatchObject({ amount: 2000, payment_method: option, ticket_no: 'PJ-9', remark: '尾款' })
  })
})
