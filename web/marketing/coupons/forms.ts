// The batch, gift and package forms: values from a row, the checks run before
// anything is sent, the write bodies, and the batch form's window model.
import type { ActionDialogModel, ActionField } from '../../engine/actionField'
import { couponType, type CouponType } from '../rules'
import { applicableIDs, num, packageActive, PAGE_KEY, text, type CouponRow, type PackageItem } from './rules'
import { numberRefusal } from '../../core/ui/numberField'

type Row = Record<string, unknown>
const day10 = (v: unknown) => text(v).slice(0, 10)

export const CREATE_BATCH_LABEL = '创建优惠券批次'
export const EDIT_BATCH_LABEL = '编辑优惠券批次'
export const BATCH_FORM_WINDOW = { width: 860, height: 800, minWidth: 760, minHeight: 620 } as const
export const SAVE_FAILED = '优惠券或券包保存未完成，请检查名称、数量、有效期和适用范围'

export type FormKind = 'coupon' | 'gift' | 'package'
export const KIND_NAMES: Readonly<Record<FormKind, string>> = { coupon: '优惠券', gift: '礼品', package: '券包' }
export const CREATE_CODES: Readonly<Record<FormKind, string>> = { coupon: 'coupon.create', gift: 'gift.create', package: 'coupon_package.create' }
export const UPDATE_CODES: Readonly<Record<FormKind, string>> = { coupon: 'coupon.update', gift: 'gift.update', package: 'coupon_package.update' }
export const savedMessage = (kind: FormKind, editing: boolean) => `${KIND_NAMES[kind]}已${editing ? '更新' : '创建'}`

// batches

export interface BatchForm {
  name: string
  type: CouponType
  discountValue: number
  minOrderAmount: number
  stock: number
  startDate: string
  endDate: string
  status: string
  scopeMode: 'all' | 'specified'
  applicableProductIDs: string[]
  description: string
}

export const emptyBatchForm = (): BatchForm => ({
  name: '', type: 'fixed', discountValue: 0, minOrderAmount: 0, stock: 1, startDate: '', endDate: '', status: 'active', scopeMode: 'all', applicableProductIDs: [], description: '',
})

export function scopeMode(row: Row): 'all' | 'specified' {
  const rules = (row.rules && typeof row.rules === 'object' ? row.rules : {}) as Row
  if (applicableIDs(row).length || text(rules.scope_mode) === 'specified') return 'specified'
  const scope = (text(rules.scope) || text(row.scope)).toLowerCase()
  return scope && !['全部', '全部线路', 'all'].includes(scope) ? 'specified' : 'all'
}

export function batchFormOf(row: Row): BatchForm {
  return {
    name: text(row.coupon_name) || text(row.title),
    type: couponType(row.coupon_type ?? row.type),
    discountValue: num(row.discount_value ?? row.face_value),
    minOrderAmount: num(row.min_order_amount),
    stock: num(row.total_count ?? row.stock),
    startDate: day10(row.valid_start_date ?? row.start_date),
    endDate: day10(row.valid_end_date ?? row.end_date),
    status: text(row.coupon_status_code) || text(row.status) || 'active',
    scopeMode: scopeMode(row),
    applicableProductIDs: applicableIDs(row),
    description: text(row.description) || text(row.subtitle),
  }
}

export const DISCOUNT_FIELDS: Readonly<Record<CouponType, { label: string; placeholder: string; min: number; max?: number; step: number; threshold: string; thresholdRequired: boolean; thresholdPlaceholder: string }>> = {
  fixed: { label: '减免金额（元）', placeholder: '请输入减免金额', min: 0.01, step: 1, threshold: '订单满额（元）', thresholdRequired: true, thresholdPlaceholder: '请输入满额条件' },
  percentage: { label: '折扣率（0-1）', placeholder: '例如 0.85（即 8.5 折）', min: 0.01, max: 0.99, step: 0.01, threshold: '使用门槛（元）', thresholdRequired: false, thresholdPlaceholder: '不设门槛请填 0' },
  direct: { label: '直减金额（元）', placeholder: '请输入直减金额', min: 0.01, step: 1, threshold: '使用门槛（元）', thresholdRequired: false, thresholdPlaceholder: '不设门槛请填 0' },
}

/** A type switch from or to a rate resets the discount; between amounts it stays. */
export function switchedDiscount(from: CouponType, to: CouponType, value: number): number {
  return from === to || (from !== 'percentage' && to !== 'percentage') ? value : 0
}

const productIDs = (ids: readonly unknown[]) => [...new Set(ids.map(text).filter(Boolean))]

/** The first problem of a batch form, or null. */
export function batchProblem(f: BatchForm, editing: boolean): string | null {
  if (!f.name.trim() || !(f.stock >= 0) || !f.startDate || !f.endDate) return '请补齐优惠券名称、库存和有效期'
  if (!editing && f.stock < 1) return '创建数量至少为 1'
  if (f.type === 'percentage') {
    if (!(f.discountValue > 0 && f.discountValue < 1)) return '折扣率需大于 0 且小于 1，例如 0.85 表示 8.5 折'
  } else if (!(f.discountValue > 0)) return f.type === 'direct' ? '请输入有效的直减金额' : '请输入有效的减免金额'
  if (f.type === 'fixed' && !(f.minOrderAmount > 0)) return '满减券请填写订单满额条件'
  // typed numbers go out as typed: what the old input would have changed is refused instead
  const typed = numberRefusal(f.stock, { label: '创建数量', decimals: 0 })
    ?? numberRefusal(f.discountValue, { label: f.type === 'percentage' ? '折扣率' : '优惠金额', decimals: 2 })
    ?? numberRefusal(f.minOrderAmount, { label: '使用门槛', min: 0, decimals: 2 })
  if (typed) return typed
  if (f.startDate > f.endDate) return '开始日期不能晚于结束日期'
  if (f.scopeMode === 'specified' && productIDs(f.applicableProductIDs).length === 0) return '请选择至少一条适用线路'
  return null
}

export function batchBody(f: BatchForm, editing: boolean): Row {
  const ids = f.scopeMode === 'specified' ? productIDs(f.applicableProductIDs) : []
  return {
    name: f.name.trim(),
    type: f.type,
    discount_value: f.discountValue,
    min_order_amount: f.minOrderAmount,
    ...(editing ? {} : { total_count: f.stock }),
    start_date: f.startDate,
    end_date: f.endDate,
    status: f.status,
    applicable_products: ids,
    applicable_routes: ids,
    rules: { scope_mode: f.scopeMode, scope: ids.length ? '指定线路' : '全部线路', applicable_products: ids, applicable_routes: ids, description: f.description.trim() },
  }
}

const TYPE_OPTIONS = [{ label: '满减券', value: 'fixed' }, { label: '折扣券', value: 'percentage' }, { label: '直减券', value: 'direct' }]
const STATUS_OPTIONS = [{ label: '可发放', value: 'active' }, { label: '待审核', value: 'pending' }, { label: '已停用', value: 'inactive' }]

/** The batch form window of creating (no row) or editing a batch; `key` is this opening's own. */
export function batchActionModel(row: CouponRow | null, key: string): ActionDialogModel {
  const f = row ? batchFormOf(row) : emptyBatchForm()
  const pair = (t: CouponType, which: 'min' | 'discount') => (f.type === t ? (which === 'min' ? f.minOrderAmount : f.discountValue) : 0)
  const shownFor = (t: CouponType) => ({ visibleWhen: { key: 'type', value: t } })
  const fields: ActionField[] = [
    { key: 'name', label: '优惠券名称', type: 'text', placeholder: '请输入优惠券名称', value: f.name },
    { key: 'type', label: '券类型', type: 'select', options: TYPE_OPTIONS, value: f.type },
    { key: 'fixed_min_order_amount', label: '订单满额（元）', type: 'number', min: 0.01, step: 1, precision: 2, message: '满减券请填写订单满额条件', value: pair('fixed', 'min'), ...shownFor('fixed') },
    { key: 'fixed_discount_value', label: '减免金额（元）', type: 'number', min: 0.01, step: 1, precision: 2, message: '请输入有效的减免金额', value: pair('fixed', 'discount'), ...shownFor('fixed') },
    { key: 'percentage_min_order_amount', label: '使用门槛（元）', type: 'number', min: 0, value: pair('percentage', 'min'), ...shownFor('percentage') },
    { key: 'percentage_discount_value', label: '折扣率（0-1）', type: 'number', min: 0.01, max: 0.99, step: 0.01, message: '折扣率需大于 0 且小于 1，例如 0.85 表示 8.5 折', value: pair('percentage', 'discount'), ...shownFor('percentage') },
    { key: 'direct_min_order_amount', label: '使用门槛（元）', type: 'number', min: 0, value: pair('direct', 'min'), ...shownFor('direct') },
    { key: 'direct_discount_value', label: '直减金额（元）', type: 'number', min: 0.01, message: '请输入有效的直减金额', value: pair('direct', 'discount'), ...shownFor('direct') },
    { key: 'stock', label: '创建数量', type: 'number', min: 1, step: 1, precision: 0, message: '创建数量至少为 1', value: f.stock, disabled: !!row },
    { key: 'status', label: '状态', type: 'select', options: STATUS_OPTIONS, value: f.status },
    { key: 'start_date', label: '生效日期', type: 'date', value: f.startDate },
    { key: 'end_date', label: '失效日期', type: 'date', value: f.endDate },
    { key: 'scope_mode', label: '适用线路', type: 'select', options: [{ label: '全部线路', value: 'all' }, { label: '指定线路', value: 'specified' }], value: f.scopeMode },
    { key: 'applicable_product_ids', label: '选择适用线路', type: 'multi-select', remoteSource: 'products', value: f.applicableProductIDs, visibleWhen: { key: 'scope_mode', value: 'specified' } },
    { key: 'description', label: '说明', type: 'textarea', rows: 3, placeholder: '请输入说明', value: f.description },
  ]
  return {
    pageKey: PAGE_KEY,
    actionLabel: row ? EDIT_BATCH_LABEL : CREATE_BATCH_LABEL,
    actionKind: row ? 'edit' : 'list',
    title: row ? '编辑优惠券' : '新增优惠券',
    subtitle: '优惠券规则保存后将实时同步至营销服务。',
    primaryText: '保存',
    ...(row ? { recordId: row.id } : {}),
    idempotencyKey: key,
    fields,
  }
}

/** A window's values read back into a batch form. */
export function batchFormFromValues(v: Row): BatchForm {
  const type = couponType(v.type)
  const ids = Array.isArray(v.applicable_product_ids) ? productIDs(v.applicable_product_ids) : []
  return {
    name: typeof v.name === 'string' ? v.name : '',
    type,
    discountValue: num(v[`${type}_discount_value`]),
    minOrderAmount: num(v[`${type}_min_order_amount`]),
    stock: v.stock === '' || v.stock == null ? -1 : num(v.stock),
    startDate: day10(v.start_date),
    endDate: day10(v.end_date),
    status: text(v.status) || 'active',
    scopeMode: text(v.scope_mode) === 'specified' ? 'specified' : 'all',
    applicableProductIDs: ids,
    description: typeof v.description === 'string' ? v.description : '',
  }
}

// gifts

export interface GiftForm {
  name: string
  type: string
  stock: number
  points: number
  endDate: string
  status: string
  description: string
}
export const emptyGiftForm = (): GiftForm => ({ name: '', type: 'physical', stock: 0, points: 0, endDate: '', status: 'active', description: '' })

export function giftType(value: unknown): string {
  const t = text(value)
  if (!t || t === '实物礼品' || t === '实体礼品') return 'physical'
  if (t === '虚拟礼品') return 'virtual'
  return t.toLowerCase()
}

export function giftFormOf(row: Row): GiftForm {
  return {
    name: text(row.gift_name) || text(row.title),
    type: giftType(row.gift_type ?? row.type),
    stock: num(row.available_count ?? row.stock),
    points: num(row.points_cost),
    endDate: day10(row.claim_end_at),
    status: text(row.gift_status_code) || text(row.status) || 'active',
    description: text(row.description) || text(row.subtitle),
  }
}

export function giftProblem(f: GiftForm): string | null {
  if (!f.name.trim() || !f.type || !(f.stock >= 0)) return '请补齐礼品名称、类型和库存'
  return numberRefusal(f.stock, { label: '库存', decimals: 0 }) ?? numberRefusal(f.points, { label: '兑换积分', min: 0, decimals: 0 })
}

export function giftBody(f: GiftForm): Row {
  return {
    name: f.name.trim(), type: f.type, stock_count: f.stock, points_cost: f.points, status: f.status,
    ...(f.endDate ? { claim_end_at: f.endDate } : {}), description: f.description.trim(),
  }
}

// packages

export interface PackageForm {
  name: string
  status: 'active' | 'inactive'
  startDate: string
  endDate: string
  maxIssueCount: number | null
  customerLimit: number
  description: string
  items: PackageItem[]
}
export const emptyPackageForm = (): PackageForm => ({ name: '', status: 'active', startDate: '', endDate: '', maxIssueCount: null, customerLimit: 1, description: '', items: [] })

export function packageFormOf(row: Row): PackageForm {
  const items = Array.isArray(row.package_items) ? (row.package_items as PackageItem[]) : []
  const max = num(row.max_issue_count)
  return {
    name: text(row.package_name) || text(row.title),
    status: packageActive(row) ? 'active' : 'inactive',
    startDate: day10(row.valid_start_date ?? row.start_date),
    endDate: day10(row.valid_end_date ?? row.end_date),
    maxIssueCount: max || null,
    customerLimit: Math.max(1, num(row.customer_limit) || 1),
    description: text(row.description),
    items: items.map((i) => ({ ...i })),
  }
}

/** A new item: a coupon, quantity 1, numbered after the items before it (removals leave numbers as they are). */
export const newPackageItem = (before: number): PackageItem => ({ id: '', item_type: 'coupon', item_id: '', item_name: '', quantity: 1, sort: before + 1 })

export function packageProblem(f: PackageForm): string | null {
  if (!f.name.trim() || !f.startDate || !f.endDate || f.items.length === 0) return '请补齐券包名称、有效期和券包内容'
  if (f.startDate > f.endDate) return '开始日期不能晚于结束日期'
  if (f.items.some((i) => !text(i.item_id) || !(i.quantity >= 1) || !Number.isInteger(i.quantity))) return '请完整填写券包内容'
  return numberRefusal(f.maxIssueCount, { label: '最大发放次数', min: 0, decimals: 0 }) ?? numberRefusal(f.customerLimit, { label: '单客户限制', min: 1, decimals: 0, required: true })
}

export function packageBody(f: PackageForm): Row {
  return {
    name: f.name.trim(), status: f.status, start_date: f.startDate, end_date: f.endDate,
    max_issue_count: f.maxIssueCount == null || (f.maxIssueCount as unknown) === '' ? null : f.maxIssueCount,
    customer_limit: f.customerLimit, description: f.description.trim(),
    items: f.items.map((i) => ({ item_type: i.item_type, item_uuid: text(i.item_id), quantity: i.quantity, sort_order: i.sort })),
  }
}
