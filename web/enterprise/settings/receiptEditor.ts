// The receipt-print tab: its choices, adding a divider, and the preview drawn from the
// normalised form of the edited copy (so the preview shows what a print would show).
import {
  FOOTER,
  HEADER,
  MAX_DIVIDERS,
  normalizeReceiptPrintSettings,
  type ReceiptDivider,
  type ReceiptField,
  type ReceiptParameter,
  type ReceiptValues,
} from '../receiptPrint'

export const LINE_WIDTHS = [24, 32, 42, 48]

/** The 每行字符数 choices; a stored width between them (such as 40) stays chosen. */
export function lineWidthChoices(current: number): { value: number; label: string }[] {
  const widths = LINE_WIDTHS.includes(current) ? LINE_WIDTHS : [...LINE_WIDTHS, current].sort((a, b) => a - b)
  return widths.map((value) => ({ value, label: `${value} 字符` }))
}

export const FONT_MODES = [
  { value: 'normal', label: '标准' },
  { value: 'compact', label: '紧凑' },
] as const
export const TITLE_ALIGNS = [
  { value: 'left', label: '左对齐' },
  { value: 'center', label: '居中' },
  { value: 'right', label: '右对齐' },
] as const
export const FIELD_ALIGNS = [
  { value: 'left', label: '左' },
  { value: 'right', label: '右' },
] as const
export const DIVIDER_STYLES = [
  { value: 'dashed', label: '虚线' },
  { value: 'solid', label: '实线' },
  { value: 'double', label: '双线' },
] as const

/** 分割位置: below the title, after each field in the edited order with its current label, before the footer. */
export function dividerPlaces(fields: readonly Pick<ReceiptField, 'id' | 'label'>[]): { value: string; label: string }[] {
  return [
    { value: HEADER, label: '标题下方' },
    ...fields.map((f) => ({ value: f.id, label: `“${f.label}”后` })),
    { value: FOOTER, label: '尾注前' },
  ]
}

/** A new divider before the footer and the message saying so, or null at the limit. */
export function appendDivider(dividers: readonly ReceiptDivider[], now: number): { dividers: ReceiptDivider[]; message: string } | null {
  if (dividers.length >= MAX_DIVIDERS) return null
  const next = [...dividers, { id: `divider-custom-${now}`, after_field_id: FOOTER, style: 'dashed' as const, visible: true }]
  return { dividers: next, message: `已添加第 ${next.length} 条分割线` }
}

/** One short example per parameter. */
export const PREVIEW_SAMPLE: Readonly<Record<ReceiptParameter, string>> = {
  enterprise_name: '青禾国际旅行社',
  enterprise_phone: '0571-88886666',
  enterprise_address: '杭州市西湖区文三路 90 号',
  order_no: 'QH202612160001',
  order_status: '已确认',
  customer_name: '张晓明',
  customer_phone: '138****6688',
  product_name: '云南昆大丽 6 日游',
  departure_date: '2026-12-28',
  tourist_count: '2 位',
  sales_name: '李娜',
  collection_status: '部分收款',
  total_amount: '￥1,280.00',
  paid_amount: '￥800.00',
  outstanding_amount: '￥480.00',
  printed_at: '2026-12-16 10:30:00',
}

export type PreviewRow =
  | { kind: 'divider'; key: string; style: ReceiptDivider['style'] }
  | { kind: 'field'; key: string; label: string; value: string; align: 'left' | 'right'; bold: boolean }

export interface ReceiptPreview {
  width: number
  compact: boolean
  title: string
  titleAlign: 'left' | 'center' | 'right'
  titleBold: boolean
  rows: PreviewRow[]
  footer: string
}

/** What the preview draws for an edited copy, in print order. */
export function receiptPreview(edited: unknown, values: ReceiptValues = PREVIEW_SAMPLE): ReceiptPreview {
  const s = normalizeReceiptPrintSettings(edited)
  const rows: PreviewRow[] = []
  const dividersAfter = (place: string) => {
    s.dividers.forEach((d, i) => {
      if (d.visible && d.after_field_id === place) rows.push({ kind: 'divider', key: `${i}-${d.id}`, style: d.style })
    })
  }
  dividersAfter(HEADER)
  for (const field of s.fields) {
    if (!field.visible) continue
    const value = `${field.prefix}${values[field.parameter] || '-'}${field.suffix}`
    rows.push({ kind: 'field', key: field.id, label: field.label, value, align: field.align, bold: field.bold })
    dividersAfter(field.id)
  }
  dividersAfter(FOOTER)
  return { width: s.line_width, compact: s.font_mode === 'compact', title: s.title, titleAlign: s.title_align, titleBold: s.title_bold, rows, footer: s.footer }
}
