// Online collection rules: channel usability and labels, nodes, limits, the
// intent body and key, states; the launcher's record marking.
import { describe, expect, test } from 'vitest'
import { markOnlinePayment } from '../../payments/orderOnlinePaymentLauncher'
import {
  bindingIdFromOption,
  channelChoiceLabel,
  channelOptions,
  collectionCap,
  intentBody,
  intentEnded,
  isOnlinePaymentMethod,
  isUsableChannel,
  isValidAmount,
  newOnlinePaymentKey,
  nodeLabel,
  offeredNodes,
  orderRemaining,
  qrText,
  receivableNode,
  startingAmount,
} from '../../payments/rules'

const channel = (over: Record<string, unknown> = {}) => ({
  callback_binding_id: 'b1', platform_code: 'wechatpay', platform_name: '微信支付', display_name: '门店微信',
  new_order_enabled: true, business_type: 'order_collection', merchant_identity_masked: '1900****01', account_mode: 'partner', ...over,
})

describe('channel usability', () => {
  test.each<[string, Record<string, unknown>, boolean]>([
    ['an enabled order-collection channel', {}, true],
    ['business type *', { business_type: ' * ' }, true],
    ['the fake platform, any case and blanks', { platform_code: ' FakePay ' }, false],
    ['named 本地测试支付', { display_name: ' 本地测试支付 ' }, false],
    ['platform named 本地模拟支付 without display name', { display_name: '', platform_name: '本地模拟支付' }, false],
    ['new orders not enabled', { new_order_enabled: false }, false],
    ['new orders "true" as text', { new_order_enabled: 'true' }, false],
    ['another business', { business_type: 'goods_order' }, false],
  ])('%s', (_name, over, usable) => {
    expect(isUsableChannel(channel(over))).toBe(usable)
  })
})

describe('channel options', () => {
  test('a shared name gets each mask; a single one its name alone; no binding id is left out', () => {
    const options = channelOptions([
      channel({ callback_binding_id: 'a', merchant_identity_masked: '1900****01' }),
      channel({ callback_binding_id: 'b', merchant_identity_masked: '', receiving_account_masked: '6222****02' }),
      channel({ callback_binding_id: 'c', display_name: '', platform_name: '支付宝' }),
      channel({ callback_binding_id: '', display_name: '无绑定' }),
      channel({ callback_binding_id: 'd', new_order_enabled: false }),
    ])
    expect(options).toEqual([
      { value: 'online_qr:a', label: '门店微信 · 1900****01' },
      { value: 'online_qr:b', label: '门店微信 · 6222****02' },
      { value: 'online_qr:c', label: '支付宝' },
    ])
    expect(channelOptions([channel({ callback_binding_id: 'x' })])).toEqual([{ value: 'online_qr:x', label: '门店微信' }])
    expect(channelOptions([channel({ display_name: '', platform_name: '' })])[0]?.label).toBe('线上支付')
  })

  test.each<[unknown, string, boolean]>([
    ['online_qr: b1 ', 'b1', true],
    ['online_qr', '', true],
    ['线上支付', '', true],
    ['cash', '', false],
    [null, '', false],
  ])('option %j', (value, binding, online) => {
    expect(bindingIdFromOption(value)).toBe(binding)
    expect(isOnlinePaymentMethod(value)).toBe(online)
  })

  test('choice label: name, mode, mask', () => {
    expect(channelChoiceLabel(channel())).toBe('门店微信 · 服务商特约 · 1900****01')
    expect(channelChoiceLabel(channel({ account_mode: 'DIRECT', display_name: '', platform_name: '', merchant_identity_masked: '' }))).toBe('支付渠道 · 直连商户')
  })
})

describe('limits', () => {
  const nodes = [
    receivableNode({ node_id: 'n1', node_type: 'deposit', remaining_amount: 200, due_date: '2026-12-20' }),
    receivableNode({ node_id: 'n2', node_type: 'final', remaining_amount: '0' }),
    receivableNode({ node_id: 'n3', node_type: 'other', remaining_amount: 50.004 }),
  ]
  test('nodes offered and labelled', () => {
    expect(offeredNodes(nodes).map((n) => n.node_id)).toEqual(['n1', 'n3'])
    expect(offeredNodes(nodes).map(nodeLabel)).toEqual(['定金 · 待收 ￥200.00 · 2026-12-20', '回款节点 · 待收 ￥50.00'])
  })
  test.each<[string, Record<string, unknown> | null, string, number]>([
    ['remaining given', { remaining_amount: 300, total_amount: 999 }, '', 300],
    ['remaining negative: total − paid', { remaining_amount: -1, total_amount: 500.555, paid_amount: 100 }, '', 400.56],
    ['paid above total', { total_amount: 100, paid_amount: 200 }, '', 0],
    ['a deposit node', { remaining_amount: 300 }, 'n1', 200],
    ['a node not offered counts the order', { remaining_amount: 300 }, 'n2', 300],
    ['no order', null, '', 0],
  ])('cap: %s', (_name, order, nodeId, cap) => {
    expect(collectionCap(order, nodes, nodeId)).toBe(cap)
  })
  test('remaining alone', () => expect(orderRemaining({ remaining_amount: '12.345' })).toBe(12.35))
  test.each<[unknown, number, boolean]>([
    [300, 300, true],
    [300.0000000001, 300, true],
    [300.01, 300, false],
    [0, 300, false],
    ['12', 300, true],
    ['x', 300, false],
  ])('amount %j within %d: %s', (amount, cap, valid) => expect(isValidAmount(amount, cap)).toBe(valid))
  test.each<[unknown, number, number | null]>([
    [500, 300, 300],
    [120.456, 300, 120.46],
    [0, 300, 300],
    [500, 0, null],
  ])('start with %j under cap %d', (given, cap, start) => expect(startingAmount(given, cap)).toBe(start))
})

describe('intent body, key, text and states', () => {
  test('body in yuan with two decimals; node only when chosen', () => {
    expect(intentBody('b1', '', 10.005, 'k')).toEqual({ callback_binding_id: 'b1', amount: 10.01, idempotency_key: 'k' })
    expect(intentBody('b1', 'n1', 3, 'k').receivable_node_id).toBe('n1')
  })
  test('key is made from a UUID', () => {
    expect(newOnlinePaymentKey()).toMatch(/^desktop-order-payment:[0-9a-f-]{36}$/)
    expect(newOnlinePaymentKey()).not.toBe(newOnlinePaymentKey())
  })
  test.each<[unknown, string | null]>([
    ['  weixin://x  ', 'weixin://x'],
    ['', null],
    ['a'.repeat(4096), 'a'.repeat(4096)],
    ['a'.repeat(5000), null],
  ])('QR text %#', (url, text) => expect(qrText(url)).toBe(text))
  test.each<[Record<string, unknown>, boolean]>([
    [{ status: 'closed' }, true],
    [{ payment_status: 'FAILED', status: 'pending' }, true],
    [{ status: 'replaced' }, true],
    [{ status: 'pending', expires_at: '2000-01-01T00:00:00Z' }, true],
    [{ status: 'pending', expires_at: '2999-01-01T00:00:00Z' }, false],
    [{ status: 'provider_paid' }, false],
    [{ status: 'succeeded', expires_at: '2000-01-01T00:00:00Z' }, false],
  ])('ended %j', (intent, ended) => expect(intentEnded(intent)).toBe(ended))
})

describe('record marked for online collection', () => {
  test.each<[string, number, Record<string, unknown>]>([
    ['nothing paid yet', 0, { paid_amount: 0, remaining_amount: 1000, collection_status: '未收款', payment_method: 'online_qr' }],
    ['balance part registered', 300, { paid_amount: 300, remaining_amount: 700, collection_status: '已登记全款', payment_method: '余额 + 其他方式' }],
  ])('%s', (_name, paid, expected) => {
    const record = { id: 'MV-1', total_amount: 1000, collection_status: '已登记全款', payment_method: '余额 + 其他方式', deposit_ticket_no: 'D1', group_fee_ticket_no: 'G1' }
    const marked = markOnlinePayment(record, 700.004, { initialPaidAmount: paid, bindingID: 'b1', channelName: '门店微信' })
    expect(marked).toMatchObject({
      online_payment_requested: 'true', online_payment_amount: 700, online_payment_binding_id: 'b1', online_payment_channel_name: '门店微信',
      status: '待确认', order_status: '待确认', deposit_ticket_no: '', group_fee_ticket_no: '', ...expected,
    })
    expect(record.deposit_ticket_no).toBe('D1')
  })
})
