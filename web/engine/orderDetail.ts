// The order detail description handed to the record-detail view.
import type { DetailField, ModuleDetailPayload } from './moduleDetail'
import { pickCell } from './moduleDetail'
import type { ModulePageDefinition, ModuleRow } from './modulePages'
import { formatYuan } from '../core/utils/money'

const ORDER_TYPE_LABELS: Record<string, string> = {
  confirmed: '确认订单',
  team: '确认订单',
  personal: '确认订单',
  reserved: '预留订单',
  reservation: '预留订单',
  reserve: '预留订单',
  offline_adjustment: '线下补录订单',
}

const COLLECTION_LABELS: Record<string, string> = { unpaid: '未收款', deposit: '已登记定金', full: '已登记全款' }

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : ''
}

export function orderTypeLabel(value: unknown): string {
  const code = text(value)
  return ORDER_TYPE_LABELS[code] ?? code
}

export function collectionStatusLabel(value: unknown): string {
  const code = text(value) || 'unpaid'
  return COLLECTION_LABELS[code] ?? code
}

export interface DetailAction {
  label: string
  kind?: string
}

export function buildOrderDetail(
  definition: ModulePageDefinition,
  row: ModuleRow | Record<string, unknown>,
  action: DetailAction = { label: '详情', kind: 'detail' },
): ModuleDetailPayload {
  void definition
  const record = row as Record<string, unknown>
  const settlement = action.label === '最终结算'
  const orderNo = pickCell(record, ['order_no', 'title'])
  const status = pickCell(record, ['order_status', 'status'])
  const total = pickCell(record, ['total_amount', 'amount'])
  const tone = text(record.tone) || 'info'
  const tags = [orderTypeLabel(record.order_type), collectionStatusLabel(record.collection_status), status].filter(
    (tag) => tag && tag !== '-',
  )
  const summaryFields: DetailField[] = [
    { key: 'order_no', label: '订单编号', value: orderNo },
    { key: 'customer_name', label: '客户姓名', value: pickCell(record, ['customer_name', 'customer']) },
    // the amount as the detail's panel writes it
    { key: 'total_amount', label: '订单金额', value: total === '-' ? total : formatYuan(record.total_amount ?? record.amount) },
    { key: 'order_status', label: '订单状态', value: status, tone: tone as DetailField['tone'] },
  ]
  const detail: ModuleDetailPayload = {
    pageKey: 'orders',
    title: `${orderNo} · ${settlement ? '最终结算' : '订单详情'}`,
    subtitle: settlement ? '订单经营结算预检、最终确认与历史版本' : text(record.subtitle) || '订单信息、游客资料与收款登记',
    pageTitle: settlement ? '订单最终结算' : '订单详情',
    actionLabel: action.label,
    recordId: text(record.id),
    tone,
    tags,
    secondaryActions: ['新增退款'],
    showRecordId: false,
    summaryFields,
    primaryText: '关闭',
    sections: [],
  }
  if (settlement) detail.initialOrderTab = 'settlement'
  return detail
}
