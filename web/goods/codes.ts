// The goods code sets and their Chinese labels; a code without a label shows as it is.
type Labels = Readonly<Record<string, string>>

export const GOODS_TYPE_LABELS: Labels = { physical: '实物', service: '服务', virtual: '虚拟' }
export const SALE_MODE_LABELS: Labels = { cash: '现金', points: '积分', hybrid: '组合支付' }

/** One table for goods, purchases, returns, stocktakes, transfers and goods orders. */
export const GOODS_STATUS_LABELS: Labels = {
  draft: '草稿',
  active: '上架',
  inactive: '下架',
  confirmed: '已确认',
  received: '已入库',
  cancelled: '已作废',
  voided: '已作废',
  submitted: '待确认',
  reserving: '库存预留中',
  pending_pay: '待收款',
  partial_paid: '部分收款',
  paid: '已结清',
  fulfilling: '履约中',
  completed: '已完成',
  after_sale: '售后中',
  refunded: '已退款',
  pending: '待收款',
  fulfilled: '已履约',
}

export const MOVEMENT_TYPE_LABELS: Labels = {
  purchase_in: '采购入库',
  return_out: '采购退货出库',
  return_in: '退货入库',
  reverse: '库存冲正',
  adjust_gain: '盘盈调整',
  adjust_loss: '盘亏调整',
  reserve: '库存预留',
  release: '释放预留',
  sale_out: '商品出库',
  freeze: '冻结库存',
  unfreeze: '解冻库存',
  transfer_out: '调拨出库',
  transfer_in: '调拨入库',
}

export const BIZ_TYPE_LABELS: Labels = {
  goods_purchase: '商品采购',
  purchase: '商品采购',
  goods_purchase_return: '采购退货',
  purchase_return: '采购退货',
  goods_stocktake: '库存盘点',
  stocktake: '库存盘点',
  goods_stock_transfer: '库存调拨',
  stock_transfer: '库存调拨',
  goods_order: '商品订单',
  order: '商品订单',
  goods_refund: '商品售后',
  goods_order_refund: '商品售后',
  manual: '人工调整',
}

export const ORDER_PAYMENT_METHOD_LABELS: Labels = { cash: '现金/转账', customer_balance: '客户余额', points: '积分抵扣' }

export const ORDER_PAYMENT_REVIEW_LABELS: Labels = {
  pending: '处理中',
  finance_pending: '待财务确认',
  pending_review: '待确认',
  confirmed: '已确认',
  rejected: '已驳回',
  cancelled: '已作废',
  voided: '已作废',
}

export const ORDER_REFUND_STATUS_LABELS: Labels = {
  pending: '处理中',
  finance_pending: '待财务确认',
  confirmed: '已完成',
  rejected: '已驳回',
  cancelled: '已作废',
}

export const FINANCE_SYNC_LABELS: Labels = { not_required: '无需财务冲销', finance_reversal_required: '需先完成财务冲销' }

export const PRICE_SOURCE_LABELS: Labels = { standard: '统一价', store: '门店价', customer: '客户专享价' }

/** The label of a code in a table, else the code itself. */
export function codeLabel(table: Labels, code: unknown): string {
  const text = typeof code === 'string' ? code : code == null ? '' : String(code)
  return Object.prototype.hasOwnProperty.call(table, text) ? table[text]! : text
}
