// Freezing, transfers and stocktakes: their forms, checks and bodies, and the questions asked
// before stock moves.
import { formKey } from '../purchases/rules'
import type { RiskQuestion } from '../window/saving'

const trim = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0)
const isInt = (v: unknown, min: number) => typeof v === 'number' && Number.isSafeInteger(v) && v >= min
const repeated = (lines: readonly { sku_id: string }[]) => new Set(lines.map((l) => l.sku_id.trim())).size !== lines.length

export type FreezeKind = 'freeze' | 'unfreeze'

export interface FreezeForm {
  store_id: string
  sku_id: string
  goods_name: string
  sku_code: string
  available: number
  frozen: number
  qty: number
  remark: string
  idempotency_key: string
}

export function freezeForm(initial: Record<string, unknown>): FreezeForm {
  return {
    store_id: trim(initial.store_id),
    sku_id: trim(initial.sku_id),
    goods_name: trim(initial.goods_name),
    sku_code: trim(initial.sku_code),
    available: count(initial.available),
    frozen: count(initial.frozen),
    qty: 1,
    remark: '',
    idempotency_key: formKey(),
  }
}

export const TEXT_ADJUST_DENIED = '当前账号没有库存调整权限'

/** The checks of a freeze or unfreeze, then its body. */
export function freezeBody(kind: FreezeKind, form: FreezeForm, allowed = true): Record<string, unknown> {
  if (!allowed) throw new Error(TEXT_ADJUST_DENIED)
  if (!form.store_id || !form.sku_id) throw new Error('库存明细缺失，请关闭后重新打开')
  const limit = kind === 'freeze' ? form.available : form.frozen
  if (!isInt(form.qty, 1) || form.qty > limit) throw new Error(kind === 'freeze' ? '冻结数量须为不超过可售数量的正整数' : '解冻数量须为不超过冻结数量的正整数')
  return {
    store_id: form.store_id,
    sku_id: form.sku_id,
    qty: form.qty,
    idempotency_key: form.idempotency_key,
    ...(form.remark.trim() ? { remark: form.remark.trim() } : {}),
  }
}

export function freezeQuestion(kind: FreezeKind): RiskQuestion {
  return kind === 'freeze'
    ? { title: '确认冻结库存', message: '冻结后将扣减可售库存，网络重试会复用本次幂等键，是否继续？', danger: true }
    : { title: '确认解冻库存', message: '解冻后将恢复对应可售库存，网络重试会复用本次幂等键，是否继续？', danger: true }
}

// ---- transfers ----

export interface TransferLine {
  sku_id: string
  qty: number
}
export interface TransferForm {
  source_store_id: string
  destination_store_id: string
  remark: string
  lines: TransferLine[]
  idempotency_key: string
}
export const emptyTransferForm = (): TransferForm => ({ source_store_id: '', destination_store_id: '', remark: '', lines: [{ sku_id: '', qty: 1 }], idempotency_key: formKey('goods-transfer-') })

export function transferBody(form: TransferForm): Record<string, unknown> {
  const source = trim(form.source_store_id)
  const destination = trim(form.destination_store_id)
  if (!source || !destination) throw new Error('请选择调出门店和调入门店')
  if (source === destination) throw new Error('调出门店和调入门店不能相同')
  if (form.lines.length === 0 || form.lines.some((l) => !l.sku_id.trim() || !isInt(l.qty, 1))) throw new Error('请完整选择商品并填写正整数调拨数量')
  if (repeated(form.lines)) throw new Error('同一张调拨单不能重复选择同一 SKU，请合并数量')
  return {
    source_store_id: source,
    destination_store_id: destination,
    idempotency_key: form.idempotency_key,
    ...(form.remark.trim() ? { remark: form.remark.trim() } : {}),
    items: form.lines.map((l) => ({ sku_id: l.sku_id.trim(), qty: l.qty })),
  }
}

export function transferQuestion(kind: 'confirm' | 'void'): RiskQuestion {
  const base = { confirmText: '确认', cancelText: '返回修改', danger: true }
  return kind === 'confirm'
    ? { ...base, title: '确认库存调拨', message: '确认后会同时写入调出门店的出库和调入门店的入库流水，确认后不可作废，是否继续？' }
    : { ...base, title: '作废库存调拨草稿', message: '作废后该调拨草稿不会写入库存，也不能恢复，是否继续？' }
}

/** "当前可售：…" of the two stores; a missing row counts 0, an unknown value shows "—". */
export function balanceText(source: number | null | undefined, destination: number | null | undefined): string {
  const shown = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? String(v) : '—')
  return `当前可售：调出门店 ${shown(source)} 件 → 调入门店 ${shown(destination)} 件（确认时重新校验）`
}

// ---- stocktakes ----

export interface StocktakeLine {
  sku_id: string
  counted_qty: number
}
export interface StocktakeForm {
  store_id: string
  remark: string
  lines: StocktakeLine[]
}

/** The window's check order: lines, then the store. */
export function stocktakeBody(form: StocktakeForm, idempotencyKey: string): Record<string, unknown> {
  if (form.lines.length === 0 || form.lines.some((l) => !l.sku_id.trim() || !isInt(l.counted_qty, 0))) throw new Error('请完整选择商品并填写数量')
  if (repeated(form.lines)) throw new Error('同一张单据不能重复选择同一 SKU，请合并数量后提交')
  if (!trim(form.store_id)) throw new Error('请选择盘点门店')
  return stocktakeTail(form, idempotencyKey)
}

/** The in-page dialog's order: the store first. */
export function stocktakeBodyInPage(form: StocktakeForm, idempotencyKey: string): Record<string, unknown> {
  if (!trim(form.store_id)) throw new Error('请选择盘点门店')
  if (form.lines.length === 0 || form.lines.some((l) => !l.sku_id.trim())) throw new Error('请选择每一行商品 SKU')
  if (repeated(form.lines)) throw new Error('同一张单据不能重复选择同一 SKU，请合并数量')
  if (form.lines.some((l) => !isInt(l.counted_qty, 0))) throw new Error('实盘数量不能为负数')
  return stocktakeTail(form, idempotencyKey)
}

function stocktakeTail(form: StocktakeForm, idempotencyKey: string): Record<string, unknown> {
  return {
    store_id: trim(form.store_id),
    remark: form.remark,
    // one key per form: a retry after a lost answer makes one draft, not two
    idempotency_key: idempotencyKey,
    items: form.lines.map((l) => ({ sku_id: l.sku_id.trim(), counted_qty: l.counted_qty })),
  }
}

export function stocktakeQuestion(kind: 'confirm' | 'void'): RiskQuestion {
  return kind === 'confirm'
    ? { title: '确认盘点单', message: '确认后系统会重新计算账面数量，并按差异写入不可变库存流水；确认后不可作废，是否继续？', danger: true }
    : { title: '作废盘点草稿', message: '作废后该草稿不会写入库存，也不能恢复，是否继续？', danger: true }
}
