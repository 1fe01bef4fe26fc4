// The recovery panel's labels and what a step offers: only a step dead for good is replayed, and only with the right.
const TYPE_LABELS: Readonly<Record<string, string>> = {
  'goods_order_stock.reserve': '库存预留',
  'goods_order_fulfill.consume': '交付出库',
  'goods_order_cancel.settle': '取消结算',
  'goods_order_payment.settle': '收款结算',
  'goods_order_payment.finance_create': '登记财务收款',
  'goods_order_refund.finance_create': '登记财务退款',
  'goods_order_refund.settle': '退款与退货结算',
}
const STATUS_LABELS: Readonly<Record<string, string>> = {
  pending: '等待处理', processing: '处理中', processed: '已完成', completed: '已完成', failed: '自动重试中', dead: '需人工恢复',
}
const own = (table: Readonly<Record<string, string>>, key: unknown) => (typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined)
export const eventTypeLabel = (type: unknown) => own(TYPE_LABELS, type) ?? '交易后续处理'
export const eventStatusLabel = (status: unknown) => own(STATUS_LABELS, status) ?? '处理中'

export type EventOffer = 'replay' | 'ask-admin' | 'none'
export const eventOffer = (status: unknown, canReplay: boolean): EventOffer => (status !== 'dead' ? 'none' : canReplay ? 'replay' : 'ask-admin')

export const recoverySummary = (financeIds: unknown, events: unknown) =>
  `已关联财务记录 ${Array.isArray(financeIds) ? financeIds.length : 0} 笔；后台处理步骤 ${Array.isArray(events) ? events.length : 0} 项。`

export const REPLAY_QUESTION_WINDOW = { title: '恢复原交易', message: '继续重试原交易的失败步骤，系统按原幂等键处理。确认已核对异常原因后继续。', confirmText: '确认恢复' }
export const REPLAY_QUESTION_PAGE = { title: '恢复原交易', message: '继续重试原交易的失败步骤，系统按原幂等键处理。', danger: true }
