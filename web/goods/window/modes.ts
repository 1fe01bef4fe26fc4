// The goods window's modes: title, size, whether it is a form and its primary button, and the
// read that fills it; the payload the window is opened with, read once, where a right counts
// only when it is exactly true.
import type { GoodsAction } from '../dialogActions'

export const GOODS_WINDOW_KIND = 'goods'
export const GOODS_WINDOW_SUBTITLE = '核对商品、库存与金额后继续办理。'
export const TEXT_NOT_FOUND = '未找到可展示的业务数据'
export const TEXT_NOT_FOUND_HINT = '请关闭窗口后重新从列表打开。'
export const TEXT_LOAD_FAILED = '加载商品数据失败'
export const TEXT_SAVE_FAILED = '商品单据保存未完成，请检查必填项、数量和金额'
export const TEXT_CANCELLED = '已取消当前操作'
export const TEXT_SAVED = '已保存'

interface ModeRule {
  title: string
  width: number
  height: number
  /** Keeps the opener's default minimum instead of 660 × 520. */
  defaultMinimum?: true
  /** The primary button of a form mode. */
  primary?: string
  /** The read that fills the mode when the payload names an id. */
  read?: GoodsAction
}

export const GOODS_WINDOW_MODES = {
  'goods-detail': { title: '商品详情', width: 860, height: 760, read: 'get-goods' },
  'goods-form': { title: '编辑商品', width: 860, height: 760, primary: '保存', read: 'get-goods' },
  'category-management': { title: '商品分类管理', width: 760, height: 620 },
  'goods-prices': { title: '门店价与客户专享价', width: 1080, height: 820, defaultMinimum: true },
  'goods-batch': { title: '商品批量维护与导入', width: 1120, height: 850, defaultMinimum: true },
  'purchase-form': { title: '商品入库', width: 860, height: 760, primary: '确认入库' },
  'purchase-edit': { title: '编辑采购草稿', width: 860, height: 760, primary: '保存', read: 'get-purchase' },
  'purchase-detail': { title: '入库单详情', width: 860, height: 760, read: 'get-purchase' },
  'purchase-return-form': { title: '新建采购退货草稿', width: 860, height: 760, primary: '保存草稿', read: 'get-purchase' },
  'purchase-return-detail': { title: '采购退货单详情', width: 860, height: 760, read: 'get-purchase-return' },
  'movement-detail': { title: '库存流水', width: 980, height: 760 },
  'inventory-freeze': { title: '冻结库存', width: 860, height: 760, primary: '确认冻结' },
  'inventory-unfreeze': { title: '解冻库存', width: 860, height: 760, primary: '确认解冻' },
  'stock-transfer-list': { title: '库存调拨', width: 980, height: 760 },
  'stock-transfer-form': { title: '新建库存调拨草稿', width: 860, height: 760 },
  'stock-transfer-detail': { title: '库存调拨单详情', width: 860, height: 760 },
  'stocktake-form': { title: '新建盘点草稿', width: 860, height: 760, primary: '保存草稿' },
  'stocktake-detail': { title: '盘点单详情', width: 860, height: 760, read: 'get-stocktake' },
  'order-form': { title: '新建商品订单', width: 860, height: 760, primary: '保存' },
  'order-edit': { title: '编辑商品订单', width: 860, height: 760, primary: '保存', read: 'get-order' },
  'order-detail': { title: '商品订单详情', width: 980, height: 760, read: 'get-order' },
  'order-payment': { title: '登记商品订单收款', width: 860, height: 760, primary: '保存', read: 'get-order' },
  'order-refund': { title: '商品订单售后', width: 860, height: 760, primary: '保存', read: 'get-order' },
  'order-receipt': { title: '商品销售凭证', width: 1020, height: 820, defaultMinimum: true },
} as const satisfies Record<string, ModeRule>

export type GoodsWindowMode = keyof typeof GOODS_WINDOW_MODES
export const GOODS_WINDOW_MODE_NAMES = Object.keys(GOODS_WINDOW_MODES) as GoodsWindowMode[]

export function isGoodsWindowMode(value: unknown): value is GoodsWindowMode {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(GOODS_WINDOW_MODES, value)
}

const rule = (mode: GoodsWindowMode): ModeRule => GOODS_WINDOW_MODES[mode]
export const modeTitle = (mode: GoodsWindowMode) => rule(mode).title
/** The primary button of a form mode; '' for the detail modes (no footer). */
export const modePrimary = (mode: GoodsWindowMode) => rule(mode).primary ?? ''
export const isFormMode = (mode: GoodsWindowMode) => !!rule(mode).primary
export const modeRead = (mode: GoodsWindowMode): GoodsAction | null => rule(mode).read ?? null

export const GOODS_WINDOW_MINIMUM = { minWidth: 660, minHeight: 520 } as const

/** Size and minimum of a mode's window (the default minimum: none given, the opener's own applies). */
export function modeSize(mode: GoodsWindowMode): { width: number; height: number; minWidth?: number; minHeight?: number } {
  const { width, height, defaultMinimum } = rule(mode)
  return defaultMinimum ? { width, height } : { width, height, ...GOODS_WINDOW_MINIMUM }
}

export interface GoodsOption {
  value: string
  label: string
}

export const GOODS_WINDOW_FLAGS = [
  'stocktakeAdjustAllowed', 'stocktakeConfirmAllowed', 'inventoryAdjustAllowed', 'inventoryConfirmAllowed',
  'purchaseCreateAllowed', 'purchaseConfirmAllowed', 'purchaseStockInAllowed', 'goodsOrderViewAllowed', 'categoryDeleteAllowed',
  'orderPaymentAllowed', 'orderFulfillAllowed', 'orderRefundAllowed', 'orderRefundToBalanceAllowed', 'orderExportAllowed',
  'orderReplayAllowed', 'orderPriceAllowed', 'orderViewAllowed',
] as const
export type GoodsWindowFlag = (typeof GOODS_WINDOW_FLAGS)[number]

export interface GoodsWindowPayload {
  mode: GoodsWindowMode
  id: string
  initial: Record<string, unknown>
  stores: GoodsOption[]
  categories: GoodsOption[]
  suppliers: GoodsOption[]
  employees: GoodsOption[]
  flags: Record<GoodsWindowFlag, boolean>
  /** The payload as it came, handed on to further windows. */
  raw: Record<string, unknown>
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)

function options(value: unknown): GoodsOption[] {
  if (!Array.isArray(value)) return []
  return value.flatMap((item) => {
    if (!isObject(item)) return []
    const v = typeof item.value === 'string' || typeof item.value === 'number' ? String(item.value) : ''
    return v ? [{ value: v, label: typeof item.label === 'string' && item.label ? item.label : v }] : []
  })
}

/** The window's payload; null when it is not an object or names a mode this window does not know. */
export function readGoodsWindowPayload(value: unknown): GoodsWindowPayload | null {
  const raw = isObject(value) ? value : {}
  if (value !== undefined && value !== null && !isObject(value)) return null
  const mode = raw.mode === undefined ? 'goods-detail' : raw.mode
  if (!isGoodsWindowMode(mode)) return null
  const id = typeof raw.id === 'string' ? raw.id.trim() : typeof raw.id === 'number' ? String(raw.id) : ''
  const flags = Object.fromEntries(GOODS_WINDOW_FLAGS.map((flag) => [flag, raw[flag] === true])) as Record<GoodsWindowFlag, boolean>
  return {
    mode,
    id,
    initial: isObject(raw.initial) ? { ...raw.initial } : {},
    stores: options(raw.stores),
    categories: options(raw.categories),
    suppliers: options(raw.suppliers),
    employees: options(raw.employees),
    flags,
    raw: { ...raw },
  }
}

/** What a further window is opened with: the current payload, its mode replaced and the id set. */
export function furtherPayload(raw: Record<string, unknown>, mode: GoodsWindowMode, id: string, dropInitial = false): Record<string, unknown> {
  const next: Record<string, unknown> = { ...raw, mode, id }
  if (dropInitial) delete next.initial
  return next
}

export const FURTHER_WINDOWS = {
  returns: { failure: '无法打开采购退货独立窗口', missing: '采购退货窗口参数缺失', modes: ['purchase-return-form', 'purchase-return-detail'] },
  transfers: { failure: '无法打开库存调拨独立窗口', missing: '库存调拨窗口参数缺失', modes: ['stock-transfer-list', 'stock-transfer-form', 'stock-transfer-detail'] },
  orders: { failure: '无法打开业务窗口，请返回商品订单页继续办理', missing: '无法打开业务窗口，请返回商品订单页继续办理', modes: ['order-detail', 'order-payment', 'order-refund', 'order-receipt'] },
} as const

/** The size of a window the goods window opens itself (returns 860 × 720, orders the default minimum). */
export function furtherSize(mode: GoodsWindowMode): { width: number; height: number; minWidth?: number; minHeight?: number } {
  if (mode === 'purchase-return-form' || mode === 'purchase-return-detail') return { width: 860, height: 720, ...GOODS_WINDOW_MINIMUM }
  if (mode === 'stock-transfer-list') return { width: 980, height: 760, ...GOODS_WINDOW_MINIMUM }
  if (mode === 'order-detail' || mode === 'order-payment' || mode === 'order-refund') return { width: 980, height: 760 }
  if (mode === 'order-receipt') return { width: 1020, height: 820 }
  return { width: 860, height: 760, ...GOODS_WINDOW_MINIMUM }
}
