import { describe, expect, test } from 'vitest'
import {
  ageText,
  baseFacts,
  couponRow,
  couponTables,
  extraFields,
  fullTime,
  genderCode,
  genderLabel,
  mergeDetail,
  orderRows,
  presetTagIds,
  summaryCards,
  withExtraFields,
  withTags,
} from '../../customers/detail/rules'
import { customerRecord } from '../../customers/rules'
import type { CustomerRecord } from '../../customers/types'

const customer = (extra: Record<string, unknown> = {}) =>
  customerRecord({ customer_id: 'c1', customer_name: '王芳', phone: '13800000001', status: 'active', ...extra })
/** A working copy: profile fields stand beside the record's own. */
const withProfile = (profile: Record<string, unknown>) => ({ ...customer(), ...profile }) as CustomerRecord

describe('mergeDetail', () => {
  test('an order overlays the profile entry with the same number; unmatched profile entries follow', () => {
    const merged = mergeDetail(customer(), {
      profile: {
        purchase_history: [
          { order_no: 'NO-1', product_name: '旧线路', order_amount: 100 },
          { order_no: 'NO-9', product_name: '只在画像' },
        ],
      },
      orders: [{ order_no: 'NO-1', product_name: '云南六日游', total_amount: 5200 }, { order_no: 'NO-2' }],
    })
    expect(merged.orders).toEqual([
      { order_no: 'NO-1', product_name: '云南六日游', order_amount: 100, total_amount: 5200 },
      { order_no: 'NO-2' },
      { order_no: 'NO-9', product_name: '只在画像' },
    ])
    expect(merged.purchase_history).toEqual(merged.orders)
  })

  test.each<[string, unknown, string]>([
    ['a known profile status wins', 'sleeping', 'sleeping'],
    ['an unknown profile status keeps the customer', 'vip', 'active'],
    ['no profile status keeps the customer', undefined, 'active'],
  ])('%s', (_name, status, expected) => {
    expect(mergeDetail(customer(), { profile: { status } }).status).toBe(expected)
  })

  test('follow-ups merge by id; the customer keeps its own custom fields; a failed relatives load keeps its own list', () => {
    const own = customer({ custom_fields: { tag_ids: ['t1'] }, relatives: [{ relative_id: 'r1', name: '李秀英', relation: 'parent' }] })
    const merged = mergeDetail(own, {
      profile: { follow_ups: [{ follow_up_id: 'f1', content: '画像' }], custom_fields: { tag_ids: ['x'] }, rfm_score: 70 },
      followUps: [{ id: 'f1', content: '电话回访' }],
      relatives: null,
    })
    expect(merged.follow_ups).toEqual([{ follow_up_id: 'f1', id: 'f1', content: '电话回访' }])
    expect(merged.custom_fields.tag_ids).toEqual(['t1'])
    expect((merged as unknown as Record<string, unknown>).rfm_score).toBe(70)
    expect(merged.relatives).toMatchObject([{ relative_id: 'r1', name: '李秀英' }])
    // the merge never writes into the record it was given
    expect(own.orders).toBeUndefined()
  })
})

describe('extra fields', () => {
  test('gathered from every place in order, reserved and empty names left out', () => {
    const record = {
      extra_fields: [{ name: '血型', value: 'A型' }, { name: 'next_action', value: '回电' }],
      field_values: [{ field: { field_name: '护照有效期' }, field_value: '2030-01-01' }, { label: '', value: 'x' }],
      custom_fields: { extra_fields: [{ field_name: '饮食', fieldValue: '素食' }], extraFields: { 座位: '靠窗', points: '10' }, field_values: [] },
    }
    expect(extraFields(record)).toEqual([
      { name: '血型', value: 'A型' },
      { name: '护照有效期', value: '2030-01-01' },
      { name: '饮食', value: '素食' },
      { name: '座位', value: '靠窗' },
    ])
  })

  test('a change writes the trimmed list into a copy', () => {
    const own = customer({ custom_fields: { extra_fields: [{ name: 'a', value: '1' }] } })
    const saved = withExtraFields(own, [{ name: ' 血型 ', value: ' A型 ' }])
    expect(saved.custom_fields.extra_fields).toEqual([{ name: '血型', value: 'A型' }])
    expect(own.custom_fields.extra_fields).toEqual([{ name: 'a', value: '1' }])
  })
})

describe('tags', () => {
  const options = [
    { value: 't1', label: '高净值' },
    { value: 't2', label: '亲子' },
  ]
  test('distinct ids; labels from the option, else the earlier name, else the id', () => {
    const own = customer({ custom_fields: { tag_ids: ['old'], tag_names: ['老客户'] } })
    const saved = withTags(own, ['t1', 'old', 't1', 'gone'], options)
    expect(saved.custom_fields.tag_ids).toEqual(['t1', 'old', 'gone'])
    expect(saved.custom_fields.tag_names).toEqual(['高净值', '老客户', 'gone'])
  })
  test('a record with names only presets the options of those names', () => {
    expect(presetTagIds(customer({ custom_fields: { tag_names: ['亲子', '无此标签'] } }), options)).toEqual(['t2'])
    expect(presetTagIds(customer({ custom_fields: { tag_ids: ['t1'], tag_names: ['亲子'] } }), options)).toEqual(['t1'])
  })
})

describe('texts', () => {
  test.each<[unknown, string]>([
    ['2026-03-01T08:05', '2026-03-01 08:05:00'],
    ['2026-03-01 08:05:09', '2026-03-01 08:05:09'],
    ['2026-03-01', '2026-03-01'],
    ['2026-03-01T20:05:09.123Z', '2026-03-02 04:05:09'],
    ['2026-03-01T08:05:00+08:00', '2026-03-01 08:05:00'],
    ['', '-'],
  ])('time %j reads %s', (value, expected) => expect(fullTime(value)).toBe(expected))

  test.each<[unknown, string, string]>([
    ['M', 'male', '男'],
    ['女', 'female', '女'],
    ['Female', 'female', '女'],
    ['other', 'other', '其他'],
    ['unknown', '', '-'],
  ])('gender %j', (value, code, label) => {
    expect(genderCode(value)).toBe(code)
    expect(genderLabel(value)).toBe(label)
  })

  test.each<[string, string, string]>([
    ['1990-03-01', '2026-02-28', '35 岁'],
    ['1990-03-01', '2026-03-01', '36 岁'],
    ['1990-3-1', '2026-03-01', '-'],
    ['2030-01-01', '2026-03-01', '-'],
  ])('age from %s on %s', (birthday, today, expected) => expect(ageText(birthday, today)).toBe(expected))

  test('cards and base facts', () => {
    const record = customer({ category_name: '金卡', owner_name: '张伟', total_spent: 70000.6, last_follow_up_at: '2026-03-01T10:00', gender: 'm', custom_fields: { points: '12' }, source: 'website', customer_type: 'enterprise' })
    expect(summaryCards(record, '')).toEqual([
      { label: '客户级别', value: '金卡' },
      { label: '负责人', value: '张伟' },
      { label: '累计消费', value: '￥70,000.60' },
      { label: '客户余额', value: '￥0.00' },
      { label: '最近跟进', value: '2026-03-01 10:00:00' },
    ])
    expect(summaryCards(record, '88.50')[3]!.value).toBe('￥88.50')
    const facts = Object.fromEntries(baseFacts(record, '2026-03-01').map((f) => [f.label, f.value]))
    expect(facts).toMatchObject({ 性别: '男', 积分: '12', 客户来源: '官网', 客户类型: '企业客户', 年龄: '-' })
  })
})

describe('orderRows', () => {
  test.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['a refund is danger', { order_no: 'A', status: 'refunded', total_amount: '5200.4', created_at: '2026-03-01T10:00:00' }, { orderNo: 'A', status: '已退款', tone: 'danger', amount: '￥5,200.40', orderedAt: '2026-03-01' }],
    ['completed is success', { orderNo: 'B', order_status: 'completed', route_name: '云南', travel_date: '2026-05-01T00:00' }, { orderNo: 'B', status: '已完成', tone: 'success', route: '云南', departure: '2026-05-01' }],
    ['an unknown status is shown as sent', { no: 'C', status: 'on_hold' }, { orderNo: 'C', status: 'on_hold', tone: 'warning', route: '-', amount: '-' }],
  ])('%s', (_name, order, expected) => {
    expect(orderRows({ orders: [order] })[0]).toMatchObject(expected)
  })
  test('orders are read from order_list when there is no orders list', () => {
    expect(orderRows({ order_list: [{ order_no: 'X' }] }).map((r) => r.orderNo)).toEqual(['X'])
  })
})

describe('couponTables', () => {
  const store = [
    { record_id: 'g1', tab: 'issue-records', record_type: '礼品', status: '待领取', customer_id: 'c1', item_name: '保温杯' },
    { record_id: 'g2', tab: 'usage-records', record_type: '礼品', status: '已领取', customer_id: 'c1', item_name: '雨伞' },
    { record_id: 'k1', tab: 'issue-records', record_type: '优惠券', status: '待使用', customer_id: 'c1', item_name: '满减券' },
    { record_id: 'k2', tab: 'usage-records', record_type: '优惠券', status: '已使用', customer_id: '', customer_name: '王芳', item_name: '折扣券' },
    { record_id: 'k3', tab: 'issue-records', record_type: '优惠券', status: '待使用', customer_id: 'c2', item_name: '别人的' },
  ]
  test('store records of this customer (by id, else by name) in their tables; an issue record in both places shows once', () => {
    const record = withProfile({ coupon_acquisition_records: [{ record_id: 'k1', coupon_name: '满减券', issued_at: '2026-03-01 10:00' }] })
    const tables = couponTables(record, store, {
      customerID: 'c1',
      couponIssueRecords: [{ id: 'a1', name: '新人券', count: 2, method: 'manual' }],
      couponUsageRecords: [{ record_id: 'u1', coupon_name: '旧券' }],
    })
    expect(tables.pendingGifts.map((r) => r.record_id)).toEqual(['g1'])
    expect(tables.redeemedGifts.map((r) => r.record_id)).toEqual(['g2'])
    expect(tables.pendingCoupons.map((r) => r.record_id)).toEqual(['k1', 'a1'])
    expect(tables.usedCoupons.map((r) => r.record_id)).toEqual(['u1', 'k2'])
    expect(couponRow(tables.pendingCoupons[1]!)).toMatchObject({ name: '新人券', quantity: 2, method: '人工发放', time: '-', orderNo: '-' })
  })
  test("the associations' gift records go to the gift tables, the others to the coupon tables", () => {
    const tables = couponTables(customer(), [], {
      customerID: 'c1',
      couponIssueRecords: [{ record_id: 'g9', record_type: 'gift', item_name: '保温杯' }, { record_id: 'k9', record_type: 'coupon', coupon_name: '满减券' }],
      couponUsageRecords: [{ record_id: 'g8', record_type: 'GIFT' }, { record_id: 'k8' }],
    })
    expect([tables.pendingGifts, tables.redeemedGifts, tables.pendingCoupons, tables.usedCoupons].map((t) => t.map((r) => r.record_id))).toEqual([['g9'], ['g8'], ['k9'], ['k8']])
  })
  test('associations of another customer are ignored; rows without ids drop repeats by their contents', () => {
    const record = withProfile({ coupon_acquisition_records: [{ coupon_name: '券', issued_at: 't', quantity: 1 }, { coupon_name: '券', issued_at: 't', quantity: 1 }] })
    const tables = couponTables(record, [], { customerID: 'c9', couponIssueRecords: [{ record_id: 'x' }] })
    expect(tables.pendingCoupons).toHaveLength(1)
  })
  test.each<[Record<string, unknown>, Record<string, unknown>]>([
    [{ type: 'PERCENTAGE', issue_method: 'specified-customers', quantity: '3' }, { type: '折扣券', method: '指定客户', quantity: 3 }],
    [{ coupon_type: 'cash', method: 'weird' }, { type: '满减券', method: 'weird', quantity: 1 }],
    [{ used_at: '2026-01-02T03:04:05', order_no: 'NO-7' }, { type: '-', method: '-', time: '2026-01-02 03:04:05', orderNo: 'NO-7' }],
  ])('row %j', (row, expected) => expect(couponRow(row)).toMatchObject(expected))
})
