// Order code tables, the list record and the write body in both modes.
import { describe, expect, test } from 'vitest'
import {
  collectionStatusLabel,
  orderPaymentMethodCode,
  orderStatusCode,
  orderStatusFilterCode,
  orderStatusLabel,
  orderTypeLabel,
  orderTypeTab,
  orderTypeWriteCode,
} from '../../orders/codes'
import { orderRecord, orderWriteBody } from '../../orders/record'

const UUID = '3f2c1a9e-8b7d-4c6e-9f10-2a3b4c5d6e7f'
const UUID2 = '0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9'

describe('order codes', () => {
  test.each([
    ['confirmed', '确认订单', 'confirmed'],
    ['team', '确认订单', 'confirmed'],
    ['WHOLESALE', 'WHOLESALE', 'confirmed'],
    ['single', 'single', 'confirmed'],
    ['reserved', '预留订单', 'reserved'],
    ['Reservation', 'Reservation', 'reserved'],
    ['custom_tour', '线下补录订单', 'offline_adjustment'],
    ['single_service', 'single_service', 'offline_adjustment'],
    ['预留订单', '预留订单', 'reserved'],
    ['个人订单', '个人订单', 'confirmed'],
    ['  offline ', '线下补录订单', 'offline_adjustment'],
    ['mystery', 'mystery', 'confirmed'],
    ['', '确认订单', 'confirmed'],
  ])('type %j reads %j in tab %j', (code, label, tab) => {
    expect(orderTypeLabel(code)).toBe(label)
    expect(orderTypeTab(code)).toBe(tab)
  })

  test.each([
    ['pending', '预留', 'pending'],
    ['processing', '预留', 'pending'],
    ['shipped', '已付全款', 'group_fee_paid'],
    ['revoked', '已取消', 'cancelled'],
    ['refunding', '退款中', 'refunding'],
    ['in_progress', 'in_progress', 'in_progress'],
    ['', '待确认', ''],
  ])('status %j lists as %j in group %j', (code, label, group) => {
    expect(orderStatusLabel(code)).toBe(label)
    expect(orderStatusFilterCode(code)).toBe(group)
  })

  test.each([
    ['预留', 'pending'],
    ['已付全款', 'group_fee_paid'],
    ['已取消', 'cancelled'],
    ['待收款', 'confirmed'],
    ['出团中', 'in_progress'],
    ['部分退款', 'refunding'],
    ['deposit_paid', 'deposit_paid'],
    ['', 'pending'],
  ])('status %j is written as %j', (value, code) => expect(orderStatusCode(value)).toBe(code))

  test.each([
    ['现金', 'cash'],
    ['退到余额', 'customer_balance'],
    ['online_qr:wechat', 'online_qr'],
    ['余额 + 其他方式', 'mixed'],
    ['原路退回（退回付款账号）', 'original_route'],
    ['alipay', 'alipay'],
  ])('payment method %j is %j', (value, code) => expect(orderPaymentMethodCode(value)).toBe(code))

  test('type codes for writing and collection labels', () => {
    expect(['团队订单', '预留订单', '线下补录订单', '', 'team'].map(orderTypeWriteCode)).toEqual(['confirmed', 'reserved', 'offline_adjustment', 'confirmed', 'team'])
    expect(['unpaid', 'partial', 'paid', 'pending', '', 'other'].map(collectionStatusLabel)).toEqual(['未收款', '部分收款', '已收全款', '待财务确认', '未收款', 'other'])
  })
})

describe('orderRecord', () => {
  test('fields set from the server order', () => {
    const row = orderRecord({
      order_id: UUID,
      order_no: 'TO1',
      customer_name: '王芳',
      product_name: '云南 6 日游',
      order_type: 'reserved',
      status: 'refunded',
      payment_status: 'partial',
      total_amount: 1000,
      paid_amount: 1200,
      cost_amount: 780,
      need_vehicle: '是',
      order_date: '2026-05-01T08:00:00+08:00',
      handler_name: '',
      items: [
        { type: 'tour', name: 'a', amount: 1000 },
        { type: 'fee_package', name: '接送', remark: '往返', unit_price: 100, quantity: 2, amount: 200 },
      ],
      order_packages: [{ name: '旧套餐' }],
    })
    expect(row).toMatchObject({
      id: UUID,
      title: 'TO1',
      subtitle: '王芳 · 云南 6 日游',
      order_type: '预留订单',
      order_type_code: 'reserved',
      tab: 'reserved',
      status: '已退款',
      status_code: 'refunded',
      status_filter_code: 'refunded',
      collection_status: '部分收款',
      remaining_amount: 0,
      settlement_amount: 780,
      need_vehicle: 'true',
      order_date: '2026-05-01',
      handler_name: '未分配',
      tone: 'danger',
      tags: [],
    })
    expect(row.order_packages).toEqual([{ name: '接送', content: '往返', price: 100, quantity: 2, amount: 200 }])
  })

  test('an empty status lists as 待确认; empty items fall back to order_packages', () => {
    const row = orderRecord({ order_id: UUID, status: '', items: [], order_packages: [{ name: '保险', content: '', price: 30, quantity: 1, amount: 30 }] })
    expect([row.status, row.status_filter_code, row.tone, row.collection_status]).toEqual(['待确认', '', 'warn', '未收款'])
    expect(row.order_packages.map((p) => p.name)).toEqual(['保险'])
  })
})

describe('orderWriteBody', () => {
  const record = {
    order_id: UUID,
    customer_id: 'not-a-uuid',
    customer: '李雷',
    product_id: UUID2,
    product_name: '三亚 5 日游',
    handler_id: '王海燕',
    total_amount: 3000,
    settlement_amount: 2000,
    order_type: '预留订单',
    status: '已付定金',
    need_vehicle: 'TRUE',
    payment_method: '现金',
    product_price_options: [{ price_option_id: 'opt-1' }],
    tourists: [
      { name: '李雷', tourist_type: 'adult', tourist_price: 1999.999, tourist_price_label: '成人价', tourist_price_option_id: 'opt-1', tourist_cost_price: 1500 },
      { name: '小李', tourist_type: 'child', tourist_price: 1000, tourist_price_option_id: 'other' },
    ],
    order_packages: [{ name: '接送', content: '往返', price: 50, quantity: 2, amount: 100 }],
  }

  test('create mode: key, customer made, names and counts, tour and package lines', () => {
    const body = orderWriteBody({ ...record, idempotency_key: 'k-1' }, 'create')
    expect(body).toMatchObject({
      idempotency_key: 'k-1',
      auto_create_customer: true,
      customer_name: '李雷',
      contact_person: '李雷',
      product_id: UUID2,
      total_amount: 3000,
      cost_amount: 2000,
      order_type: 'reserved',
      status: 'deposit_paid',
      need_vehicle: true,
      payment_method: 'cash',
      adult_count: 1,
      child_count: 1,
      baby_count: 0,
    })
    expect(body).not.toHaveProperty('customer_id')
    expect(body).not.toHaveProperty('handler_id')
    expect(body.items).toEqual([
      { type: 'tour', name: '三亚 5 日游（成人价）', quantity: 1, unit_price: 2000, amount: 2000, cost_price: 1500, price_option_description: '成人价', product_id: UUID2, price_option_id: 'opt-1' },
      { type: 'tour', name: '三亚 5 日游', quantity: 1, unit_price: 1000, amount: 1000, cost_price: 0, price_option_description: '', product_id: UUID2 },
      { type: 'package', name: '接送', quantity: 2, unit_price: 50, amount: 100, remark: '往返' },
    ])
  })

  test('create mode without a key: desktop-order: and a random UUID, a new one each time', () => {
    const a = orderWriteBody(record, 'create').idempotency_key as string
    const b = orderWriteBody(record, 'create').idempotency_key as string
    expect(a).toMatch(/^desktop-order:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    expect(a).not.toBe(b)
  })

  test.each([
    ['two entries (balance and another): no method', [{ amount: 100, payment_method: 'balance' }, { amount: 50, payment_method: '微信' }], undefined, 150],
    ['one balance entry', [{ amount: 100.005, payment_method: 'balance', receiving_account_id: UUID }], 'customer_balance', 100.01],
    ['entries without method or amount dropped', [{ amount: 0, payment_method: 'cash' }, { amount: 20 }], 'cash', 0],
  ])('payments: %s', (_name, payments, method, paid) => {
    const body = orderWriteBody({ ...record, payments, paid_amount: 0 }, 'create')
    expect(body.payment_method).toBe(method)
    expect(body.paid_amount).toBe(paid)
    if (method === 'customer_balance') expect((body.payments as Record<string, unknown>[])[0]).toEqual({ amount: 100.01, payment_method: 'customer_balance' })
  })

  test('update mode: no key, no payments, never creates a customer; preserved lines and tourists left out', () => {
    const body = orderWriteBody({ ...record, payments: [{ amount: 10, payment_method: 'cash' }], payment_method: 'mixed', preserve_order_items: 'true', preserve_order_tourists: 'true' }, 'update')
    expect(body).not.toHaveProperty('idempotency_key')
    expect(body).not.toHaveProperty('payments')
    expect(body).not.toHaveProperty('payment_method')
    expect(body).not.toHaveProperty('items')
    expect(body).not.toHaveProperty('tourists')
    expect(body.auto_create_customer).toBe(false)
    expect(orderWriteBody({ ...record, payment_method: '-', paid_amount: 0 }, 'update')).not.toHaveProperty('payment_method')
  })
})
