import { describe, expect, test } from 'vitest'
import { defaultReportFilters, REPORT_COLUMNS, reportCell, reportCsv, reportFileName, reportQuery, workbenchContext } from '../../orders/report/rules'

describe('operating report query', () => {
  test('defaults: the three statuses are sent as all, empty texts are not', () => {
    expect(reportQuery(defaultReportFilters(), 1, 10)).toEqual({
      receipt_status: 'all', expense_status: 'all', settlement_status: 'all', include_unsettled: true, page: 1, per_page: 10,
    })
  })

  test('texts trimmed, the date range, the store and the box', () => {
    const f = { ...defaultReportFilters(), dateRange: ['2026-12-01', '2026-12-31'] as [string, string], keyword: ' TO1 ', sales: '  ', supplier: '云南', settlementStatus: '已最终结算', includeUnsettled: false }
    expect(reportQuery(f, 3, 20, 'store-1')).toEqual({
      start_date: '2026-12-01', end_date: '2026-12-31', keyword: 'TO1', supplier: '云南', receipt_status: 'all', expense_status: 'all',
      settlement_status: '已最终结算', store_id: 'store-1', include_unsettled: false, page: 3, per_page: 20,
    })
  })

  test.each([
    [{ workbench_context: 'operating-report', start_date: '2026-12-01', end_date: '2026-12-16', store_id: 's1' }, { dateRange: ['2026-12-01', '2026-12-16'], storeId: 's1' }],
    // one date only: no range, the store still goes
    [{ workbench_context: 'operating-report', start_date: '2026-12-01', store_id: 's1' }, { dateRange: null, storeId: 's1' }],
    [{ workbench_context: ['operating-report'], end_date: '2026-12-16' }, { dateRange: null, storeId: '' }],
    [{ workbench_context: 'sales', start_date: '2026-12-01', end_date: '2026-12-16' }, null],
    [{}, null],
  ])('workbench drill-down %j', (query, expected) => {
    expect(workbenchContext(query)).toEqual(expected)
  })
})

describe('operating report cells and CSV', () => {
  const col = (key: string) => REPORT_COLUMNS.find((c) => c.key === key)!

  test('27 columns, date fixed left and the status right, widths by kind', () => {
    expect(REPORT_COLUMNS).toHaveLength(27)
    expect([REPORT_COLUMNS[0]!.fixed, REPORT_COLUMNS[26]!.fixed]).toEqual(['left', 'right'])
    expect([col('route').minWidth, col('system_supplier').minWidth, col('profit').minWidth, col('sales').minWidth]).toEqual([184, 184, 126, 118])
    // the 14-character ticket number has room for itself on one line; names and statuses stay on one line
    expect(col('internal_ticket_no').minWidth).toBe(150)
    expect(REPORT_COLUMNS.filter((c) => c.keep).map((c) => c.key)).toEqual(['sales', 'internal_ticket_no', 'actual_receiver', 'operator', 'receipt_status', 'expense_status', 'settlement_status'])
  })

  test.each([
    ['income', 1280, '￥1,280.00'], ['profit', -35.5, '-￥35.50'], ['commission', 'x', '￥0.00'], ['commission', undefined, '￥0.00'],
    ['route', '  ', '-'], ['route', null, '-'], ['people_count', 0, '0'], ['sales', '李娜', '李娜'],
  ])('%s %j shows %j', (key, value, shown) => {
    expect(reportCell({ [key]: value }, col(key))).toBe(shown)
  })

  test('CSV: byte-order mark, LF, the labels, shown values, quoting and the formula guard', () => {
    const csv = reportCsv([{ date: '2026-12-01', route: '=HYPERLINK("x")', sales: '张,三', income: 1280, operator: 'a\nb' }])
    expect(csv.startsWith('\ufeff日期,线路,人数,销售,收入,')).toBe(true)
    expect(csv).not.toContain('\r')
    const [, line] = csv.slice(1).split('\n', 2)
    // the shared guard also marks a lone "-" (an empty cell as shown)
    expect(line!.startsWith(`2026-12-01,"'=HYPERLINK(""x"")",'-,"张,三","￥1,280.00",`)).toBe(true)
    expect(csv).toContain('"a\nb"')
  })

  test('the file name keeps the UTC calendar', () => {
    // 23:30 in New York on the 15th is already the 16th in UTC
    expect(reportFileName(Date.parse('2026-12-16T04:30:00Z'))).toBe('订单经营分类统计-2026-12-16.csv')
  })
})
