// Stock-in, purchase drafts and returns: their forms, the checks in the order the user meets
// them and the bodies sent. A form's idempotency key is made once and kept for every retry.
import { parseMoneyCents } from '../purchaseTotal'
import { isRaw } from '../records'
import type { RiskQuestion } from '../window/saving'

const trim = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const isPositiveInt = (v: unknown) => typeof v === 'number' && Number.isSafeInteger(v) && v > 0

/** A random UUID; where none is offered, the prefix, the time in base 36 and ten random characters. */
export function formKey(prefix = 'goods-'): string {
  const uuid = globalThis.crypto?.randomUUID?.()
  if (uuid) return uuid
  let tail = ''
  for (let i = 0; i < 10; i += 1) tail += Math.floor(Math.random() * 36).toString(36)
  return `${prefix}${Date.now().toString(36)}-${tail}`
}

export interface StockInForm {
  store_id: string
  goods_supplier_id: string
  supplier_name: string
  remark: string
  kind: 'new' | 'existing'
  sku_id: string
  goods_name: string
  category_id: string
  qty: number | null
  unit_price: string
  idempotency_key: string
}

/** The form as the window is opened with it (a replenish names the store, SKU and quantity). */
export function stockInForm(initial: Record<string, unknown>, stores: readonly { value: string }[], keyPrefix = 'goods-'): StockInForm {
  const kind = initial.stock_in_kind === 'existing' ? 'existing' : 'new'
  const qty = typeof initial.qty === 'number' && isPositiveInt(initial.qty) ? initial.qty : 1
  return {
    store_id: trim(initial.store_id) || stores[0]?.value || '',
    goods_supplier_id: '',
    supplier_name: '',
    remark: '',
    kind,
    sku_id: kind === 'existing' ? trim(initial.stock_in_sku_id) : '',
    goods_name: kind === 'existing' ? trim(initial.stock_in_goods_name) : '',
    category_id: '',
    qty,
    unit_price: '',
    idempotency_key: formKey(keyPrefix),
  }
}

export const TEXT_STOCK_IN_DENIED = '当前账号没有商品入库权限'
export const TEXT_STORE_SUPPLIER = '请选择门店和商品供应商'

/** The checks of saving a stock-in, then its body; throws the first problem. */
export function stockInBody(form: StockInForm, allowed = true): Record<string, unknown> {
  if (!allowed) throw new Error(TEXT_STOCK_IN_DENIED)
  if (!trim(form.store_id) || !trim(form.goods_supplier_id)) throw new Error(TEXT_STORE_SUPPLIER)
  if (!isPositiveInt(form.qty) || !trim(form.unit_price)) throw new Error('入库数量必须为正整数，且需填写含税单价')
  if (parseMoneyCents(form.unit_price) === null) throw new Error('含税单价需为最多两位小数的非负金额')
  const store = trim(form.store_id)
  const supplier = trim(form.goods_supplier_id)
  const supplierName = trim(form.supplier_name)
  const key = trim(form.idempotency_key)
  if (!store || !supplier || !supplierName || !key) throw new Error('请选择门店和商品供应商后再入库')
  const line: Record<string, unknown> = { qty: form.qty, unit_price: trim(form.unit_price) }
  if (form.kind === 'existing') {
    if (!trim(form.sku_id)) throw new Error('请选择已有商品')
    line.sku_id = trim(form.sku_id)
  } else {
    if (!trim(form.goods_name)) throw new Error('请输入商品名称')
    line.new_goods = { name: trim(form.goods_name), ...(trim(form.category_id) ? { category_id: trim(form.category_id) } : {}) }
  }
  return {
    store_id: store,
    goods_supplier_id: supplier,
    supplier_name: supplierName,
    ...(trim(form.remark) ? { remark: trim(form.remark) } : {}),
    idempotency_key: key,
    items: [line],
  }
}

// ---- purchase drafts ----

export interface PurchaseLineForm {
  sku_id: string
  qty: number | null
  unit_price: string
  goods_name?: string
}
export const emptyPurchaseLine = (): PurchaseLineForm => ({ sku_id: '', qty: 1, unit_price: '' })

export function purchaseLinesOf(record: Record<string, unknown> | null): PurchaseLineForm[] {
  const items = Array.isArray(record?.items) ? record.items : []
  const lines = items.filter(isRaw).map((i) => ({
    sku_id: trim(i.sku_id),
    qty: typeof i.qty === 'number' && Number.isFinite(i.qty) ? i.qty : 1,
    unit_price: trim(i.unit_price),
    goods_name: trim(i.goods_name),
  }))
  return lines.length ? lines : [emptyPurchaseLine()]
}

const repeated = (lines: readonly { sku_id: string }[]) => new Set(lines.map((l) => l.sku_id.trim())).size !== lines.length

export interface PurchaseEditForm {
  store_id: string
  goods_supplier_id: string
  supplier_name: string
  remark: string
  lines: PurchaseLineForm[]
}

/** The window's check order: lines, then store and supplier, then prices. */
export function purchaseEditBody(form: PurchaseEditForm): Record<string, unknown> {
  const { lines } = form
  if (lines.length === 0 || lines.some((l) => !l.sku_id.trim() || !isPositiveInt(l.qty))) throw new Error('请完整选择商品并填写数量')
  if (lines.some((l) => !trim(l.unit_price))) throw new Error('请填写每行含税单价')
  if (repeated(lines)) throw new Error('同一张单据不能重复选择同一 SKU，请合并数量后提交')
  return purchaseEditTail(form)
}

/** The in-page dialog's check order. */
export function purchaseEditBodyInPage(form: PurchaseEditForm, loaded: boolean): Record<string, unknown> {
  const { lines } = form
  if (!trim(form.store_id) || !trim(form.goods_supplier_id)) throw new Error(TEXT_STORE_SUPPLIER)
  if (lines.length === 0 || lines.some((l) => !l.sku_id.trim())) throw new Error('请选择每一行商品 SKU')
  if (repeated(lines)) throw new Error('同一张单据不能重复选择同一 SKU，请合并数量')
  if (lines.some((l) => !isPositiveInt(l.qty) || !trim(l.unit_price))) throw new Error('采购数量必须大于 0，且每行需填写含税单价')
  if (lines.some((l) => parseMoneyCents(l.unit_price) === null)) throw new Error('每行含税单价需为最多两位小数的非负金额')
  if (!loaded) throw new Error('采购草稿详情未加载完成')
  return purchaseEditTail(form)
}

function purchaseEditTail(form: PurchaseEditForm): Record<string, unknown> {
  if (!trim(form.store_id) || !trim(form.goods_supplier_id)) throw new Error(TEXT_STORE_SUPPLIER)
  if (form.lines.some((l) => parseMoneyCents(l.unit_price) === null)) throw new Error('每行含税单价需为最多两位小数的非负金额')
  return {
    store_id: trim(form.store_id),
    supplier_name: trim(form.supplier_name),
    goods_supplier_id: trim(form.goods_supplier_id),
    remark: form.remark,
    items: form.lines.map((l) => ({ sku_id: l.sku_id.trim(), qty: Number(l.qty), unit_price: trim(l.unit_price) })),
  }
}

// ---- purchase returns ----

export interface ReturnLine {
  sku_id: string
  goods_name: string
  sku_code: string
  source_qty: number
  unit_price: string
  qty: number | null
}

export function returnLinesOf(purchase: Record<string, unknown> | null): ReturnLine[] {
  const items = Array.isArray(purchase?.items) ? purchase.items : []
  return items.filter(isRaw).map((i) => ({
    sku_id: trim(i.sku_id),
    goods_name: trim(i.goods_name) || '商品明细',
    sku_code: trim(i.sku_code) || trim(i.sku_id),
    source_qty: typeof i.qty === 'number' && Number.isFinite(i.qty) ? i.qty : 0,
    unit_price: trim(i.unit_price),
    qty: 0,
  }))
}

export function returnBody(purchase: Record<string, unknown> | null, lines: readonly ReturnLine[], remark: string, key: string): Record<string, unknown> {
  if (!purchase) throw new Error('源采购单加载失败，请关闭后重新打开')
  // an emptied or 0 line returns nothing; anything else typed is checked, never dropped
  const kept = lines.filter((l) => l.qty !== null && l.qty !== 0)
  if (kept.length === 0) throw new Error('请至少填写一行退货数量')
  if (kept.some((l) => !isPositiveInt(l.qty) || Number(l.qty) > l.source_qty)) throw new Error('退货数量必须为不超过原采购数量的正整数')
  return {
    ...(remark.trim() ? { remark: remark.trim() } : {}),
    // one key per form: a retry after a lost answer makes one draft, not two
    idempotency_key: key,
    items: kept.map((l) => ({ sku_id: l.sku_id, qty: l.qty })),
  }
}

export function returnQuestion(kind: 'confirm' | 'void', financeSync: unknown): RiskQuestion {
  if (kind === 'void') return { title: '作废采购退货草稿', message: '作废后该退货草稿不会写入库存，也不能恢复，是否继续？', danger: true }
  return {
    title: '确认采购退货',
    message: financeSync === 'finance_reversal_required'
      ? '该退货单关联应付记录，需先完成财务冲销；确认请求会由服务端校验，是否继续？'
      : '确认后将按退货数量写入不可变出库流水，确认后不可作废，是否继续？',
    danger: true,
  }
}

/** "-", "n B", "x.x KB" or "x.x MB". */
export function attachmentSizeText(size: unknown): string {
  if (typeof size !== 'number' || !Number.isFinite(size) || size < 0) return '-'
  if (size < 1024) return `${size} B`
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`
  return `${(size / 1024 / 1024).toFixed(1)} MB`
}
