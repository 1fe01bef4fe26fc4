// Refund requests: refundable packages, line caps and their lowering, the
// starting state, the checks in their order and the submission per scope.
import { describe, expect, test } from 'vitest'
import {
  capOf,
  lowerToCaps,
  noCollection,
  newRefundKey,
  readEligibility,
  refundCheck,
  refundMethods,
  refundStart,
  refundSubmission,
  refundableTourists,
  selectedFeePackages,
  type RefundPayload,
  type RefundStart,
} from '../../orders/refund/rules'

const eligibility = (over: Record<string, unknown> = {}) =>
  readEligibility({
    available_refund_amount: 500, paid_amount: 600, processing_amount: 0, pending_review_amount: 0,
    tourists: [{ tourist_id: 't1', tourist_name: '甲', tourist_type: 'adult', available_amount: 300 }, { tourist_id: 't2', tourist_name: '乙', tourist_type: 'child', available_amount: 300 }],
    ...over,
  })
const payload = (over: Partial<RefundPayload> = {}): RefundPayload => ({
  orderId: 'o1', orderNo: 'TO1', eligibility: eligibility(), packages: [{ id: 'airport', name: '接送机服务', content: '接送', quantity: 1, price: 168, amount: 168 }], ...over,
})
const state = (over: Partial<RefundStart> = {}): RefundStart => ({ scope: 'tourist', lines: {}, method: 'wechat', date: '2026-12-16', reason: '行程变更', ...over })

describe('refundable fee packages', () => {
  test('own list (or JSON text), else the lines; names, quantities, amounts, unique ids', () => {
    expect(selectedFeePackages({ selected_fee_packages: JSON.stringify([{ package_id: 'p', name: '保险', price: 88, selected_count: 2 }, { package_id: 'p', name: '保险', amount: 10 }, { name: '', amount: 5 }, { title: '零元', amount: 0 }]) })).toEqual([
      { id: 'p', name: '保险', content: '', quantity: 2, price: 88, amount: 176 },
      { id: 'p-2', name: '保险', content: '', quantity: 1, price: 0, amount: 10 },
    ])
    expect(selectedFeePackages({ selected_fee_packages: [], items: [{ selected_fee_packages: [{ package_name: '旅拍', unit_price: 399, description: '跟拍' }] }] })).toEqual([
      { id: '旅拍-1', name: '旅拍', content: '跟拍', quantity: 1, price: 399, amount: 399 },
    ])
  })
})

describe('caps', () => {
  test('two tourists of 300 on 500 available: both selected gives 300 and 200', () => {
    const e = eligibility()
    const own = (id: string) => e.tourists.find((x) => x.tourist_id === id)!.available_amount
    const first = { t1: capOf('t1', 300, {}, 500) }
    expect(first).toEqual({ t1: 300 })
    const both = lowerToCaps({ ...first, t2: 300 }, own, 500)
    expect(both).toEqual({ t1: 300, t2: 200 })
    expect(refundableTourists(eligibility({ tourists: [{ tourist_id: 't1', available_amount: 0 }] }), {})).toEqual([])
  })
})

describe('starting state', () => {
  test.each<[string, Partial<RefundPayload>, string, Record<string, number>, string]>([
    ['tourists first', {}, 'tourist', {}, 'wechat'],
    ['one refundable tourist preselected', { eligibility: eligibility({ tourists: [{ tourist_id: 't1', available_amount: 120 }] }) }, 'tourist', { t1: 120 }, 'wechat'],
    ['packages when no tourist is refundable', { eligibility: eligibility({ tourists: [] }) }, 'package', {}, 'wechat'],
    ['the whole order, nothing collected: sent as other, so it starts so', { eligibility: eligibility({ tourists: [], available_refund_amount: 0, paid_amount: 0 }) }, 'order', {}, 'other'],
  ])('%s', (_name, over, scope, lines, method) => {
    const start = refundStart(payload(over), Date.UTC(2026, 11, 15, 18))
    expect([start.scope, start.lines, start.method, start.date]).toEqual([scope, lines, method, '2026-12-16'])
  })
})

describe('checks in their order', () => {
  test.each<[string, Partial<RefundPayload>, Partial<RefundStart>, string | null]>([
    ['all well', {}, { lines: { t1: 100 } }, null],
    ['reason', {}, { reason: ' ', lines: {} }, '请输入退款原因'],
    ['pending review without available', { eligibility: eligibility({ available_refund_amount: 0, pending_review_amount: 100 }) }, {}, '存在待财务确认的收款，确认后才可退款'],
    ['no tourist', {}, {}, '请至少选择一名游客'],
    ['negative', {}, { lines: { t1: -1 } }, '退款金额不能小于 0'],
    // an emptied amount stays empty (NaN), it is not made 0 or the cap
    ['emptied', {}, { lines: { t1: Number.NaN } }, '请填写退款金额，最多 500.00（已收款可退）'],
    ['above the tourist cap', {}, { lines: { t1: 300.01 } }, '游客退款金额不能超过该游客可退金额，且合计不能超过已收款'],
    ['no package', {}, { scope: 'package' }, '请至少选择一个自选包项目'],
    ['above the package', {}, { scope: 'package', lines: { airport: 200 } }, '自选包退款金额不能超过该项目可退金额，且合计不能超过已收款'],
    ['a total of 0', {}, { lines: { t1: 0 } }, '请填写退款金额，最多 500.00（已收款可退）'],
    ['no collection: whole order of 0 passes', { eligibility: eligibility({ tourists: [], available_refund_amount: 0, paid_amount: 0 }) }, { scope: 'order' }, null],
  ])('%s', (_name, p, s, message) => {
    expect(refundCheck(payload(p), state(s))).toBe(message)
  })
})

describe('submissions', () => {
  const key = newRefundKey('o1')
  test('key made from a UUID', () => expect(key).toMatch(/^desktop-order-refund:o1:[0-9a-f-]{36}$/))
  test.each<[string, Partial<RefundStart>, Record<string, unknown>]>([
    ['by tourist', { lines: { t1: 100.005 } }, { refundScope: 'tourist', touristItems: [{ touristID: 't1', amount: 100.01 }], orderDisposition: 'financial_only', reason: '行程变更' }],
    ['a package of 168', { scope: 'package', lines: { airport: 168 } }, { refundScope: 'order', amount: 168, orderDisposition: 'financial_only', reason: '自选包退款：接送机服务；行程变更' }],
    ['the whole order', { scope: 'order' }, { refundScope: 'order', amount: 500, orderDisposition: 'full_cancel' }],
  ])('%s', (_name, s, expected) => {
    expect(refundSubmission(payload(), state(s), key)).toMatchObject({ orderId: 'o1', refundMethod: 'wechat', refundDate: '2026-12-16', idempotencyKey: key, ...expected })
  })
  test('退到余额 only with order.refund.to_balance; no collection', () => {
    expect(refundMethods(false).map((m) => m.value)).toEqual(['cash', 'wechat', 'alipay', 'other'])
    expect(refundMethods(true).at(-1)).toEqual({ value: 'customer_balance', label: '退到余额' })
    expect(noCollection(eligibility({ paid_amount: 0, available_refund_amount: 0 }))).toBe(true)
    expect(noCollection(eligibility())).toBe(false)
  })
})
