// Every page's display of a service time goes through the one formatter set:
// a wall time without an offset is the agency's clock and is never shifted by
// the computer's zone; an instant reads in Asia/Shanghai.
import { afterEach, describe, expect, test, vi } from 'vitest'
import { logTime } from '../../../enterprise/logs/logRules'
import { messageTime } from '../../../messages/rules'
import { updatedText } from '../../../finance/accounts'
import { recordVoucher } from '../../../finance/recordVoucher'
import { reportRow } from '../../../office/reports/rules'
import { attendanceRow, clockText } from '../../../office/attendance/rules'
import { dateTimeText } from '../../../marketing/coupons/rules'
import { planTime } from '../../../departures/scattered/rules'
import { reservationUntilText } from '../../../departures/ledger'
import { timeText } from '../../../payments/onboarding/form'
import { formatDateOnly } from '../../../enterprise/employees/employeeDisplay'
import { datePart } from '../../../orders/codes'
import { dateText } from '../../../departures/mappers'
import { dateOf } from '../../../finance/rows'
import { orderRows } from '../../../customers/detail/rules'
import { localMinuteText } from '../../../customers/rules'
import { scheduleFromTodo } from '../../../shell/workbench/model'
import { exportRow } from '../../../shell/workbench/exportRecords'
import type { FinancialRecord } from '../../../shell/workbench/api'
import { pickerRow } from '../../../marketing/invitationPicker'
import { giftRow } from '../../../marketing/coupons/rules'
import { newDepartureRecord } from '../../../departures/mappers'
import { currentMonth } from '../../../finance/payroll'
import { orderExportFileName } from '../../../orderList/listConfig'
import { intentExpiryText } from '../../../payments/rules'
import { ledgerHeadingLine } from '../../../departures/ledger'
import { departureFinance } from '../../../departures/mappers'
import { PLAN_CSV_HEADER, planCsvRows, scatteredTourPlan } from '../../../departures/scattered/rules'
import { acquisitionLine, activityLine } from '../../../customers/detail/profile'
import { customerExportName } from '../../../customers/list/rules'
import { employeeExportName } from '../../../enterprise/employees/employeeDisplay'
import { inTimeZone } from '../../helpers/timeZone'

const WALL = '2026-12-16 23:30:00'
const WALL_T = '2026-12-16T23:30:00'
const INSTANT = '2026-12-16T17:30:00Z' // 2026-12-17 01:30 in Shanghai

const voucher = (at: string) => {
  const v = recordVoucher({ record_id: 'r1', record_date: at, created_at: at, amount: 1 })
  return [v.fields.find((f) => f.label === '记账日期')?.value, v.createdAt]
}

describe('service times on every page read on the agency\'s clock', () => {
  test.each<[string, (v: string) => unknown, string, unknown, unknown]>([
    ['operation log', logTime, WALL, WALL, '2026-12-17 01:30:00'],
    ['message', messageTime, WALL, WALL, '2026-12-17 01:30:00'],
    ['receiving account update', updatedText, WALL, WALL, '2026-12-17 01:30:00'],
    ['record voucher', voucher, WALL, ['2026-12-16', WALL], ['2026-12-17', '2026-12-17 01:30:00']],
    ['work report', (v) => reportRow({ created_at: v }).created_at, WALL, WALL, '2026-12-17 01:30:00'],
    ['attendance clock', clockText, WALL, '23:30', '01:30'],
    ['attendance record', (v) => attendanceRow({ created_at: v }).created_at, WALL, WALL, '2026-12-17 01:30:00'],
    ['coupon time', dateTimeText, WALL, WALL, '2026-12-17 01:30:00'],
    ['scattered plan', planTime, WALL_T, WALL, '2026-12-17 01:30:00'],
    ['reserved until', reservationUntilText, WALL_T, WALL, '2026-12-17 01:30:00'],
    ['merchant onboarding', timeText, WALL_T, WALL, '2026-12-17 01:30:00'],
  ])('%s', (_name, show, wall, wallShown, instantShown) => {
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) {
      expect(inTimeZone(zone, () => [show(wall), show(INSTANT)])).toEqual([wallShown, instantShown])
    }
  })
})

describe('the date of a service time is the agency\'s date', () => {
  const todo = (due: string) => scheduleFromTodo({ id: 't1', title: '回访', description: '', completed: false, readonly: false, due_date: due, priority: '' })
  test.each<[string, (v: string) => unknown, unknown, unknown]>([
    ['employee record', formatDateOnly, '2026-12-16', '2026-12-17'],
    ['order record', datePart, '2026-12-16', '2026-12-17'],
    ['departure', dateText, '2026-12-16', '2026-12-17'],
    ['finance row', dateOf, '2026-12-16', '2026-12-17'],
    ['customer\'s orders', (v) => { const [row] = orderRows({ orders: [{ departure_date: v, created_at: v }] }); return [row?.departure, row?.orderedAt] }, ['2026-12-16', '2026-12-16'], ['2026-12-17', '2026-12-17']],
    ['workbench schedule', (v) => { const e = todo(v); return [e?.date, e?.time] }, ['2026-12-16', '23:30'], ['2026-12-17', '01:30']],
    ['workbench record export', (v) => exportRow({ record_date: v } as FinancialRecord)[1], '2026-12-16', '2026-12-17'],
    ['invitation picker', (v) => pickerRow({ customer_id: 'c1', last_follow_up_at: v }, new Set()).lastFollowUp, '2026-12-16', '2026-12-17'],
    ['gift claim end', (v) => giftRow({ gift_id: 'g1', claim_end_at: v }).claim_end_at, '2026-12-16', '2026-12-17'],
  ])('%s', (_name, show, wallShown, instantShown) => {
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) {
      expect(inTimeZone(zone, () => [show(WALL), show(INSTANT)])).toEqual([wallShown, instantShown])
    }
  })

  test('a follow-up written without the service\'s time takes the agency\'s minute', () => {
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) {
      expect(inTimeZone(zone, () => localMinuteText(new Date(INSTANT)))).toBe('2026-12-17 01:30')
    }
  })
})

describe('today is the agency\'s date', () => {
  afterEach(() => vi.useRealTimers())
  test.each<[string, () => unknown, unknown]>([
    ['a new departure departs today', () => newDepartureRecord('d1').departureDate, '2026-12-01'],
    ['the payroll month', () => currentMonth(), '2026-12'],
    ['the order export\'s name', () => orderExportFileName(), 'orders_20261201_013000.xlsx'],
    ['the customer export\'s name', () => customerExportName(), '客户列表-2026-12-01.csv'],
    ['the employee export\'s name', () => employeeExportName(), '员工列表-2026-12-01.xlsx'],
  ])('%s', (_name, read, shown) => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2026-11-30T17:30:00Z')) // 12-01 01:30 in Shanghai
    expect(read()).toEqual(shown)
  })
})

describe('no raw instant reaches a page or an export', () => {
  test.each<[string, (v: string) => unknown]>([
    ['payment QR expiry', (v) => intentExpiryText({ expires_at: v })],
    ['departure ledger heading', (v) => ledgerHeadingLine(departureFinance('d1', { accounting_status: 'settled', settled_at: v }, [], []), null)],
    ['scattered plan CSV 处理时间', (v) => planCsvRows([scatteredTourPlan({ order_no: 'SO1', scattered_plan_status: 'confirmed', scattered_plan_confirmed_at: v })])[1]![PLAN_CSV_HEADER.indexOf('处理时间')]],
    ['customer coupon acquisition', (v) => acquisitionLine({ issue_method_text: '手动发放', issued_at: v })],
    ['customer activity', (v) => activityLine({ activity_type_text: '出游说明会', invitation_time: v })],
  ])('%s', (_name, show) => {
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) {
      const shown = String(inTimeZone(zone, () => show('2026-12-16T22:51:51.200Z')))
      expect(shown).toContain('2026-12-17 06:51:51')
      expect(shown).not.toMatch(/T\d{2}:|Z\b/)
    }
  })
})
