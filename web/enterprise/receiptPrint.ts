// Receipt-print settings and the receipt layout: the defaults, the normaliser every reader
// applies (it never fails and gives the default, not the nearest bound), and the text and
// printer options of one receipt. Only the layout adds the printer's bold markers: control
// characters are removed from every settings text and every value first, so a name or label
// cannot carry printer commands.
import type { YidaPrintConfig } from '../core/desktop/commands'
import { numberRefusal } from '../core/ui/numberField'

export const RECEIPT_PARAMETERS = [
  'enterprise_name', 'enterprise_phone', 'enterprise_address', 'order_no', 'order_status', 'customer_name',
  'customer_phone', 'product_name', 'departure_date', 'tourist_count', 'sales_name', 'collection_status',
  'total_amount', 'paid_amount', 'outstanding_amount', 'printed_at',
] as const
export type ReceiptParameter = (typeof RECEIPT_PARAMETERS)[number]

const PARAMETER_TABLE: Readonly<Record<ReceiptParameter, { label: string; flag: string; sort: number; bold: boolean }>> = {
  enterprise_name: { label: '企业名称', flag: 'show_enterprise_name', sort: 10, bold: false },
  enterprise_phone: { label: '企业电话', flag: 'show_enterprise_phone', sort: 140, bold: false },
  enterprise_address: { label: '企业地址', flag: 'show_enterprise_address', sort: 150, bold: false },
  order_no: { label: '订单编号', flag: 'show_order_no', sort: 20, bold: false },
  order_status: { label: '订单状态', flag: 'show_order_status', sort: 30, bold: false },
  customer_name: { label: '客户姓名', flag: 'show_customer_name', sort: 40, bold: false },
  customer_phone: { label: '客户电话', flag: 'show_customer_phone', sort: 50, bold: false },
  product_name: { label: '旅游线路', flag: 'show_product_name', sort: 60, bold: false },
  departure_date: { label: '出行日期', flag: 'show_departure_date', sort: 70, bold: false },
  tourist_count: { label: '游客人数', flag: 'show_tourist_count', sort: 80, bold: false },
  sales_name: { label: '销售人员', flag: 'show_sales', sort: 90, bold: false },
  collection_status: { label: '收款状态', flag: 'show_collection_status', sort: 100, bold: false },
  total_amount: { label: '订单金额', flag: 'show_total_amount', sort: 110, bold: true },
  paid_amount: { label: '已收金额', flag: 'show_paid_amount', sort: 120, bold: true },
  outstanding_amount: { label: '待收金额', flag: 'show_outstanding_amount', sort: 130, bold: true },
  printed_at: { label: '打印时间', flag: 'show_printed_at', sort: 160, bold: false },
}

export const SHOW_FLAGS = RECEIPT_PARAMETERS.map((p) => PARAMETER_TABLE[p].flag)

export const receiptParameterOptions: readonly { value: ReceiptParameter; label: string }[] = RECEIPT_PARAMETERS.map((value) => ({
  value,
  label: PARAMETER_TABLE[value].label,
}))

export const receiptParameterLabel = (parameter: ReceiptParameter) => PARAMETER_TABLE[parameter].label
export const receiptShowFlag = (parameter: ReceiptParameter) => PARAMETER_TABLE[parameter].flag

export interface ReceiptField {
  id: ReceiptParameter
  label: string
  parameter: ReceiptParameter
  prefix: string
  suffix: string
  align: 'left' | 'right'
  bold: boolean
  sort: number
  visible: boolean
}

export const HEADER = '__header__'
export const FOOTER = '__footer__'

export interface ReceiptDivider {
  id: string
  after_field_id: string
  style: 'dashed' | 'solid' | 'double'
  visible: boolean
}

export interface ReceiptPrintSettings {
  line_width: number
  font_mode: 'normal' | 'compact'
  line_spacing: number
  left_margin: number
  feed_lines: number
  copies: number
  cut_paper: boolean
  title: string
  title_align: 'left' | 'center' | 'right'
  title_bold: boolean
  footer: string
  show_divider: boolean
  amount_bold: boolean
  fields: ReceiptField[]
  dividers: ReceiptDivider[]
  [flag: string]: unknown
}

export const DEFAULT_TITLE = '订单收款小票'
export const DEFAULT_FOOTER = '请妥善保管本小票'
export const MAX_DIVIDERS = 8

const INTEGERS = {
  line_width: [24, 48, 32],
  line_spacing: [20, 60, 30],
  left_margin: [0, 24, 0],
  feed_lines: [1, 10, 4],
  copies: [1, 5, 1],
} as const

const DEVICE_LABELS = { line_spacing: '行距', left_margin: '左边距', feed_lines: '走纸行数', copies: '打印份数' } as const

/**
 * Why the edited device parameters or field orders cannot be saved, or null:
 * the normaliser would otherwise put a default in place of what was typed.
 */
export function receiptSettingsRefusal(settings: Partial<ReceiptPrintSettings> | null | undefined): string | null {
  if (!settings || typeof settings !== 'object') return null
  for (const [key, label] of Object.entries(DEVICE_LABELS) as [keyof typeof DEVICE_LABELS, string][]) {
    const [min, max] = INTEGERS[key]
    const refusal = numberRefusal(settings[key], { label, min, max, decimals: 0, required: true })
    if (refusal) return refusal
  }
  for (const field of Array.isArray(settings.fields) ? settings.fields : []) {
    const refusal = numberRefusal(field?.sort, { label: `「${field?.label || field?.id}」的排序`, min: 1, max: 999, decimals: 0, required: true })
    if (refusal) return refusal
  }
  return null
}

function defaultField(parameter: ReceiptParameter): ReceiptField {
  const p = PARAMETER_TABLE[parameter]
  return { id: parameter, label: p.label, parameter, prefix: '', suffix: '', align: 'right', bold: p.bold, sort: p.sort, visible: true }
}

const defaultDividers = (visible: boolean): ReceiptDivider[] => [
  { id: 'divider-header', after_field_id: HEADER, style: 'dashed', visible },
  { id: 'divider-payment', after_field_id: 'collection_status', style: 'dashed', visible },
  { id: 'divider-enterprise', after_field_id: 'outstanding_amount', style: 'dashed', visible },
]

const bySortThenId = (a: ReceiptField, b: ReceiptField) => a.sort - b.sort || a.id.localeCompare(b.id)

export function receiptPrintDefaults(): ReceiptPrintSettings {
  const flags = Object.fromEntries(SHOW_FLAGS.map((f) => [f, true]))
  return {
    line_width: 32,
    font_mode: 'normal',
    line_spacing: 30,
    left_margin: 0,
    feed_lines: 4,
    copies: 1,
    cut_paper: false,
    title: DEFAULT_TITLE,
    title_align: 'center',
    title_bold: true,
    footer: DEFAULT_FOOTER,
    show_divider: true,
    amount_bold: true,
    ...flags,
    fields: RECEIPT_PARAMETERS.map(defaultField).sort(bySortThenId),
    dividers: defaultDividers(true),
  }
}

// ---- the normaliser ----

type Source = Record<string, unknown>

const isPlain = (value: unknown): value is Source =>
  value !== null && typeof value === 'object' && !Array.isArray(value) && (Object.getPrototypeOf(value) === Object.prototype || Object.getPrototypeOf(value) === null)

/** Control characters out; they would reach the printer as commands. */
export function withoutControls(text: string): string {
  return text.replace(/[\u0000-\u001f\u007f]/g, '')
}

const isParameter = (value: unknown): value is ReceiptParameter => typeof value === 'string' && (RECEIPT_PARAMETERS as readonly string[]).includes(value)

function integer(value: unknown, [min, max, fallback]: readonly [number, number, number]): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isInteger(n) && n >= min && n <= max ? n : fallback
}

const bool = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback)

function text(value: unknown, max: number, fallback: string): string {
  if (value === null || value === undefined) return fallback
  const t = withoutControls(String(value)).trim()
  return t === '' ? fallback : Array.from(t).slice(0, max).join('')
}

export function normalizeReceiptPrintSettings(value: unknown): ReceiptPrintSettings {
  const s = isPlain(value) ? value : {}
  const legacy = typeof s.show_enterprise_info === 'boolean' ? s.show_enterprise_info : true
  const flags: Record<string, boolean> = {}
  for (const parameter of RECEIPT_PARAMETERS) {
    const flag = PARAMETER_TABLE[parameter].flag
    const fallback = parameter === 'enterprise_name' || parameter === 'enterprise_phone' || parameter === 'enterprise_address' ? legacy : true
    flags[flag] = bool(s[flag], fallback)
  }

  const stored = new Map<string, Source>()
  for (const entry of Array.isArray(s.fields) ? s.fields : []) {
    if (isPlain(entry) && entry.id !== undefined && entry.id !== null) stored.set(String(entry.id), entry)
  }
  const fields = RECEIPT_PARAMETERS.map((id): ReceiptField => {
    const base = defaultField(id)
    const f = stored.get(id) ?? {}
    // a field's visibility defaults to its own stored show flag (the older combined flag does not count)
    const flag = s[PARAMETER_TABLE[id].flag]
    return {
      id,
      label: text(f.label, 24, base.label),
      parameter: isParameter(f.parameter) ? f.parameter : id,
      prefix: text(f.prefix, 12, ''),
      suffix: text(f.suffix, 12, ''),
      align: f.align === 'left' ? 'left' : 'right',
      bold: bool(f.bold, base.bold),
      sort: integer(f.sort, [1, 999, base.sort]),
      visible: bool(f.visible, typeof flag === 'boolean' ? flag : true),
    }
  }).sort(bySortThenId)

  const showDivider = bool(s.show_divider, true)
  const storedDividers = (Array.isArray(s.dividers) ? s.dividers : []).filter(isPlain)
  const dividers =
    storedDividers.length === 0
      ? defaultDividers(showDivider)
      : storedDividers.slice(0, MAX_DIVIDERS).map((d, i): ReceiptDivider => ({
          id: text(d.id, 48, `divider-${i + 1}`),
          after_field_id: d.after_field_id === HEADER || d.after_field_id === FOOTER || isParameter(d.after_field_id) ? String(d.after_field_id) : FOOTER,
          style: d.style === 'solid' || d.style === 'double' ? d.style : 'dashed',
          visible: bool(d.visible, true),
        }))

  return {
    ...flags,
    line_width: integer(s.line_width, INTEGERS.line_width),
    font_mode: s.font_mode === 'compact' ? 'compact' : 'normal',
    line_spacing: integer(s.line_spacing, INTEGERS.line_spacing),
    left_margin: integer(s.left_margin, INTEGERS.left_margin),
    feed_lines: integer(s.feed_lines, INTEGERS.feed_lines),
    copies: integer(s.copies, INTEGERS.copies),
    cut_paper: bool(s.cut_paper, false),
    title: text(s.title, 32, DEFAULT_TITLE),
    title_align: s.title_align === 'left' || s.title_align === 'right' ? s.title_align : 'center',
    title_bold: bool(s.title_bold, true),
    footer: text(s.footer, 48, DEFAULT_FOOTER),
    show_divider: showDivider,
    amount_bold: bool(s.amount_bold, true),
    fields,
    dividers,
  }
}

// ---- the layout ----

/** Columns of a text: 1 for a code point up to U+007F, 2 for any other. */
export function textColumns(value: string): number {
  let width = 0
  for (const ch of value) width += ch.codePointAt(0)! <= 0x7f ? 1 : 2
  return width
}

export const BOLD_ON = '\u001bE\u0001'
export const BOLD_OFF = '\u001bE\u0000'

/**
 * A text ready for the printer: control characters removed, and code points outside the
 * Basic Multilingual Plane (an emoji in a name), which have no GBK code and would fail the
 * whole print, written as "?".
 */
export function printableText(value: string): string {
  return Array.from(withoutControls(value), (ch) => (ch.codePointAt(0)! > 0xffff ? '?' : ch)).join('')
}

const squeeze = (value: string) => value.replace(/\s+/g, ' ').trim()
const spaces = (n: number) => (n > 0 ? ' '.repeat(n) : '')
const bold = (lines: string) => `${BOLD_ON}${lines}${BOLD_OFF}`

function aligned(value: string, align: 'left' | 'center' | 'right', width: number): string {
  const free = width - textColumns(value)
  if (align === 'right') return spaces(free) + value
  if (align === 'center') return spaces(Math.floor(free / 2)) + value
  return value
}

function dividerLines(style: ReceiptDivider['style'], width: number): string[] {
  if (style === 'dashed') return ['-'.repeat(width)]
  if (style === 'solid') return ['='.repeat(width)]
  return ['='.repeat(width), '='.repeat(width)]
}

export type ReceiptValues = Partial<Record<ReceiptParameter, string>>

/** The receipt text for normalised settings and one value per parameter; no final line break. */
export function buildReceiptText(settings: ReceiptPrintSettings, values: ReceiptValues): string {
  const width = settings.line_width
  const lines: string[] = []
  const dividersAfter = (place: string) => {
    for (const d of settings.dividers) if (d.visible && d.after_field_id === place) lines.push(...dividerLines(d.style, width))
  }
  const title = aligned(squeeze(printableText(settings.title)), settings.title_align, width)
  lines.push(settings.title_bold ? bold(title) : title)
  dividersAfter(HEADER)
  for (const field of settings.fields) {
    if (!field.visible) continue
    const label = printableText(field.label)
    const printed = printableText(field.prefix) + printableText(values[field.parameter] ?? '-') + printableText(field.suffix)
    let line: string
    if (field.align === 'left') line = `${label} ${printed}`
    else {
      const value = squeeze(printed) || '-'
      const gap = width - textColumns(label) - textColumns(value)
      line = gap >= 1 ? `${label}${spaces(gap)}${value}` : `${label}\n${value}`
    }
    lines.push(field.bold ? bold(line) : line)
    dividersAfter(field.id)
  }
  dividersAfter(FOOTER)
  lines.push(aligned(squeeze(printableText(settings.footer)), 'center', width))
  return lines.join('\n')
}

/** The printer options of the settings, as the host command takes them. */
export function receiptPrinterConfig(settings: ReceiptPrintSettings): Required<YidaPrintConfig> {
  return {
    font_mode: settings.font_mode,
    line_spacing: settings.line_spacing,
    left_margin: settings.left_margin,
    feed_lines: settings.feed_lines,
    copies: settings.copies,
    cut_paper: settings.cut_paper,
  }
}

/** The `receipt` and `config` arguments of one print. */
export function buildReceipt(settings: unknown, values: ReceiptValues): { receipt: string; config: Required<YidaPrintConfig> } {
  const normalised = normalizeReceiptPrintSettings(settings)
  return { receipt: buildReceiptText(normalised, values), config: receiptPrinterConfig(normalised) }
}
