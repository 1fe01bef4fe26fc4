// The departure views' pure rules: trip length, return dates, the
// record form's ordered checks, completion on save, roster file names.
import { describe, expect, test } from 'vitest'
import { departurePayload, newDepartureRecord } from '../../departures/mappers'
import {
  completedDeparture,
  departureProblem,
  newRosterTourist,
  returnDateFor,
  rosterFileName,
  touristProblem,
  tripLength,
} from '../../departures/rules'

describe('departure texts', () => {
  test.each([
    ['2026-07-10', '2026-07-12', '3 天'],
    ['2026-07-10', '2026-07-10', '1 天'],
    ['2026-02-27', '2026-03-02', '4 天'],
    ['2026-07-10', '2026-07-09', '-'],
    ['2026-07-10', '', '-'],
    ['2026-02-30', '2026-03-02', '-'],
    ['abc', '2026-03-02', '-'],
  ])('trip %s to %s is %s', (from, to, shown) => expect(tripLength(from, to)).toBe(shown))

  test.each([
    ['2026-07-10', 6, '2026-07-15'],
    ['2026-07-10', 1, '2026-07-10'],
    ['2026-12-30', 4, '2027-01-02'],
    ['2028-02-28', 2, '2028-02-29'],
    ['2026-07-10', 0, '2026-07-10'],
    ['', 5, ''],
    ['2026-13-01', 5, ''],
  ])('leaving %s for %i days returns %s', (date, days, back) => expect(returnDateFor(date, days)).toBe(back))

  test('return dates use the UTC calendar whatever the zone', () => {
    // the suite runs in America/New_York, where local midnight arithmetic would slip a day at DST changes
    expect(returnDateFor('2026-03-07', 3)).toBe('2026-03-09')
    expect(returnDateFor('2026-10-31', 3)).toBe('2026-11-02')
  })

  test.each([
    [{ tourCode: 'A/B:1', id: 'd1' }, '团期游客信息_A_B_1.xlsx'],
    [{ tourCode: ' ', id: 'DEP-001' }, '团期游客信息_DEP-001.xlsx'],
    [{ tourCode: 'x\\y*z?"<>|', id: 'd' }, '团期游客信息_x_y_z_____.xlsx'],
  ])('roster file of %j is %s', (record, name) => expect(rosterFileName(record)).toBe(name))
})

describe('the record form', () => {
  const valid = {
    ...newDepartureRecord('DEP-001', '2026-07-10'),
    productId: 'p1',
    returnDate: '2026-07-12',
    departureCity: '北京',
    maxCapacity: 12,
    confirmedCount: 12,
    leaderId: 'e1',
    leaderName: '王海燕',
  }

  test.each([
    [{ productId: '', departureDate: '' }, '请选择所属线路'],
    [{ departureDate: '', returnDate: '' }, '请选择出发日期'],
    [{ returnDate: '', departureCity: '' }, '请选择返程日期'],
    [{ returnDate: '2026-07-09', departureCity: '' }, '返程日期不能早于出发日期'],
    [{ departureCity: '  ', maxCapacity: 0 }, '请输入出发城市'],
    [{ maxCapacity: 0, leaderId: undefined, leaderName: '' }, '计划名额必须大于 0'],
    [{ maxCapacity: 10 }, '计划名额不能小于已确认人数'],
    [{ leaderId: undefined, leaderName: ' ' }, '请选择旅游管家'],
    [{ maxCapacity: 12 }, null],
    // what the old input brought into 1..999 or rounded is refused as typed
    [{ maxCapacity: 1000 }, '计划名额必须在 1 至 999 之间'],
    [{ maxCapacity: 12.5 }, '计划名额必须是整数'],
    [{ adultPrice: -1 }, '成人价格不能小于 0'],
    [{ returnDate: '2026-07-10' }, null],
    [{ leaderId: undefined }, null],
  ])('%j: %s', (change, problem) => expect(departureProblem({ ...valid, ...change })).toBe(problem))

  test('saving fills the operator and a blank tour code', () => {
    const done = completedDeparture({ ...valid, departureDate: '2026-01-05', tourCode: '   ', operatorName: '' })
    expect([done.tourCode, done.operatorName]).toEqual(['MVDEMO-20260105', '王海燕'])
    expect(completedDeparture({ ...valid, tourCode: 'QH1', operatorName: '李静' })).toMatchObject({ tourCode: 'QH1', operatorName: '李静' })
  })

  test('a leader who is no employee is written by name, never as an id', () => {
    const body = departurePayload({ ...valid, leaderId: undefined, leaderName: '外聘导游' }, [{ id: 'e1', name: '王海燕' }])
    expect(body).not.toHaveProperty('leader_id')
    expect(body.leader_name).toBe('外聘导游')
    expect(departurePayload(valid, [])).toMatchObject({ leader_id: 'e1' })
    expect(departurePayload(valid, [])).not.toHaveProperty('leader_name')
  })

  test.each([
    [{ name: ' ', phone: '1' }, '请输入游客姓名'],
    [{ name: '王', phone: ' ' }, '请输入手机号'],
    [{ name: '王', phone: '138' }, null],
    [{ name: '王', phone: '138', age: 121 }, '年龄必须在 0 至 120 之间'],
    [{ name: '王', phone: '138', age: null }, null],
  ])('tourist %j: %s', (tourist, problem) => expect(touristProblem(tourist)).toBe(problem))

  test('a new tourist is an 18-year-old adult man handled by the operator', () => {
    expect(newRosterTourist('钱立')).toMatchObject({ id: '', gender: '男', age: 18, touristType: '成人', handlerName: '钱立' })
  })
})
