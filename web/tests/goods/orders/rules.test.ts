// Goods-order rules: checks in order, bodies of window and page, offers per status, the payment
// summary, payment bodies per method, refundable quantities and the refund body in cents.
import { describe, expect, test } from 'vitest'
import {
  barActions, buildGoodsRefundPayload, customerProblem, discountLocks, emptyOrderForm, emptyRefundForm, goodsKey, orderQuoteInput, pageCreateBody,
  pageOrderProblem, paymentBody, paymentProblem, paymentSummaryNotices, pruneLineDiscounts, quoteInputValid, refundableQty, refundLineSummary,
  rowActions, updateBody, windowCreateBody, windowOrderProblem, type GoodsOrderForm, type GoodsPaymentForm, type GoodsRefundForm,
} from '../../../goods/orders/rules'

const form = (change: Partial<GoodsOrderForm> = {}): GoodsOrderForm => ({ ...emptyOrderForm(), store_id: 's1', items: [{ sku_id: 'a', qty: 2 }], ...change })

describe('order form', () => {
  test('keys: a UUID, else the prefix, the time in base 36 and ten characters; a new form has a new key', () => {
    expect(emptyOrderForm().idempotency_key).toMatch(/^[0-9a-f-]{36}$/)
    expect(emptyOrderForm().idempotency_key).not.toBe(emptyOrderForm().idempotency_key)
    const saved = globalThis.crypto.randomUUID
    try {
      Object.defineProperty(globalThis.crypto, 'randomUUID', { value: undefined, configurable: true })
      expect(goodsKey('goods-order-', () => 0.5)).toMatch(/^goods-order-[0-9a-z]+-iiiiiiiiii$/)
      expect(goodsKey('goods-')).toMatch(/^goods-[0-9a-z]+-[0-9a-z]{10}$/)
    } finally {
      Object.defineProperty(globalThis.crypto, 'randomUUID', { value: saved, configurable: true })
    }
  })

  test('checks in their order, window and page', () => {
    const cases: [Partial<GoodsOrderForm>, string, string][] = [
      [{}, '', ''],
      [{ store_id: '' }, '请选择门店', '请选择门店'],
      [{ store_id: '', items: [{ sku_id: '', qty: 1 }] }, '请完整选择商品并填写数量', '请选择门店'],
      [{ items: [{ sku_id: 'a', qty: 0 }] }, '请完整选择商品并填写数量', '请选择每一行商品并填写数量'],
      // a fraction typed is refused in the page as well (the input no longer rounds it)
      [{ items: [{ sku_id: 'a', qty: 1.5 }] }, '请完整选择商品并填写数量', '请选择每一行商品并填写数量'],
      [{ items: [{ sku_id: 'a', qty: 1 }, { sku_id: 'a', qty: 2 }] }, '同一张单据不能重复选择同一 SKU，请合并数量后提交', '同一订单不能重复选择同一 SKU，请合并数量'],
    ]
    for (const [change, inWindow, inPage] of cases) {
      expect([windowOrderProblem(form(change)), pageOrderProblem(form(change))], JSON.stringify(change)).toEqual([inWindow, inPage])
    }
    expect(customerProblem(form({ customer_id: 'c1' }))).toBe('')
    expect(customerProblem(form({ customer_name: '甲', customer_phone: '139' }))).toBe('请填写身份证号')
  })

  test('discounts exclude each other; a line leaving drops its discount', () => {
    const f = form({ items: [{ sku_id: 'a', qty: 1 }, { sku_id: 'b', qty: 1 }] })
    expect(discountLocks({ ...f.pricing, order_discount: '5' })).toEqual({ order: false, lines: true })
    expect(discountLocks({ ...f.pricing, line_discounts: { a: '1', b: '' } })).toEqual({ order: true, lines: false })
    expect(discountLocks({ ...f.pricing, line_discounts: { a: ' ' } })).toEqual({ order: false, lines: false })
    const pricing = { ...f.pricing, line_discounts: { a: '1', b: '2' } }
    expect(pruneLineDiscounts(pricing, [{ sku_id: 'b', qty: 1 }]).line_discounts).toEqual({ b: '2' })
    expect(pruneLineDiscounts(pricing, f.items)).toBe(pricing)
  })

  test('quote input and its validity; bodies of window, page and edit', () => {
    const f = form({ customer_id: '', handler_id: '', pricing: { order_discount: '', line_discounts: { a: '' }, reason: 'x' } })
    expect(orderQuoteInput(f)).toEqual({ store_id: 's1', items: [{ sku_id: 'a', qty: 2 }], pricing: undefined })
    expect(orderQuoteInput(form({ customer_id: 'c1', pricing: { order_discount: '3', line_discounts: {}, reason: '' } }))).toMatchObject({ customer_id: 'c1', pricing: { order_discount: '3' } })
    const valid: [Record<string, unknown>, boolean][] = [
      [{ store_id: 's', items: [{ sku_id: 'a', qty: 1 }] }, true],
      [{ store_id: '', items: [{ sku_id: 'a', qty: 1 }] }, false],
      [{ store_id: 's', items: [] }, false],
      [{ store_id: 's', items: [{ sku_id: 'a', qty: 0 }] }, false],
      [{ store_id: 's', items: [{ sku_id: '', qty: 1 }] }, false],
    ]
    for (const [input, ok] of valid) expect(quoteInputValid(input), JSON.stringify(input)).toBe(ok)
    const w = windowCreateBody({ ...f, items: [{ sku_id: 'a', qty: '3' as unknown as number }] }, 'h1')
    expect(w).toMatchObject({ customer_id: '', handler_id: '', goods_order_id: '', expected_quote_hash: 'h1', items: [{ sku_id: 'a', qty: 3 }], idempotency_key: f.idempotency_key })
    const p = pageCreateBody(f, 'h1')
    expect(p).not.toHaveProperty('customer_id')
    expect(p).not.toHaveProperty('handler_id')
    expect(p).not.toHaveProperty('goods_order_id')
    expect(updateBody(form({ customer_name: '乙', remark: 'r' }))).toEqual({ customer_name: '乙', remark: 'r' })
  })
})

describe('offers per status', () => {
  const all = { update: true, payment: true, fulfill: true, cancel: true, refund: true }
  test.each([
    ['reserving', ['detail', 'cancel']],
    ['pending_pay', ['detail', 'edit', 'payment', 'cancel']],
    ['partial_paid', ['detail', 'edit', 'payment', 'cancel']],
    ['paid', ['detail', 'fulfill', 'refund']],
    ['completed', ['detail', 'refund']],
    ['after_sale', ['detail', 'refund']],
    ['cancelled', ['detail']],
    ['refunded', ['detail']],
  ])('%s', (status, actions) => {
    expect(rowActions(status, all)).toEqual(actions)
  })
  test('rights narrow the row and the bar', () => {
    expect(rowActions('pending_pay', { ...all, payment: false, cancel: false })).toEqual(['detail', 'edit'])
    expect(barActions('pending_pay', {})).toEqual(['refresh'])
    expect(barActions('paid', { payment: true, fulfill: true, refund: true, export: true })).toEqual(['receipt', 'refresh', 'fulfill', 'refund'])
    expect(barActions('reserving', { payment: true })).toEqual(['refresh'])
  })
})

describe('payment summary and payments', () => {
  test('notices', () => {
    const cases: [Record<string, unknown>, string[]][] = [
      [{ status: 'pending_pay', pending_cash_amount: '10.00' }, ['现金已登记，等待财务确认。确认前不计为到账，请勿重复收取这笔款项。']],
      [{ status: 'pending_pay', pending_points: 3 }, ['余额或积分扣减正在处理中，请刷新订单查看结果，勿重复登记。']],
      [{ status: 'pending_pay', pending_balance_amount: '0.00', pending_cash_amount: '0' }, []],
      [{ status: 'cancelled' }, ['订单已关闭，无需继续收款。已收款及退款情况请核对收款与售后记录。']],
      [{ status: 'reserving' }, ['正在预留库存，请刷新订单确认结果后再收款。']],
    ]
    for (const [order, texts] of cases) expect(paymentSummaryNotices(order).map((n) => n.text), JSON.stringify(order)).toEqual(texts)
  })

  const pay = (change: Partial<GoodsPaymentForm>): GoodsPaymentForm => ({ method: 'cash', amount: '10.50', points: 0, receiving_account_id: 'acc', remark: '', idempotency_key: 'k', ...change })
  test('checks per method', () => {
    const cases: [Partial<GoodsPaymentForm>, string, string][] = [
      [{}, '', ''],
      [{ receiving_account_id: '' }, '现金收款需选择收款账户并填写金额', '现金/转账收款需选择账户并填写金额'],
      [{ amount: '0' }, '本次金额需为大于 0 且最多两位小数的金额', '本次金额需为大于 0 且最多两位小数的金额'],
      [{ amount: '1.234' }, '本次金额需为大于 0 且最多两位小数的金额', '本次金额需为大于 0 且最多两位小数的金额'],
      [{ method: 'points', points: 0, amount: '' }, '积分抵扣必须大于 0', '积分抵扣必须大于 0'],
      [{ method: 'customer_balance', amount: '' }, '请填写余额抵扣金额', '请填写余额抵扣金额'],
      [{ method: 'customer_balance', amount: '-1' }, '本次金额需为大于 0 且最多两位小数的金额', '本次金额需为大于 0 且最多两位小数的金额'],
    ]
    for (const [change, inWindow, inPage] of cases) expect([paymentProblem(pay(change)), paymentProblem(pay(change), true)], JSON.stringify(change)).toEqual([inWindow, inPage])
  })
  test('bodies: points send no amount, cash sends 0 points', () => {
    expect(paymentBody(pay({ method: 'points', points: 30 }))).toEqual({ method: 'points', points: 30, receiving_account_id: '', remark: '', idempotency_key: 'k' })
    expect(paymentBody(pay({ points: 9 }))).toEqual({ method: 'cash', amount: '10.50', points: 0, receiving_account_id: 'acc', remark: '', idempotency_key: 'k' })
    expect(paymentBody(pay({ method: 'customer_balance' }))).toMatchObject({ amount: '10.50', points: 0, receiving_account_id: '' })
  })
})

describe('refunds', () => {
  const order = {
    items: [{ item_id: 'i1', name_snapshot: '颈枕', qty: 5 }, { item_id: 'i2', name_snapshot: '茶', qty: 1 }],
    refunds: [
      { status: 'confirmed', items: [{ order_item_id: 'i1', refund_qty: 2, status: 'confirmed' }, { order_item_id: 'i1', refund_qty: 1, status: 'rejected' }] },
      { status: 'rejected', items: [{ order_item_id: 'i1', refund_qty: 2 }] },
      { status: 'cancelled', items: [{ order_item_id: 'i2', refund_qty: 1 }] },
      { status: 'pending', items: [{ order_item_id: 'i2', refund_qty: 3 }] },
    ],
  }
  test('refundable quantity counts only live refunds and lines, never below 0', () => {
    expect([refundableQty(order, 'i1', 5), refundableQty(order, 'i2', 1), refundableQty({}, 'i1', 4)]).toEqual([3, 0, 4])
    expect(emptyRefundForm(order).items.map((i) => [i.name, i.maxQty])).toEqual([['颈枕', 3], ['茶', 0]])
  })

  const refund = (lines: Partial<GoodsRefundForm['items'][number]>[], change: Partial<GoodsRefundForm> = {}): GoodsRefundForm => ({
    destination: 'original', reason: ' 破损 ', idempotency_key: 'k1',
    items: lines.map((l, i) => ({ order_item_id: `i${i + 1}`, name: '', maxQty: 3, refund_qty: 0, return_qty: 0, damaged_qty: 0, amount: '0', ...l })),
    ...change,
  })
  test('the body in cents, with its refusals', () => {
    expect(buildGoodsRefundPayload(refund([{ refund_qty: 2, return_qty: 2, damaged_qty: 1, amount: '0.1' }, { refund_qty: 1, amount: '0.2' }, {}]))).toEqual({
      amount: '0.30', destination: 'original', reason: '破损', idempotency_key: 'k1',
      items: [
        { order_item_id: 'i1', refund_qty: 2, return_qty: 2, damaged_qty: 1, amount: '0.10' },
        { order_item_id: 'i2', refund_qty: 1, return_qty: 0, damaged_qty: 0, amount: '0.20' },
      ],
    })
    // a points-only return with amount 0 passes
    expect(buildGoodsRefundPayload(refund([{ refund_qty: 1, return_qty: 1, amount: '0' }])).amount).toBe('0.00')
    const refused: [GoodsRefundForm, string][] = [
      [refund([{ refund_qty: 1 }], { idempotency_key: ' ' }), '退款请求缺少幂等键，请关闭后重新发起售后'],
      [refund([{}]), '请至少填写一行退款或退货数量'],
      [refund([{ return_qty: 1 }]), '退款数量或退货数量不合法'],
      [refund([{ refund_qty: 4 }]), '退款数量或退货数量不合法'],
      [refund([{ refund_qty: 1, return_qty: 2 }]), '退款数量或退货数量不合法'],
      [refund([{ refund_qty: 1.5 }]), '退款数量或退货数量不合法'],
      // a negative line is refused, not left out of the refund
      [refund([{ refund_qty: 1, amount: '1' }, { refund_qty: -1, amount: '0' }]), '退款数量或退货数量不合法'],
      [refund([{ refund_qty: 0, return_qty: -1 }]), '退款数量或退货数量不合法'],
      [refund([{ refund_qty: 2, return_qty: 1, damaged_qty: 2 }]), '破损数量必须在退货数量以内'],
      [refund([{ refund_qty: 1, amount: '-1' }]), '请填写非负退款金额，最多保留两位小数；纯积分退货填 0'],
      [refund([{ refund_qty: 1, amount: '' }]), '请填写非负退款金额，最多保留两位小数；纯积分退货填 0'],
      [refund([{ refund_qty: 1, amount: '90071992547409.91' }, { refund_qty: 1, amount: '90071992547409.91' }]), '退款金额超出有效范围'],
    ]
    for (const [f, message] of refused) expect(() => buildGoodsRefundPayload(f), message).toThrow(message)
  })

  test('line summary', () => {
    expect(refundLineSummary({ items: [] }, order)).toBe('仅退款（旧记录）')
    expect(refundLineSummary({ return_goods: true }, order)).toBe('整单退货（旧记录）')
    expect(refundLineSummary({ items: [{ order_item_id: 'i1', refund_qty: 2, return_qty: 2, damaged_qty: 1 }, { order_item_id: 'x', refund_qty: 1 }] }, order))
      .toBe('颈枕：退款 2，可再售 1，破损待处理 1；商品明细：退款 1')
  })
})
