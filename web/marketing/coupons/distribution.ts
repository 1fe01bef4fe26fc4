// Handing out batches and gifts, issuing packages: the window forms, the
// dialog's checks, the window answers' checks and the per-opening keys.
import type { ActionDialogModel } from '../../engine/actionField'
import type { DistributionBody } from '../api'
import { num, PAGE_KEY, rowName, text, type CouponRow } from './rules'

type Row = Record<string, unknown>
export const DISTRIBUTE_BATCH_LABEL = '发放优惠券批次'
export const DISTRIBUTE_GIFT_LABEL = '发放礼品'
export const ISSUE_PACKAGE_LABEL = '发放券包'
export const DISTRIBUTION_WINDOW = { width: 700, height: 620, minWidth: 620, minHeight: 540 } as const
export const PACKAGE_WINDOW = { width: 620, height: 560, minWidth: 560, minHeight: 480 } as const
export const DISTRIBUTE_FAILED = '优惠券或礼品发放未完成，请检查客户、数量和剩余库存'
export const ISSUE_FAILED = '券包发放未完成，请检查所选客户和券包有效期'

export type DistributionKind = 'coupon' | 'gift'
export const unitOf = (kind: DistributionKind) => (kind === 'gift' ? '份' : '张')
export const remainingOf = (row: Row) => Math.max(0, num(row.available_count ?? row.stock))

function randomPart(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID()
  return `${Date.now()}-${Math.random().toString(36).slice(2, 12)}`
}
/** One key per opening of a gift's distribution; every submission of that opening carries it. */
export const giftDistributionKey = (giftID: string) => `gift-distribution:${giftID}:${randomPart()}`
/** The same for batch creation, batch distribution and package issue (sent as X-Idempotency-Key). */
export const openingKey = (what: string) => `${what}:${randomPart()}`

export function distributionModel(row: CouponRow, kind: DistributionKind, allowAll: boolean, key: string): ActionDialogModel {
  const gift = kind === 'gift'
  const remaining = remainingOf(row)
  const name = rowName(row)
  return {
    pageKey: PAGE_KEY,
    actionLabel: gift ? DISTRIBUTE_GIFT_LABEL : DISTRIBUTE_BATCH_LABEL,
    actionKind: 'list',
    title: gift ? '发放礼品' : '发放优惠券',
    subtitle: `正在发放「${name}」，可发放 ${remaining} ${unitOf(kind)}。`,
    primaryText: '确认发放',
    recordId: row.id,
    idempotencyKey: key,
    fields: [
      { key: 'coupon_name', label: gift ? '礼品名称' : '优惠券名称', type: 'text', value: name, disabled: true },
      { key: 'remaining_count', label: '剩余可发放数量', type: 'number', value: remaining, disabled: true },
      {
        key: 'scope', label: '发放对象', type: 'select',
        options: allowAll ? [{ label: '所有客户', value: 'all' }, { label: '指定客户', value: 'specified' }] : [{ label: '指定客户', value: 'specified' }],
        value: allowAll ? 'all' : 'specified',
      },
      { key: 'customer_ids', label: '选择客户', type: 'multi-select', remoteSource: 'customers', value: [], visibleWhen: { key: 'scope', value: 'specified' } },
      { key: 'quantity', label: gift ? '每位客户发放份数' : '每位客户发放张数', type: 'number', min: 1, step: 1, precision: 0, message: '请输入有效的发放数量', value: 1 },
    ],
  }
}

export function packageIssueModel(row: CouponRow, key: string): ActionDialogModel {
  return {
    pageKey: PAGE_KEY,
    actionLabel: ISSUE_PACKAGE_LABEL,
    actionKind: 'list',
    title: '发放券包',
    primaryText: '确认发放',
    recordId: row.id,
    idempotencyKey: key,
    fields: [
      { key: 'package_name', label: '券包', type: 'text', value: rowName(row), disabled: true },
      { key: 'customer_ids', label: '选择客户', type: 'multi-select', remoteSource: 'customers', value: [] },
      { key: 'remark', label: '备注', type: 'textarea', rows: 3, value: '' },
    ],
  }
}

const wholeAtLeastOne = (q: unknown) => typeof q === 'number' && Number.isInteger(q) && q >= 1
const ids = (v: unknown) => (Array.isArray(v) ? [...new Set(v.map(text).filter(Boolean))] : [])

export interface CustomerCount {
  counting: boolean
  error: string
  total: number
}

/** 预计发放总量 of the dialog. */
export function estimateText(scope: 'all' | 'specified', count: CustomerCount, chosen: number, quantity: number, unit: string): string {
  if (scope === 'all' && count.counting) return '正在查询客户人数'
  if (scope === 'all' && count.error) return count.error
  const customers = scope === 'all' ? count.total : chosen
  const q = wholeAtLeastOne(quantity) ? quantity : 0
  return `${customers} 位客户，${customers * q} ${unit}`
}

/** The dialog's 确认发放 check; null lets it submit. */
export function dialogProblem(scope: 'all' | 'specified', count: CustomerCount, chosen: number, quantity: unknown, remaining: number, unit: string): string | null {
  if (scope === 'all' && (count.counting || count.error || count.total <= 0)) return count.error || (count.counting ? '正在查询客户人数' : '未找到可发放的客户')
  if (scope === 'specified' && chosen === 0) return '请选择至少一位客户'
  if (!wholeAtLeastOne(quantity)) return '请输入有效的发放数量'
  const customers = scope === 'all' ? count.total : chosen
  if (customers * (quantity as number) > remaining) return `可发放数量不足，当前最多可发放 ${remaining}${unit}`
  return null
}

/** A window's distribution values, checked in the answer's order; a string is the refusal. */
export function windowDistribution(values: Row, recordId: string, allowAll: boolean, gift: boolean, key: string): DistributionBody | string {
  if (!recordId) return '未找到优惠券批次'
  const scope = text(values.scope) === 'all' ? 'all' : 'specified'
  if (scope === 'all' && !allowAll) return '当前账号仅支持发放给指定客户'
  const customers = scope === 'all' ? [] : ids(values.customer_ids)
  if (scope === 'specified' && customers.length === 0) return '请至少选择一位客户'
  const quantity = typeof values.quantity === 'string' && values.quantity.trim() !== '' ? Number(values.quantity) : values.quantity
  if (!wholeAtLeastOne(quantity)) return '请输入有效的发放数量'
  if (gift && !key.trim()) return '礼品发放标识缺失，请重新打开窗口'
  return { scope, customer_ids: customers, quantity_per_customer: quantity as number, ...(gift ? { idempotency_key: key.trim() } : {}) }
}

export function windowPackageIssue(values: Row, recordId: string): { customer_ids: string[]; remark: string } | string {
  const customers = ids(values.customer_ids)
  if (!recordId || customers.length === 0) return '请选择券包和至少一位客户'
  return { customer_ids: customers, remark: text(values.remark) }
}
