import { describe, expect, test } from 'vitest'
import {
  batchAssignReport,
  batchClaimReport,
  currentRule,
  entrySourceLabel,
  poolCards,
  poolCsv,
  poolExportName,
  poolQuery,
  poolReason,
  poolStatus,
  poolRangeText,
  readPoolImport,
  rulesToSave,
  staleDays,
  staleText,
  emptyPoolFilters,
} from '../../customers/pool/rules'
import { customerRecord } from '../../customers/rules'

const rule = (name: string, enabled: boolean, days = 30, limit = 8, conditions: Record<string, unknown> = {}) => ({ name, conditions, days_no_follow: days, daily_claim_limit: limit, is_enabled: enabled })
const STORE = '11111111-1111-4111-8111-111111111111'

describe('pool rule', () => {
  test.each([
    ['the first enabled', [rule('A', false, 10), rule('B', true, 20)], 1, 'B', 20],
    ['else the first', [rule('A', false, 10), rule('B', false, 20)], 0, 'A', 10],
    ['defaults without any', [], -1, '', 30],
    ['a non-list answer', null, -1, '', 30],
  ])('%s', (_name, rules, index, name, days) => {
    const got = currentRule(rules)
    expect([got.index, got.rule.name, got.rule.days]).toEqual([index, name, days])
  })

  test('saving replaces the current rule only and keeps the old remark when none is given', () => {
    const a = rule('A', false, 10, 0)
    const saved = rulesToSave([a, rule('B', true, 20, 5, { remark: '旧说明', scope: 'all' })], { daysNoFollow: 45, dailyClaimLimit: 0, enabled: false, remark: '  ' })
    expect(saved).toEqual({ ok: true, enabled: false, rules: [a, { name: 'B', conditions: { remark: '旧说明', scope: 'all' }, days_no_follow: 45, daily_claim_limit: 0, is_enabled: false }] })
  })

  test('without any rule one named 默认公海规则 is sent', () => {
    const saved = rulesToSave([], { daysNoFollow: 30, dailyClaimLimit: 8, enabled: true, remark: ' 新规 ' })
    expect(saved.ok && saved.rules).toEqual([{ name: '默认公海规则', conditions: { remark: '新规' }, days_no_follow: 30, daily_claim_limit: 8, is_enabled: true }])
  })

  test.each([
    [0, 1, '无跟进回收天数必须在 1 至 365 天之间'],
    [366, 1, '无跟进回收天数必须在 1 至 365 天之间'],
    [12.5, 1, '无跟进回收天数必须在 1 至 365 天之间'],
    ['', 1, '无跟进回收天数必须在 1 至 365 天之间'],
    [30, -1, '每日领取上限必须在 0 至 999 之间'],
    [30, 1000, '每日领取上限必须在 0 至 999 之间'],
    [30, undefined, '每日领取上限必须在 0 至 999 之间'],
    // an emptied field of the page dialog holds null, which is not a limit of 0
    [30, null, '每日领取上限必须在 0 至 999 之间'],
    [null, 1, '无跟进回收天数必须在 1 至 365 天之间'],
    [Number.NaN, 1, '无跟进回收天数必须在 1 至 365 天之间'],
  ])('days %o, limit %o refused', (days, limit, message) => {
    expect(rulesToSave([], { daysNoFollow: days, dailyClaimLimit: limit, enabled: true })).toEqual({ ok: false, message })
  })
})

describe('pool rows', () => {
  test.each([
    [{ status: 'sleeping', owner_id: 'u1' }, '长期未跟进自动回收', '沉睡客户'],
    [{ status: 'pending', owner_id: 'u1' }, '线索待首次领取', '待跟进'],
    [{ status: 'active', owner_id: 'u1' }, '运营规则沉淀', '有效'],
    [{ status: 'inactive' }, '暂无负责人', '无效'],
  ])('%o: reason %s, status %s', (row, reason, label) => {
    const record = customerRecord({ customer_id: 'c', ...row })
    expect([poolReason(record), poolStatus(record).label]).toEqual([reason, label])
  })

  test.each([
    ['batch_import', '批量导入'], ['manual_reclaim', '手动回收'], ['employee_departure', '负责人离职回收'], ['auto_reclaim', '自动回收'], ['', '新建未分配'], [undefined, '新建未分配'],
  ])('entry source %o', (code, label) => {
    expect(entrySourceLabel(code)).toBe(label)
  })

  // now: 2026-03-02 01:30 in Shanghai (the run's own zone is another)
  const now = Date.parse('2026-03-01T17:30:00Z')
  test.each([
    ['yesterday 23:00 Shanghai, no follow-up', { created_at: '2026-03-01 23:00' }, 0],
    ['a bare date is midnight in Shanghai', { last_follow_up_at: '2026-02-28' }, 2],
    ['across the month end', { last_follow_up_at: '2026-01-30 08:00:00' }, 30],
    ['an instant with its offset', { last_follow_up_at: '2026-02-27T17:30:00Z' }, 2],
    ['in the future: never below 0', { last_follow_up_at: '2026-03-05' }, 0],
    ['no readable time', { created_at: '' }, null],
  ])('stale days: %s', (_name, row, days) => {
    expect(staleDays(customerRecord({ customer_id: 'c', ...row }), now)).toBe(days)
  })
  test('stale text', () => {
    expect([staleText(null), staleText(4)]).toEqual(['待跟进', '4 天'])
  })

  test('query: filters as sent, owner as owner_id, tag by label, status conditions', () => {
    const filters = { ...emptyPoolFilters(), keyword: ' 三亚 ', owner: 'u1', tag: 't1', pool_entry_source: 'all' }
    expect(poolQuery(filters, 'stale', 45, (id) => (id === 't1' ? '高意向' : id))).toEqual({ include_follow_up: true, keyword: '三亚', owner_id: 'u1', tag: '高意向', pool_stale_days: 45 })
    expect(poolQuery(emptyPoolFilters(), 'pending', 45, (id) => id)).toEqual({ include_follow_up: true, status: 'pending' })
  })

  test('cards and range', () => {
    const cards = poolCards({ total: 8, pending: 2, stale: 0, claimable: 3, amount: 16000 }, 30)
    expect(cards.map((c) => [c.value, c.footValue])).toEqual([['8', '38%'], ['2', '+2'], ['0', '良好'], ['￥16,000.00', '人均 ￥2,000.00']])
    expect(poolCards({ total: 0, pending: 0, stale: 1, claimable: 0, amount: 0 }, 30)[0]!.footValue).toBe('0%')
    expect([poolRangeText(2, 20, 5, 25), poolRangeText(1, 20, 0, 0)]).toEqual(['显示第 21-25 位，共 25 位客户', '暂无符合条件的客户'])
  })

  test('batch claim report', () => {
    expect(batchClaimReport(2, 1)).toEqual([
      { kind: 'success', text: '已领取 2 位公海客户' },
      { kind: 'warning', text: '1 位公海客户未领取，已由服务端按每日领取上限和权限规则保留在公海' },
    ])
    expect(batchClaimReport(0, 0)).toEqual([])
  })

  test.each([
    [3, 3, 'success', '已分配 3 位公海客户'],
    [1, 3, 'warning', '已分配 1 位公海客户，2 位未分配'],
    // no count in the answer: not "0", not "all"
    [null, 3, 'warning', '批量分配已提交，服务端未返回分配数量，正在重新加载公海列表，请核对这 3 位客户'],
  ] as const)('batch assign report: %o of %i', (assigned, n, kind, text) => {
    expect(batchAssignReport(assigned, n)).toEqual({ kind, text })
  })
})

describe('pool import and export', () => {
  const store = { id: STORE, label: '海淀店' }
  test.each([
    ['a store id that is no id', 'x\ny', { id: 'all', label: '' }, '请选择有效的所属门店后再导入'],
    ['fewer than two rows', '姓名,手机\n', store, '导入文件没有可用客户数据'],
    ['no phone column', '姓名,地址\n王芳,北京\n', store, 'CSV 文件需包含“客户姓名”和“联系电话”列'],
    ['nothing left', '姓名,手机\n王芳,\n,13800138000\n', store, '导入文件没有有效客户数据'],
  ])('%s', (_name, text, s, message) => {
    expect(readPoolImport(text, s)).toEqual({ ok: false, message })
  })

  test('records without a phone are skipped; the id card is not checked; only the pool columns are read', () => {
    const read = readPoolImport('姓名,手机,身份证,地址,目的地\n王芳,138-0013-8000,abc,北京,三亚\n李娜,,,,\n', store)
    expect(read.ok && read.skipped).toBe(1)
    expect(read.ok && read.rows[0]).toMatchObject({ customer_name: '王芳', phone: '13800138000', id_card: 'ABC', address: '', store_id: STORE, store_name_snapshot: '海淀店', extra_fields: [{ name: '意向目的地', value: '三亚' }] })
  })

  test('export: BOM, guarded and quoted cells, LF between rows; named by the UTC date', () => {
    const rows = [customerRecord({ customer_id: 'c', customer_name: '=HYPERLINK("x")', phone: '13800138000', pool_entry_source: 'batch_import', customer_type: 'individual', total_spent: 1200.5, status: 'pending', custom_fields: { wanted_destination: '三亚, 海口' } })]
    expect(poolCsv(rows)).toBe('\ufeff客户姓名,联系电话,入海方式,客户类型,意向目的地,累计消费,公海原因\n"\'=HYPERLINK(""x"")",13800138000,批量导入,individual,"三亚, 海口",1200.5,线索待首次领取')
    expect(poolExportName(new Date('2026-03-01T17:30:00Z'))).toBe('公海客户-2026-03-01.csv')
  })
})
