// The printed income/expense voucher (收支凭证) of a ledger record, the detail's lines, and the
// print style. The style is built only from the two fixed paper sizes, never from record text.
import { businessDateOf, businessDateTime } from '../core/utils/dates'
import { formatYuan, moneyNumber } from '../core/utils/money'
import { statusLabel } from './center/rules'
import { PAYMENT_METHOD_LABELS, text, type FinanceRow } from './rows'

export type Paper = 'a4' | 'a5'
export const PAPERS: readonly { value: Paper; label: string }[] = [
  { value: 'a4', label: 'A4（横向）' },
  { value: 'a5', label: 'A5（横向）' },
]

const SIZES: Readonly<Record<Paper, { page: string; pageWidth: string; inset: string; width: string; height: string }>> = {
  a4: { page: 'A4', pageWidth: '297mm', inset: '12mm 12mm 12mm 25mm', width: '260mm', height: '182mm' },
  a5: { page: 'A5', pageWidth: '210mm', inset: '10mm 10mm 10mm 20mm', width: '180mm', height: '124mm' },
}

export const PRINT_CLASS = 'finance-voucher-print-active'

/** The print style of a paper; anything else prints on A4. */
export function printStyle(paper: Paper): string {
  const s = SIZES[paper] ?? SIZES.a4
  return [
    `@page { size: ${s.page} landscape; margin: 0; }`,
    '@media print {',
    `  body.${PRINT_CLASS} { width: ${s.pageWidth}; margin: 0; padding: ${s.inset}; box-sizing: border-box; background: #fff; }`,
    `  body.${PRINT_CLASS} * { visibility: hidden; }`,
    `  body.${PRINT_CLASS} .finance-voucher, body.${PRINT_CLASS} .finance-voucher * { visibility: visible; }`,
    `  body.${PRINT_CLASS} .finance-voucher { position: absolute; left: 0; top: 0; width: ${s.width}; min-height: ${s.height}; margin: ${s.inset}; }`,
    '}',
  ].join('\n')
}

export interface VoucherField {
  label: string
  value: string
}

export interface RecordVoucher {
  number: string
  amountLabel: string
  amount: string
  fields: VoucherField[]
  summary: string
  handler: string
  auditor: string
  createdAt: string
}

const dash = (v: unknown) => text(v) || '-'
const shanghaiDate = (v: unknown) => businessDateOf(v, { empty: '' })
const shanghaiMoment = (v: unknown) => businessDateTime(v, { empty: '' })
const account = (v: unknown) => {
  const a = v && typeof v === 'object' ? (v as Record<string, unknown>) : {}
  return [text(a.account_alias) || text(a.bank_name), text(a.masked_account_no)].filter(Boolean).join(' ')
}

/** The voucher of a full ledger record. */
export function recordVoucher(record: Record<string, unknown>): RecordVoucher {
  const income = record.type !== 'expense'
  const method = text(record.payment_method_label) || PAYMENT_METHOD_LABELS[text(record.payment_method)] || ''
  const byOrderService = text(record.source_service) === 'order-service'
  const fields: [string, unknown][] = [
    ['凭证编号', record.record_id],
    ['记账日期', shanghaiDate(record.record_date)],
    ['所属门店', record.store_name_snapshot],
    ['收支类型', income ? '收入' : '支出'],
    ['状态', statusLabel(record.status) || '未知状态'],
    ['分类', record.category_name],
    ['支付方式', method],
    [income ? '收款账户' : '付款账户', account(income ? record.receiving_account : record.payment_account)],
    ['项目', record.project_name ?? record.product_name],
    ['团期', record.departure_name],
    ['团期日期', shanghaiDate(record.departure_date)],
    ['客户名称', text(record.customer_name) || text(record.counterparty)],
    ['订单编号', record.order_no],
    ['票号', record.ticket_no],
  ]
  return {
    number: dash(record.record_id),
    amountLabel: income ? '收入金额' : '支出金额',
    // the sign says income or expense; the amount itself is shown without one
    amount: `${income ? '+' : '-'}${formatYuan(Math.abs(moneyNumber(record.amount) ?? 0))}`,
    fields: fields.map(([label, value]) => ({ label, value: dash(value) })),
    summary: dash(text(record.remark) || text(record.description)),
    handler: dash(income || byOrderService ? record.employee_name : record.operator_name),
    auditor: dash(text(record.auditor_name) || text(record.confirmed_by_name)),
    createdAt: dash(shanghaiMoment(record.created_at)),
  }
}

/** The loaded record must be the row's (older records carry only `id`). */
export function sameRecord(record: Record<string, unknown> | null, rowId: string): boolean {
  if (!record) return false
  return (text(record.record_id) || text(record.id)) === rowId
}

/** The detail's 单据信息 lines that have a value. */
export function detailLines(row: FinanceRow): VoucherField[] {
  const lines: [string, unknown][] = [
    ['单据编号', row.id],
    ['业务日期', row.date],
    ['状态', statusLabel(row.status)],
    ['项目 / 线路', row.projectName],
    ['关联团期', row.departureName],
    ['关联订单 / 单据', row.orderNo],
    ['客户 / 对手方', text(row.customerName) || text(row.counterpartyName)],
    ['门店', row.storeName],
    ['提交人', row.submitterName],
    ['负责员工', row.employeeName],
    ['操作员', row.operatorName],
    ['财务分类', row.category],
    ['支付方式', row.paymentMethod],
    ['票号 / 凭证号', row.ticketNo],
    ['经办 / 负责人', row.owner],
    ['说明', row.remark],
  ]
  return lines.filter(([, v]) => text(v) !== '').map(([label, value]) => ({ label, value: text(value) }))
}

/**
 * Prints the voucher: style and class on, one frame, the web view's print dialog, then both
 * off. False when the dialog could not be opened.
 */
export async function printVoucher(paper: Paper, print: () => void = () => window.print()): Promise<boolean> {
  const style = document.createElement('style')
  style.dataset.financeVoucherPrint = ''
  style.textContent = printStyle(paper)
  document.head.appendChild(style)
  document.body.classList.add(PRINT_CLASS)
  try {
    await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()))
    print()
    return true
  } catch {
    return false
  } finally {
    clearPrintStyle()
  }
}

export function clearPrintStyle(): void {
  document.querySelectorAll('style[data-finance-voucher-print]').forEach((s) => s.remove())
  document.body.classList.remove(PRINT_CLASS)
}
