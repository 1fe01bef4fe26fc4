// The catalogue side of a goods: whether it is ready for sale, the goods form as loaded from a
// goods and as written back (never with its status), and the price-rule form.
import { numberRefusal } from '../../core/ui/numberField'
import { parseMoneyCents } from '../purchaseTotal'
import { goodsRecord, type GoodsCategory } from '../records'
import type { RiskQuestion } from '../window/saving'

export interface ChecklistInput {
  name: string
  category_id: string
  cover_url: string
  description: string
  sale_mode: string
  sale_price: string
  points_price: number
  min_cash_amount: string
}

export type ChecklistState = 'done' | 'missing' | 'suggested'
export interface ChecklistItem {
  key: string
  label: string
  state: ChecklistState
}
export const CHECKLIST_STATE_TEXT: Record<ChecklistState, { text: string; type: 'success' | 'danger' | 'info' }> = {
  done: { text: '已完成', type: 'success' },
  missing: { text: '待完善', type: 'danger' },
  suggested: { text: '建议补充', type: 'info' },
}
export const CHECKLIST_NOTE = '分类、封面和说明帮助销售介绍商品；门店可售数量在销售工作台查看。'
export const ZERO_PRICE_WARNING = '当前售价为 0，上架后将按零现金价格销售，请确认是否符合业务规则。'

const filled = (v: unknown) => typeof v === 'string' && v.trim() !== ''

/** The sale mode's rule of points and minimum cash, with both prices readable money. */
export function priceRulePasses(input: ChecklistInput): boolean {
  const price = parseMoneyCents(filled(input.sale_price) ? input.sale_price : '0')
  const minCash = parseMoneyCents(filled(input.min_cash_amount) ? input.min_cash_amount : '0')
  if (price === null || minCash === null) return false
  const points = Number(input.points_price) || 0
  switch (input.sale_mode) {
    case 'cash': return points === 0 && minCash === 0
    case 'points': return points > 0 && minCash === 0
    case 'hybrid': return points > 0 && minCash > 0
    default: return false
  }
}

export function checklist(input: ChecklistInput): ChecklistItem[] {
  const item = (key: string, label: string, ok: boolean, required: boolean): ChecklistItem => ({ key, label, state: ok ? 'done' : required ? 'missing' : 'suggested' })
  return [
    item('name', '商品名称', filled(input.name), true),
    item('price', '销售价格与积分规则', priceRulePasses(input), true),
    item('category', '商品分类', filled(input.category_id), false),
    item('cover', '封面图片', filled(input.cover_url), false),
    item('description', '商品说明', filled(input.description), false),
  ]
}

export function zeroPriceWarning(input: ChecklistInput): boolean {
  return input.sale_mode === 'cash' && parseMoneyCents(filled(input.sale_price) ? input.sale_price : '0') === 0
}

export interface GoodsForm {
  goods_id: string
  name: string
  type: string
  category_id: string
  sale_mode: string
  description: string
  cover_url: string
  status: string
  barcode: string
  sale_price: string
  points_price: number
  min_cash_amount: string
  safety_stock: number
  track_stock: boolean
  supplier_ids: string[]
  default_supplier_id: string
}

/** The form of a goods and the status it was loaded with. */
export function goodsFormOf(value: unknown): { form: GoodsForm; loadedStatus: string } {
  const g = goodsRecord(value)
  const sku = g.skus[0]
  const form: GoodsForm = {
    goods_id: g.goods_id,
    name: g.name,
    type: g.type || 'physical',
    category_id: g.category_id,
    sale_mode: g.sale_mode || 'cash',
    description: g.description,
    cover_url: g.cover_url,
    status: g.status || 'draft',
    barcode: sku?.barcode ?? '',
    sale_price: sku?.sale_price ?? '',
    points_price: sku?.points_price ?? 0,
    min_cash_amount: sku?.min_cash_amount ?? '',
    safety_stock: sku?.safety_stock ?? 0,
    track_stock: sku ? sku.track_stock : true,
    supplier_ids: g.suppliers.map((s) => s.supplier_id),
    default_supplier_id: g.default_supplier_id,
  }
  return { form, loadedStatus: form.status }
}

/** Choosing a sale mode clears what that mode does not take. */
export function applySaleMode(form: GoodsForm, mode: string): void {
  form.sale_mode = mode
  if (mode === 'cash') {
    form.points_price = 0
    form.min_cash_amount = '0'
  } else if (mode === 'points') {
    form.min_cash_amount = '0'
  }
}

/** The default supplier stays one of the chosen suppliers: else the first of them, else none. */
export function keptDefaultSupplier(chosen: readonly string[], current: string): string {
  return chosen.includes(current) ? current : chosen[0] ?? ''
}

export const TEXT_GOODS_NO_ID = '请通过“商品入库”创建新商品'
export const TEXT_GOODS_NO_NAME = '请输入商品名称'
export const TEXT_SALE_PRICE = '销售价需为最多两位小数的非负金额'
export const TEXT_MIN_CASH = '最低现金额需为最多两位小数的非负金额'

/** The first reason the form cannot be saved, or ''. */
export function goodsFormProblem(form: GoodsForm): string {
  if (!form.goods_id.trim()) return TEXT_GOODS_NO_ID
  if (!form.name.trim()) return TEXT_GOODS_NO_NAME
  // money goes out only as the service reads it
  if (parseMoneyCents(filled(form.sale_price) ? form.sale_price : '0') === null) return TEXT_SALE_PRICE
  if (filled(form.min_cash_amount) && parseMoneyCents(form.min_cash_amount) === null) return TEXT_MIN_CASH
  // an emptied count is sent as 0 as before; a negative or a fraction is refused, not changed
  return numberRefusal(form.points_price, { label: '积分价', min: 0, decimals: 0 }) ?? numberRefusal(form.safety_stock, { label: '安全库存', min: 0, decimals: 0 }) ?? ''
}

/** The question a status change asks, or null when the status stays. */
export function statusQuestion(form: GoodsForm, loadedStatus: string): RiskQuestion | null {
  if (form.status === loadedStatus) return null
  if (form.status === 'active') return { title: '确认上架商品', message: '上架后，所有门店都可选择该商品创建商品订单，是否继续？', danger: false }
  return { title: '确认调整商品状态', message: '状态调整会影响后续商品选择，是否继续？', danger: true }
}

/** What the category value needs: none, an id kept, or a category created by that name. */
export function categoryPlan(value: string, known: readonly GoodsCategory[]): { kind: 'none' } | { kind: 'id'; id: string } | { kind: 'create'; name: string; sort: number } {
  const text = value.trim()
  if (!text) return { kind: 'none' }
  if (known.some((c) => c.category_id === text)) return { kind: 'id', id: text }
  return { kind: 'create', name: text, sort: known.length + 1 }
}

/** The goods write: the form without its status, the default supplier only when chosen. */
export function goodsWriteBody(form: GoodsForm, categoryId: string): Record<string, unknown> {
  return {
    name: form.name.trim(),
    type: form.type,
    category_id: categoryId,
    sale_mode: form.sale_mode,
    description: form.description,
    cover_url: form.cover_url,
    supplier_ids: [...form.supplier_ids],
    ...(form.default_supplier_id ? { default_supplier_id: form.default_supplier_id } : {}),
    sku: {
      barcode: form.barcode,
      sale_price: filled(form.sale_price) ? form.sale_price.trim() : '0',
      points_price: Number(form.points_price) || 0,
      min_cash_amount: form.min_cash_amount,
      safety_stock: Number(form.safety_stock) || 0,
      track_stock: form.track_stock,
    },
  }
}

// ---- price rules ----

export interface PriceRuleForm {
  sku_id: string
  scope_kind: 'store' | 'customer'
  target_id: string
  cash_price: string
  enabled: boolean
  revision: number
  goods_name?: string
  target_name?: string
}

export const emptyPriceRuleForm = (): PriceRuleForm => ({ sku_id: '', scope_kind: 'store', target_id: '', cash_price: '', enabled: true, revision: 0 })
export const TEXT_PRICE_RULE_INCOMPLETE = '请选择商品和价格适用对象'
export const TEXT_PRICE_RULE_CASH = '现金部分单价需为不低于 0.01 元且最多两位小数的金额'

export function priceRuleProblem(form: PriceRuleForm): string {
  if (!form.sku_id.trim() || !form.target_id.trim()) return TEXT_PRICE_RULE_INCOMPLETE
  const c = parseMoneyCents(form.cash_price)
  if (c === null || c < 1) return TEXT_PRICE_RULE_CASH
  return ''
}

/** A saved rule keeps its kind, target and goods. */
export const priceRuleLocked = (form: PriceRuleForm) => form.revision > 0

export function priceRuleTarget(rule: Record<string, unknown>, storeName: (id: string) => string): string {
  if (rule.scope_kind === 'customer') return `客户专享 · ${String(rule.target_name ?? '')}`
  return `门店价 · ${storeName(String(rule.target_id ?? '')) || '授权门店'}`
}

export function priceRuleFormOf(rule: Record<string, unknown>): PriceRuleForm {
  return {
    sku_id: String(rule.sku_id ?? ''),
    scope_kind: rule.scope_kind === 'customer' ? 'customer' : 'store',
    target_id: String(rule.target_id ?? ''),
    cash_price: String(rule.cash_price ?? ''),
    enabled: rule.enabled !== false,
    revision: typeof rule.revision === 'number' && Number.isFinite(rule.revision) ? rule.revision : 0,
    goods_name: String(rule.goods_name ?? ''),
    target_name: String(rule.target_name ?? ''),
  }
}
