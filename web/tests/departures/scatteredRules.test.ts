// Scattered-tour plans: reading a plan, labels, money with two decimals, the
// list query, trip-day bounds and the export rows.
import { describe, expect, test } from 'vitest'
import {
  financeTag,
  fullyPaid,
  genderLabel,
  orderCostPrice,
  orderStatusLabel,
  planCsvName,
  planCsvRows,
  planListQuery,
  planTime,
  scatteredTourPlan,
  touristTypeLabel,
  travellers,
  validTravelDays,
  emptyPlanFilters,
} from '../../departures/scattered/rules'

describe('scattered-tour plans', () => {
  test('a plan read from the server: decision fields by state, trimmed texts, dates cut, numbers 0 when unreadable', () => {
    const plan = scatteredTourPlan({
      order_id: 'o1', order_no: ' SO1 ', store_name: '朝阳店', store_name_snapshot: '', departure_date: '2026-07-10T00:00:00Z', adult_count: '2', child_count: 'x', baby_count: 1,
      total_amount: 3000, confirmed_payment_amount: 3000, is_fully_paid: '1', scattered_plan_status: 'CONFIRMED',
      scattered_plan_confirmed_by_name: '钱立', scattered_plan_confirmed_at: '2026-07-01T02:00:00Z', scattered_plan_reject_remark: '不该用', travel_days: 0,
      tourists: [{ tourist_name: '张三', tourist_type: 'adult', contact_phone: '139', id_card_number: '110' }], items: [{ cost_price: 100, quantity: 0 }, { cost_price: 50.5, quantity: 2 }],
    })
    expect(plan).toMatchObject({ order_no: 'SO1', store_name: '朝阳店', departure_date: '2026-07-10', adult_count: 2, child_count: 0, is_fully_paid: true, scattered_plan_status: 'confirmed', decision_by: '钱立', travel_days: undefined })
    expect(plan.decision_remark).toBeUndefined()
    expect(plan.tourists[0]).toMatchObject({ name: '张三', type: 'adult', phone: '139', id_card: '110' })
    expect([travellers(plan), orderCostPrice(plan), fullyPaid(plan)]).toEqual([3, 201, true])
    expect(scatteredTourPlan({ scattered_plan_status: 'odd', scattered_plan_rejected_by_name: '某人' })).toMatchObject({ scattered_plan_status: 'pending', decision_by: undefined })
    expect(scatteredTourPlan({ scattered_plan_status: 'rejected', scattered_plan_rejected_by_name: '某人', scattered_plan_reject_remark: '证件不全' })).toMatchObject({ decision_by: '某人', decision_remark: '证件不全' })
  })

  test.each<[string, (v: string) => string, string, string]>([
    ['order status', orderStatusLabel, 'REVOKED', '已取消'],
    ['order status', orderStatusLabel, '自定义', '自定义'],
    ['order status', orderStatusLabel, 'odd', '未知状态'],
    ['order status', orderStatusLabel, ' ', '未填写'],
    ['tourist type', touristTypeLabel, 'child_no_bed', '儿童（不占床）'],
    ['tourist type', touristTypeLabel, 'infant', '婴儿'],
    ['tourist type', touristTypeLabel, 'senior', '其他'],
    ['gender', genderLabel, 'F', '女'],
    ['gender', genderLabel, 'male', '男'],
    ['gender', genderLabel, 'x', '未填写'],
  ])('%s label of %j', (_name, fn, value, label) => expect(fn(value)).toBe(label))

  test.each<[boolean, string | undefined, string, string]>([
    [true, 'partial', 'success', '已确认全款'],
    [false, 'partially_paid', 'warning', '部分确认'],
    [false, 'paid', 'danger', '已确认'],
    [false, undefined, 'danger', '未确认全款'],
  ])('finance tag: fully paid %s, status %s', (paid, status, tone, label) => expect(financeTag({ is_fully_paid: paid, finance_payment_status: status })).toEqual({ tone, label }))

  test('trip days 1 to 365 whole; the query leaves out empty and all', () => {
    expect([0, 1, 365, 366, 2.5, '3'].map(validTravelDays)).toEqual([false, true, true, false, false, false])
    expect(planListQuery(emptyPlanFilters(), 1, 10)).toEqual({ page: 1, per_page: 10 })
    expect(planListQuery({ keyword: ' 三亚 ', customerName: ' 王 ', storeId: 's1', departureDate: '2026-07-10', state: 'pending' }, 2, 20)).toEqual({
      page: 2, per_page: 20, keyword: '三亚', customer_name: '王', store_id: 's1', departure_date: '2026-07-10', confirmation_status: 'pending',
    })
  })

  test('the export: the UTC date in its name, one row per plan with blanks for what is absent', () => {
    // 23:30 in New York on 31 December is 1 January on the UTC calendar
    expect(planCsvName(Date.UTC(2027, 0, 1, 4, 30))).toBe('散客计划-2027-01-01.csv')
    const rows = planCsvRows([scatteredTourPlan({ order_no: 'SO1', total_amount: 100, confirmed_payment_amount: 50, adult_count: 1, cost_amount: 80 })])
    expect(rows[0]).toHaveLength(21)
    expect(rows[1]).toEqual(['SO1', '', '', '', '', '', '', '', 1, 0, 0, 1, 100, 50, '未确认全款', '待确认', '', 80, '', '', ''])
  })

  test.each<[string | undefined, string]>([
    ['2026-12-14T12:51:19.210Z', '2026-12-14 20:51:19'],
    ['2026-12-31T23:30:00+08:00', '2026-12-31 23:30:00'],
    ['2026-07-10 09:00:00', '2026-07-10 09:00:00'],
    ['2026-07-10', '2026-07-10'],
    [undefined, ''],
  ])('a time %s reads %s in business time', (value, shown) => expect(planTime(value)).toBe(shown))
})
