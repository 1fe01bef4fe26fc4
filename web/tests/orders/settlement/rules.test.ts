import { describe, expect, test } from 'vitest'
import { ApiRequestError } from '../../../core/api/types'
import {
  baseCostName,
  baseCostSource,
  blockingItems,
  calculationMethodLabel,
  commissionStatusLabel,
  expectedVersion,
  isBaseCostLine,
  isPermissionFailure,
  isWaivable,
  lineTypeLabel,
  sourceReference,
  sourceTypeLabel,
  needsException,
  openPrecheck,
  precheckAllowsFinalize,
  precheckStatusLabel,
  settledVersion,
  settlementStatusLabel,
  settlementTime,
  withException,
  withoutException,
  type PrecheckItem,
  type SettlementVersion,
} from '../../../orders/settlement/rules'

const item = (code: string, status: string, extra: Partial<PrecheckItem> = {}): PrecheckItem => ({
  code, name: code, status, message: '', required: true, waivable: false, ...extra,
})

describe('settlement history', () => {
  const v = (settlement_id: string, status: string, version: number): SettlementVersion => ({ settlement_id, status, version })
  test.each([
    ['settled after a revision', [v('s2', 'settled', 3), v('s1', 'revised', 2)], 's2', null, 3],
    ['an open precheck wins the expected version', [v('p', 'precheck_failed', 5)], null, 'p', 5],
    ['prechecked before a settled one', [v('p', 'prechecked', 7), v('s', 'settled', 2)], 's', 'p', 7],
    ['nothing yet', [], null, null, 0],
    ['a version that is not a number', [{ settlement_id: 's', status: 'settled', version: '4' as unknown as number }], 's', null, 0],
  ] as const)('%s', (_name, history, settled, open, expected) => {
    expect(settledVersion(history)?.settlement_id ?? null).toBe(settled)
    expect(openPrecheck(history)?.settlement_id ?? null).toBe(open)
    expect(expectedVersion(history)).toBe(expected)
  })
})

describe('what the precheck allows', () => {
  const waivable = item('income_confirmed', 'failed', { waivable: true })
  const stale = item('product_base_cost_fresh', 'warning', { waivable: true })
  test.each([
    ['no precheck', null, [], false],
    ['all passed', { items: [item('a', 'passed')] }, [], true],
    ['a required failure', { items: [item('a', 'failed')] }, [], false],
    ['an optional failure', { items: [item('a', 'failed', { required: false })] }, [], true],
    ['waivable without a reason', { items: [waivable] }, [], false],
    ['waivable with a reason', { items: [waivable] }, [{ code: 'income_confirmed', reason: '线下结清' }], true],
    ['waivable with a blank reason', { items: [waivable] }, [{ code: 'income_confirmed', reason: '  ' }], false],
    ['a stale base cost is never waived', { items: [stale] }, [{ code: 'product_base_cost_fresh', reason: 'x' }], false],
    ['an exempted item still needs its exception', { items: [item('a', 'exempted', { waivable: true })] }, [], false],
    ['items missing', {}, [], true],
  ] as const)('%s', (_name, precheck, exceptions, allowed) => {
    expect(precheckAllowsFinalize(precheck, exceptions)).toBe(allowed)
  })

  test('blocking and waivable items; exceptions recorded, replaced and revoked', () => {
    const items = [item('a', 'passed', { waivable: true }), item('product_base_cost_fresh', 'passed'), waivable, stale]
    expect(blockingItems(items).map((i) => i.code)).toEqual(['product_base_cost_fresh'])
    expect(items.map(isWaivable)).toEqual([true, false, true, false])
    let exceptions = withException([], 'income_confirmed', ' 第一次 ')
    exceptions = withException(exceptions, 'income_confirmed', '第二次')
    expect(exceptions).toEqual([{ code: 'income_confirmed', reason: '第二次' }])
    expect([needsException(waivable, []), needsException(waivable, exceptions), needsException(items[0]!, [])]).toEqual([true, false, false])
    expect(precheckAllowsFinalize({ items: [waivable] }, exceptions)).toBe(true)
    expect(precheckAllowsFinalize({ items: [waivable] }, withoutException(exceptions, 'income_confirmed'))).toBe(false)
  })
})

describe('labels, lines and figures', () => {
  test.each([
    [settlementStatusLabel, 'settled', '已最终结算'],
    [settlementStatusLabel, 'precheck_failed', '预检未通过'],
    [settlementStatusLabel, 'odd', '-'],
    [precheckStatusLabel, 'exempted', '已豁免'],
    [precheckStatusLabel, 'odd', 'odd'],
    [lineTypeLabel, 'vehicle_cost', '车费支出'],
    [lineTypeLabel, 'custom', 'custom'],
    [sourceTypeLabel, 'order_payment', '订单收款'],
    [sourceTypeLabel, 'order_refund', '订单退款'],
    [sourceTypeLabel, '', '-'],
    [sourceReference, '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f', '0f3a5c2e…'],
    [sourceReference, 'SPRING100', 'SPRING100'],
    [sourceReference, undefined, '-'],
    [calculationMethodLabel, 'profit_percent', '利润比例'],
    [calculationMethodLabel, 'tiered', '阶梯规则'],
    [commissionStatusLabel, 'included_in_payroll', '已入工资批次'],
    [commissionStatusLabel, undefined, '-'],
  ] as const)('%#: %j reads %s', (label, value, expected) => {
    expect(label(value)).toBe(expected)
  })

  test.each([
    [{ line_type: 'product_base_cost' }, true],
    [{ line_type: 'system_cost', cost_category: 'product_base_cost' }, true],
    [{ line_type: 'system_cost', allocation_scope: 'product' }, true],
    [{ line_type: 'system_cost', allocation_scope: 'order' }, false],
  ])('base-cost line %j: %s', (line, expected) => {
    expect(isBaseCostLine(line)).toBe(expected)
  })

  test.each([
    [{ cost_name_snapshot: '地接团费' }, '线路基础成本 · 地接团费', '按线路有效订单数均摊'],
    [{ category_name: '线路基础成本（大交通）', product_name: '云南', pool_no: 'CB1', run_no: 2 }, '线路基础成本（大交通）', '云南 · 成本单 CB1 · 分摊版本 V2'],
    [{ product_name_snapshot: '海南', product_name: '旧名' }, '未命名成本项', '海南'],
  ])('base-cost line %j: %s, %s', (line, name, source) => {
    expect([baseCostName(line), baseCostSource(line)]).toEqual([name, source])
  })

  test.each([
    [new ApiRequestError('权限不足，无法执行此操作', 403), true],
    [new Error('权限不足'), true],
    [new Error('无订单最终结算查看权限'), true],
    [new ApiRequestError('服务器错误', 500), false],
    ['权限不足', true],
    [null, false],
  ])('permission failure %#', (error, expected) => {
    expect(isPermissionFailure(error)).toBe(expected)
  })

  test('times', () => {
    expect([settlementTime('2026-03-01T08:30:15.123Z'), settlementTime(''), settlementTime(undefined)]).toEqual(['2026-03-01 16:30:15', '-', '-'])
  })
})
