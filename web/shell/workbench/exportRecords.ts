// "导出流水": every page of the filtered financial records as one CSV file.
import { businessDateOf } from '../../core/utils/dates'
import type { ApiPage, ApiQuery } from '../../core/api'
import { readListForExport, type ReadProgress } from '../../core/api/pages'
import { plainDecimal, type CsvValue } from '../../core/utils/csv'
import type { FinancialRecord } from './api'
import { statusPill } from './config'
import { isExpense } from './model'

// pages of the service's largest size, a few at a time (shared reader)
export const EXPORT_PAGE_SIZE = 500

export const EXPORT_COLUMNS = [
  '流水编号',
  '业务日期',
  '项目/摘要',
  '收支类型',
  '分类',
  '金额',
  '订单号',
  '客户/对方',
  '支付方式',
  '票号',
  '状态',
  '备注',
] as const

type ListPage = (query: ApiQuery) => Promise<ApiPage<FinancialRecord> | null | undefined>

/**
 * Every page of the filtered records, through the shared export reader: page 1, then the
 * pages its `total` names a few at a time, our own page numbers (the server's
 * `current_page` could repeat a page forever).
 */
export async function fetchAllFinancialRecords(listPage: ListPage, filters: ApiQuery, progress: ReadProgress = {}): Promise<FinancialRecord[]> {
  return readListForExport((page, perPage) => listPage({ ...filters, page, per_page: perPage }), EXPORT_PAGE_SIZE, progress)
}

const text = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? plainDecimal(value) : ''

function first(...values: unknown[]): string {
  for (const value of values) {
    const t = text(value)
    if (t) return t
  }
  return ''
}

// the export writes amounts as plain numbers, so that the sheet can sum them
function amount(value: unknown): CsvValue {
  if (value === null || value === undefined || value === '') return ''
  const n = Number(value)
  return Number.isFinite(n) ? n : text(value)
}

export function exportRow(record: FinancialRecord): CsvValue[] {
  const status = text(record.status)
  return [
    first(record.record_id, record.id),
    businessDateOf(first(record.record_date, record.created_at), { empty: '' }),
    first(record.description, record.product_name, record.project_name),
    isExpense(record) ? '支出' : '收入',
    first(record.category_name),
    amount(record.amount),
    first(record.order_no),
    first(record.customer_name, record.counterparty),
    first(record.payment_method_label, record.payment_method),
    first(record.ticket_no),
    statusPill(status).label,
    first(record.audit_remark, record.remark),
  ]
}

export function exportRows(records: readonly FinancialRecord[]): CsvValue[][] {
  return [[...EXPORT_COLUMNS], ...records.map(exportRow)]
}

export function exportFileName(today: string): string {
  return `收支流水-${today}.csv`
}
