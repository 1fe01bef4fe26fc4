// Batch maintenance of goods: the import's text and row rules, the template, the changed-field
// lines of a preview and the items of the ticked goods. The server checks every item again.
import { codeLabel, GOODS_STATUS_LABELS } from '../codes'
import { isRaw } from '../records'

type Raw = Record<string, unknown>
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

export const MAX_BATCH_ITEMS = 100
export const MAX_BATCH_FILE_BYTES = 2 * 1024 * 1024
export const TEXT_FILE_TOO_LARGE = '文件不能超过2MB'
export const TEXT_OPEN_QUOTE = '文件存在未闭合的引号'
export const TEXT_ROW_BOUNDS = '文件需包含表头及 1 至 100 行商品'
export const TEXT_NO_SKU_COLUMN = '缺少“系统SKU”列'
export const TEXT_BAD_HEADER = '列名重复或包含不支持的列，请使用导入模板'
export const TEMPLATE_FILE_NAME = '商品批量维护模板.csv'

export type BatchStatus = 'draft' | 'active' | 'inactive'

/** One goods to change; an absent field keeps its value. */
export interface BatchItem {
  goods_id?: string
  sku_code?: string
  name?: string
  category_id?: string
  cover_url?: string
  description?: string
  barcode?: string
  sale_price?: string
  points_price?: number
  min_cash_amount?: string
  status?: BatchStatus
}

type ItemField = Exclude<keyof BatchItem, 'goods_id'>

/** The template's header row, in order, with the field each column fills. */
export const BATCH_COLUMNS: readonly (readonly [string, ItemField])[] = [
  ['系统SKU', 'sku_code'],
  ['商品名称', 'name'],
  ['分类ID', 'category_id'],
  ['封面地址', 'cover_url'],
  ['商品说明', 'description'],
  ['条码', 'barcode'],
  ['售价', 'sale_price'],
  ['积分价', 'points_price'],
  ['最低现金', 'min_cash_amount'],
  ['状态', 'status'],
]

export const BATCH_STATUSES: readonly BatchStatus[] = ['active', 'inactive', 'draft']
const STATUS_OF_LABEL: Readonly<Record<string, BatchStatus>> = { 草稿: 'draft', 上架: 'active', 下架: 'inactive' }

/**
 * Rows of cells from CSV or TSV text: a tab in the first line makes tabs the delimiter, else
 * commas; double quotes switch quoting, two inside quotes give one; a line feed outside quotes
 * ends a row, a carriage return closing a cell is dropped; rows of empty cells only are left out.
 */
export function parseDelimitedText(source: string): string[][] {
  const lineEnd = source.indexOf('\n')
  const delimiter = (lineEnd < 0 ? source : source.slice(0, lineEnd)).includes('\t') ? '\t' : ','
  const rows: string[][] = []
  let row: string[] = []
  let cell = ''
  let quoted = false
  const endCell = () => {
    row.push(cell.endsWith('\r') ? cell.slice(0, -1) : cell)
    cell = ''
  }
  const endRow = () => {
    endCell()
    if (row.some((c) => c !== '')) rows.push(row)
    row = []
  }
  for (let i = 0; i < source.length; i += 1) {
    const c = source[i]!
    if (c === '"') {
      if (quoted && source[i + 1] === '"') {
        cell += '"'
        i += 1
      } else quoted = !quoted
    } else if (quoted) cell += c
    else if (c === delimiter) endCell()
    else if (c === '\n') endRow()
    else cell += c
  }
  if (quoted) throw new Error(TEXT_OPEN_QUOTE)
  endRow()
  return rows
}

/** The items of a header row and 1 to 100 goods rows; an Error names the first fault and its row (the header is row 1). */
export function parseBatchRows(rows: readonly (readonly string[])[]): BatchItem[] {
  if (rows.length < 2 || rows.length > MAX_BATCH_ITEMS + 1) throw new Error(TEXT_ROW_BOUNDS)
  const header = rows[0]!.map((cell) => cell.replace(/^\ufeff/, '').trim())
  if (!header.includes('系统SKU')) throw new Error(TEXT_NO_SKU_COLUMN)
  const fields = header.map((name) => BATCH_COLUMNS.find(([label]) => label === name)?.[1])
  if (fields.some((f) => !f) || new Set(header).size !== header.length) throw new Error(TEXT_BAD_HEADER)
  return rows.slice(1).map((cells, index) => {
    const n = index + 2
    const item: BatchItem = {}
    fields.forEach((field, column) => {
      const value = (cells[column] ?? '').trim()
      if (!value || !field) return
      if (field === 'points_price') {
        if (!/^\d+$/.test(value)) throw new Error(`第 ${n} 行积分价必须为非负整数`)
        item.points_price = Number(value)
      } else if (field === 'status') {
        const status = STATUS_OF_LABEL[value]
        if (!status) throw new Error(`第 ${n} 行状态只能是草稿、上架、下架`)
        item.status = status
      } else item[field] = value
    })
    if (!item.sku_code) throw new Error(`第 ${n} 行缺少系统SKU`)
    return item
  })
}

/** The template: a byte-order mark, the ten column names separated by commas, a line feed. */
export function batchTemplateText(): string {
  return `\ufeff${BATCH_COLUMNS.map(([label]) => label).join(',')}\n`
}

export const changeRecordName = (batchId: string) => `商品维护-${batchId}.json`

// ---- the preview ----

export interface BatchPreviewItem {
  goods_id: string
  revision: number
  before: Raw | null
  after: Raw | null
  error: string
}

export interface BatchPreview {
  can_submit: boolean
  items: BatchPreviewItem[]
}

/** The preview as answered; a missing part reads as not submittable. */
export function readBatchPreview(answer: unknown): BatchPreview {
  const raw = isRaw(answer) ? answer : {}
  const items = (Array.isArray(raw.items) ? raw.items : []).filter(isRaw).map((item) => ({
    goods_id: text(item.goods_id),
    revision: typeof item.revision === 'number' && Number.isFinite(item.revision) ? item.revision : 0,
    before: isRaw(item.before) ? item.before : null,
    after: isRaw(item.after) ? item.after : null,
    error: text(item.error),
  }))
  return { can_submit: raw.can_submit === true && items.length > 0, items }
}

const firstSku = (goods: Raw | null): Raw | null => {
  const skus = goods?.skus
  return Array.isArray(skus) && isRaw(skus[0]) ? skus[0] : null
}

type Shown = (v: unknown) => string
const orNone: Shown = (v) => text(v) || '无'
const asIs: Shown = (v) => text(v)
const statusText: Shown = (v) => codeLabel(GOODS_STATUS_LABELS, v)

const GOODS_LINES: readonly (readonly [string, string, Shown])[] = [
  ['名称', 'name', asIs],
  ['分类', 'category_id', orNone],
  ['封面', 'cover_url', orNone],
  ['说明', 'description', orNone],
  ['状态', 'status', statusText],
]
const SKU_LINES: readonly (readonly [string, string, Shown])[] = [
  ['条码', 'barcode', orNone],
  ['售价', 'sale_price', asIs],
  ['积分', 'points_price', asIs],
  ['最低现金', 'min_cash_amount', asIs],
]

/** One line per field whose text differs, "<label>：<before> → <after>", goods fields first, then the first SKU's. */
export function changedFieldLines(before: Raw | null, after: Raw | null): string[] {
  const lines: string[] = []
  const compare = (from: Raw, to: Raw, table: typeof GOODS_LINES) => {
    for (const [label, key, shown] of table) {
      if (text(from[key]) !== text(to[key])) lines.push(`${label}：${shown(from[key])} → ${shown(to[key])}`)
    }
  }
  compare(before ?? {}, after ?? {}, GOODS_LINES)
  const fromSku = firstSku(before)
  const toSku = firstSku(after)
  if (fromSku && toSku) compare(fromSku, toSku, SKU_LINES)
  return lines
}

/** The preview row's goods: the name before the change, else its id. */
export const previewGoodsName = (item: BatchPreviewItem) => text(item.before?.name) || item.goods_id

/** What the 变更后资料 column shows. */
export function previewChangeLines(item: BatchPreviewItem): string[] {
  if (!item.after) return []
  const lines = changedFieldLines(item.before, item.after)
  return lines.length ? lines : ['无字段变化']
}

/** The apply body: the submitted items, each with the id and revision the preview saw at its place. */
export function batchApplyBody(items: readonly BatchItem[], preview: BatchPreview, key: string): { items: Raw[]; idempotency_key: string } {
  return {
    items: items.map((item, i) => ({ ...item, goods_id: preview.items[i]?.goods_id ?? item.goods_id ?? '', revision: preview.items[i]?.revision ?? 0 })),
    idempotency_key: key,
  }
}

/** The items of the ticked goods, or the warning that stops the preview. */
export function selectionItems(goodsIds: readonly string[], status: string, price: string): { items: BatchItem[] } | { warning: string } {
  if (!goodsIds.length) return { warning: '请先勾选商品' }
  const salePrice = price.trim()
  const batchStatus = BATCH_STATUSES.find((s) => s === status)
  if (!batchStatus && !salePrice) return { warning: '请选择上下架状态或填写统一售价' }
  return {
    items: goodsIds.map((goods_id) => ({ goods_id, ...(batchStatus ? { status: batchStatus } : {}), ...(salePrice ? { sale_price: salePrice } : {}) })),
  }
}

/** A list row's 系统SKU and 售价: its first SKU's code and stored sale price. */
export function listRowSku(row: Raw): { sku_code: string; sale_price: string } {
  const sku = firstSku(row)
  return { sku_code: text(sku?.sku_code) || '-', sale_price: text(sku?.sale_price) || '-' }
}
