// The settlement panel's rules: labels, the versions that matter in a history, what the
// precheck allows with the recorded exceptions, base-cost lines, and how figures read.
import { businessDateTime } from '../../core/utils/dates'
import { ApiRequestError } from '../../core/api/types'

export type Row = Record<string, unknown>

export interface SettlementLine extends Row {
  line_type?: string
  subject_name?: string
  amount?: number
  cost_category?: string
  allocation_scope?: string
}

export interface SettlementVersion extends Row {
  settlement_id?: string
  settlement_version?: number
  version?: number
  status?: string
  lines?: SettlementLine[]
}

export interface PrecheckItem {
  code: string
  name: string
  status: string
  message: string
  required: boolean
  waivable: boolean
}

export interface SettlementPrecheck extends Row {
  can_finalize?: boolean
  items?: readonly PrecheckItem[]
}

export interface SettlementException {
  code: string
  reason: string
}

export const BASE_COST_CODE = 'product_base_cost_fresh'

export const SETTLEMENT_STATUS_LABELS: Readonly<Record<string, string>> = {
  prechecked: '预检通过',
  settled: '已最终结算',
  revised: '已修订',
  voided: '已作废',
  precheck_failed: '预检未通过',
}

export const PRECHECK_STATUS_LABELS: Readonly<Record<string, string>> = {
  passed: '通过',
  pending: '待处理',
  warning: '需关注',
  failed: '未通过',
  exempted: '已豁免',
}

export const LINE_TYPE_LABELS: Readonly<Record<string, string>> = {
  revenue: '成交收入',
  coupon_cost: '优惠券成本',
  refund: '已确认退款',
  system_cost: '系统支出',
  insurance_cost: '保险支出',
  subsidy_cost: '补助支出',
  vehicle_cost: '车费支出',
  operation_cost: '操作支出',
  fee_cost: '手续费',
  other_cost: '其它支出',
  product_base_cost: '线路基础成本',
  adjustment: '调整项',
}

export const CALCULATION_METHOD_LABELS: Readonly<Record<string, string>> = {
  profit_percent: '利润比例',
  order_percent: '订单金额比例',
  fixed_amount: '固定金额',
}

export const COMMISSION_STATUS_LABELS: Readonly<Record<string, string>> = {
  pending: '待结算',
  eligible: '可入工资',
  included_in_payroll: '已入工资批次',
  paid: '已发放',
  reversed: '已冲减',
  voided: '已作废',
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')

export const settlementStatusLabel = (status: unknown) => SETTLEMENT_STATUS_LABELS[text(status)] ?? '-'
export const precheckStatusLabel = (status: unknown) => PRECHECK_STATUS_LABELS[text(status)] ?? text(status)
export const lineTypeLabel = (type: unknown) => LINE_TYPE_LABELS[text(type)] ?? text(type)

const SOURCE_TYPE_LABELS: Readonly<Record<string, string>> = {
  order: '订单',
  order_payment: '订单收款',
  order_refund: '订单退款',
  coupon: '优惠券',
  product_base_cost_pool: '线路基础成本',
  departure_cost_claim: '团期报账',
  manual: '手工录入',
}
/** A settlement line's source type in Chinese; "-" when empty. */
export const sourceTypeLabel = (type: unknown) => SOURCE_TYPE_LABELS[text(type)] ?? (text(type) || '-')
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i
/** A source document as a short reference: a UUID by its first eight characters, other references as they are. */
export const sourceReference = (id: unknown) => {
  const t = text(id)
  return UUID.test(t) ? `${t.slice(0, 8)}…` : t || '-'
}
export const calculationMethodLabel = (method: unknown) => CALCULATION_METHOD_LABELS[text(method)] ?? '阶梯规则'
export const commissionStatusLabel = (status: unknown) => COMMISSION_STATUS_LABELS[text(status)] ?? '-'

export const settledVersion = (history: readonly SettlementVersion[]) => history.find((v) => v.status === 'settled') ?? null
export const openPrecheck = (history: readonly SettlementVersion[]) =>
  history.find((v) => v.status === 'prechecked' || v.status === 'precheck_failed') ?? null

/** The version finalize names: the open precheck's, else the settled version's, else 0. */
export function expectedVersion(history: readonly SettlementVersion[]): number {
  const version = (openPrecheck(history) ?? settledVersion(history))?.version
  return typeof version === 'number' && Number.isFinite(version) ? version : 0
}

/** The body of a revision of the settled version `current`. */
export function revisionBody(current: SettlementVersion, reason: string, remark: string): { expected_version: number; reason: string; remark: string } {
  return { expected_version: typeof current.version === 'number' ? current.version : 0, reason: reason.trim(), remark: remark.trim() }
}

/** Items of the precheck answer as the panel reads them (anything malformed dropped). */
export function precheckItemsOf(precheck: SettlementPrecheck | null | undefined): PrecheckItem[] {
  const items = Array.isArray(precheck?.items) ? precheck.items : []
  return items
    .filter((item): item is PrecheckItem => item !== null && typeof item === 'object')
    .map((item) => ({
      code: text(item.code),
      name: text(item.name),
      status: text(item.status),
      message: text(item.message),
      required: item.required === true,
      waivable: item.waivable === true,
    }))
}

export const isBlocking = (item: PrecheckItem) => item.code === BASE_COST_CODE && item.status !== 'passed'
export const blockingItems = (items: readonly PrecheckItem[]) => items.filter(isBlocking)
export const isWaivable = (item: PrecheckItem) => item.waivable && !isBlocking(item)

/** Finalizing is allowed when every item is optional, passed, or waived with a recorded reason. */
export function precheckAllowsFinalize(precheck: SettlementPrecheck | null | undefined, exceptions: readonly SettlementException[]): boolean {
  if (!precheck) return false
  const excepted = new Set(exceptions.filter((e) => e.reason.trim() !== '').map((e) => e.code))
  return precheckItemsOf(precheck).every((item) => !item.required || item.status === 'passed' || (isWaivable(item) && excepted.has(item.code)))
}

/** Items that may take an exception now: waivable, not passed, without a reason yet. */
export const needsException = (item: PrecheckItem, exceptions: readonly SettlementException[]) =>
  isWaivable(item) && item.status !== 'passed' && !exceptions.some((e) => e.code === item.code)

/** The list with the trimmed reason for a code, replacing any earlier one. */
export function withException(exceptions: readonly SettlementException[], code: string, reason: string): SettlementException[] {
  return [...exceptions.filter((e) => e.code !== code), { code, reason: reason.trim() }]
}

export const withoutException = (exceptions: readonly SettlementException[], code: string) => exceptions.filter((e) => e.code !== code)

export const isBaseCostLine = (line: SettlementLine) =>
  line.line_type === 'product_base_cost' || line.cost_category === 'product_base_cost' || line.allocation_scope === 'product'

export function baseCostName(line: SettlementLine): string {
  const name = text(line.cost_name_snapshot) || text(line.category_name) || text(line.subject_name)
  if (!name) return '未命名成本项'
  return name.startsWith('线路基础成本') ? name : `线路基础成本 · ${name}`
}

export function baseCostSource(line: SettlementLine): string {
  const product = text(line.product_name_snapshot) || text(line.product_name)
  const pool = text(line.pool_no)
  const run = text(line.run_no)
  const parts = [product, pool ? `成本单 ${pool}` : '', run ? `分摊版本 V${run}` : ''].filter(Boolean)
  return parts.length ? parts.join(' · ') : '按线路有效订单数均摊'
}

/** A failure that means the user may not see or do it. */
export function isPermissionFailure(error: unknown): boolean {
  if (error instanceof ApiRequestError && error.status === 403) return true
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : ''
  return message === '权限不足' || message === '无订单最终结算查看权限'
}

/** A time in the agency's clock, `YYYY-MM-DD HH:mm:ss`, "-" when empty. */
export function settlementTime(value: unknown): string {
  return businessDateTime(text(value))
}
