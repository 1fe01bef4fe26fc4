import { describe, expect, test } from 'vitest'
import {
  createCustomerBody,
  emptyFilters,
  genderBadge,
  listQuery,
  orderEstimate,
  ownerChoices,
  quickOrderDefaults,
  quickOrderRecord,
  rangeText,
  settlementOf,
  summaryCards,
  tagChips,
} from '../../customers/list/rules'
import { customerRecord } from '../../customers/rules'

// instants given in UTC; Shanghai is 8 hours ahead, this run's zone is not
const at = (iso: string) => new Date(iso)

describe('listQuery', () => {
  const cases: Array<[string, 'all' | 'pending' | 'birthday', string, Record<string, unknown>]> = [
    ['all: only the flag and follow-ups', 'all', '2026-03-15T04:00:00Z', {}],
    ['birthday on 15 March', 'birthday', '2026-03-15T04:00:00Z', { birthday_month: 3, no_follow_since: '2026-03-01' }],
    // 23:30 UTC on the last day of February is already 1 March in Shanghai
    ['birthday across the month end in Shanghai', 'birthday', '2026-02-28T23:30:00Z', { birthday_month: 3, no_follow_since: '2026-03-01' }],
    ['pending: 30 days back over a month end', 'pending', '2026-03-15T04:00:00Z', { no_follow_since: '2026-02-13' }],
    ['pending across the year end in Shanghai', 'pending', '2026-12-31T17:00:00Z', { no_follow_since: '2026-12-02' }],
  ]
  test.each(cases)('%s', (_name, status, now, extra) => {
    expect(listQuery(emptyFilters(), status, false, at(now))).toEqual({ premium_only: false, include_follow_up: true, ...extra })
  })

  test('chosen filters are sent, the keyword as keyword, all and blanks left out', () => {
    const filters = { ...emptyFilters(), customer_keyword: ' 王 ', tag_id: 't1', owner_id: 'all', min_total_spent: '100', max_total_spent: ' ' }
    expect(listQuery(filters, 'all', true)).toEqual({ premium_only: true, include_follow_up: true, keyword: '王', tag_id: 't1', min_total_spent: '100' })
  })
})

describe('cards and texts', () => {
  test.each([
    [{ total: 12345, birthday: 2, pending: 7, ordered: 4 }, 3, ['12,345', '2', '7', '0.0%'], ['3 位', '2 位', '7 位', '4 位']],
    [{ total: 3, birthday: 0, pending: 0, ordered: 1 }, 3, ['3', '0', '0', '33.3%'], ['3 位', '0 位', '0 位', '1 位']],
    [{ total: 0, birthday: 0, pending: 0, ordered: 0 }, 0, ['0', '0', '0', '0.0%'], ['0 位', '0 位', '0 位', '0 位']],
  ])('%o', (summary, rows, values, feet) => {
    const cards = summaryCards(summary, rows)
    expect(cards.map((c) => c.label)).toEqual(['客户总数', '本月生日客户', '30天未跟进', '客户下单率'])
    // 4 of 12345 is 0.03 %, one decimal
    expect(cards.map((c) => c.value)).toEqual(values)
    expect(cards.map((c) => c.footValue)).toEqual(feet)
  })

  test.each([
    [2, 10, 10, 35, '当前显示 11-20 位，共 35 位客户，按最近跟进时间排序'],
    [4, 10, 5, 35, '当前显示 31-35 位，共 35 位客户，按最近跟进时间排序'],
    [1, 10, 0, 0, '当前显示 0 位客户，按最近跟进时间排序'],
  ])('range of page %i', (page, size, rows, total, text) => expect(rangeText(page, size, rows, total)).toBe(text))

  test.each([
    ['男', '男'], ['male', '男'], ['M', '男'], ['m', '男'], ['女', '女'], ['female', '女'], ['F', '女'], ['f', '女'], ['', '未填'], ['x', '未填'], [undefined, '未填'],
  ])('gender %s -> %s', (value, badge) => expect(genderBadge(value)).toBe(badge))

  test('tag chips: options by id, else the stored name, else the id; names alone without ids', () => {
    const options = [{ value: 't1', label: '高意向', color: '#f00' }]
    const withIds = customerRecord({ customer_id: 'c', custom_fields: { tag_ids: ['t1', 't2', 't3'], tag_names: ['x', '老客'] } })
    expect(tagChips(withIds, options)).toEqual([{ label: '高意向', color: '#f00' }, { label: '老客', color: undefined }, { label: 't3', color: undefined }])
    const namesOnly = customerRecord({ customer_id: 'c', custom_fields: { tag_names: ['老客'] } })
    expect(tagChips(namesOnly, options)).toEqual([{ label: '老客' }])
  })

  test('owner choices: the user first when missing, one per id, namesakes told apart by the id', () => {
    const owners = [{ id: 'user-000002', name: '李娜' }, { id: 'user-000003', name: '李娜' }, { id: 'u4', name: '周强' }, { id: 'u4', name: '周强' }]
    expect(ownerChoices(owners, { id: 'u1', name: '王经理' })).toEqual([
      { label: '王经理', value: 'u1' }, { label: '李娜（000002）', value: 'user-000002' }, { label: '李娜（000003）', value: 'user-000003' }, { label: '周强', value: 'u4' },
    ])
    expect(ownerChoices(owners, { id: 'u4', name: '周强' }).map((o) => o.value)).toEqual(['user-000002', 'user-000003', 'u4'])
  })
})

describe('createCustomerBody', () => {
  const STORE = '11111111-1111-4111-8111-111111111111'
  const LEVEL = '22222222-2222-4222-8222-222222222222'
  const choices = { stores: [{ value: STORE, label: '一店' }], tags: [{ value: 't1', label: '高意向' }] }
  const valid = { customer_name: '王芳', contact_phone: '138 0013-8000', customer_type: 'individual' }

  test.each([
    [{}, '请输入客户全名'],
    [{ customer_name: '王芳', id_card: 'bad' }, '请输入手机号码'],
    [{ customer_name: '王芳', contact_phone: '12-34' }, '手机号码格式不正确'],
    [{ customer_name: '王芳', contact_phone: '13800138000' }, '请选择客户类型'],
    [{ ...valid, id_card: '11010519491231002' }, '身份证号格式不正确'],
  ])('refuses %o: %s', (values, message) => expect(createCustomerBody(values, choices, 'u1')).toEqual({ ok: false, message }))

  test('no owner chosen and nobody signed in', () => {
    expect(createCustomerBody(valid, choices, undefined)).toEqual({ ok: false, message: '未找到有效负责人，请刷新页面后重试' })
  })

  test('the body: phone without blanks and hyphens, id card upper-cased, owner the user, store label, tags and extras', () => {
    const answer = createCustomerBody(
      {
        ...valid,
        id_card: ' 11010519491231002x ',
        store_id: STORE,
        category_id: 'not-an-id',
        tag_ids: 't1，t9',
        custom_field_extra: [{ name: '爱好', value: ' 摄影 ' }, { name: '空', value: ' ' }],
      },
      choices,
      'u1',
    )
    expect(answer).toEqual({
      ok: true,
      body: {
        customer_name: '王芳',
        phone: '13800138000',
        gender: '',
        id_card: '11010519491231002X',
        passport: '',
        customer_type: 'individual',
        source: 'other',
        store_id: STORE,
        store_name_snapshot: '一店',
        owner_id: 'u1',
        tag_ids: ['t1', 't9'],
        custom_fields: { selected_tag_ids: ['t1', 't9'], selected_tag_labels: ['高意向', 't9'], extra_fields: [{ name: '爱好', value: '摄影' }] },
      },
    })
    const chosen = createCustomerBody({ ...valid, owner_id: 'u7', birthday: '1990-01-02', category_id: LEVEL, source: 'online' }, choices, 'u1')
    expect(chosen.ok && chosen.body).toMatchObject({ owner_id: 'u7', birthday: '1990-01-02', category_id: LEVEL, source: 'online' })
  })
})

describe('quick order', () => {
  test.each([
    [0, 0, 9800, 8036],
    [5000, 5, 3800, 3116],
    [30000, 0, 15000, 12300],
    [25049, 2, 12500, 10250],
  ])('spent %d over %d orders: estimate %d, settlement %d', (spent, orders, estimate, settlement) => {
    const value = orderEstimate({ total_spent: spent, order_count: orders })
    expect(value).toBe(estimate)
    expect(settlementOf(value)).toBe(settlement)
  })

  const customer = customerRecord({
    customer_id: 'c1', customer_name: '王芳', phone: '13800000001', owner_name: '', total_spent: 0,
    custom_fields: { wanted_destination: '三亚' },
  })

  test('defaults: the wanted destination, the first owner name, today on the agency\'s calendar', () => {
    // 23:50 in Shanghai on 31 March; ten minutes after midnight there it is April, still March in UTC
    expect(quickOrderDefaults(customer, ['李娜'], new Date('2026-03-31T16:10:00Z')).departure_date).toBe('2026-04-01')
    const values = quickOrderDefaults(customer, ['李娜'], new Date('2026-03-31T15:50:00Z'))
    expect(values).toMatchObject({ product_name: '三亚 快速下单', destination: '三亚', departure_date: '2026-03-31', total_amount: 9800, settlement_amount: 8036, handler_id: '李娜' })
  })

  test.each([
    [{ product_name: ' ' }, '请输入旅游线路'],
    [{ destination: '' }, '请输入目的地'],
    [{ quantity: 0 }, '请输入有效的数量和订单金额'],
    [{ total_amount: 0 }, '请输入有效的数量和订单金额'],
    [{ quantity: 2.5 }, '请输入有效的数量和订单金额'],
    [{ deposit_amount: -1 }, '定金金额不能小于 0'],
    [{ vehicle_fee: -50 }, '派车费用不能小于 0'],
  ])('refuses %o', (patch, message) => {
    expect(quickOrderRecord(customer, { ...quickOrderDefaults(customer, ['李娜']), ...patch })).toEqual({ ok: false, message })
  })

  test.each([
    ['未收款', 0, '待确认', 'confirm', 0, 9800],
    ['已登记定金', 2000, '待财务确认', 'payment', 2000, 7800],
    ['已登记全款', 12000, '待财务确认', 'payment', 12000, 0],
  ])('%s with deposit %d', (collection, deposit, status, tab, paid, remaining) => {
    const values = { ...quickOrderDefaults(customer, ['李娜']), collection_status: collection, deposit_amount: deposit, quantity: 2 }
    const answer = quickOrderRecord(customer, values, new Date(1700000000000))
    expect(answer.ok && answer.record).toMatchObject({
      id: 'desktop-customer-order-1700000000000', customer_id: 'c1', store_name: '当前门店', amount: 9800,
      status, order_status: status, tab, paid_amount: paid, remaining_amount: remaining, tags: ['客户详情快速下单'], subtitle: '三亚 快速下单 · 2 位游客',
    })
  })
})
