// The permission code an action needs, derived from its label and kind. The
// list shows only permitted actions; answerers check the same code again.
import type { ListAction } from './modulePages'

const has = (label: string, words: readonly string[]) => words.some((word) => label.includes(word))

/** `<area>.<verb>`: export, view, delete, create or update by the action's kind and label. */
export function derivedActionPermission(area: string, action: Pick<ListAction, 'label' | 'kind'>): string {
  const label = String(action.label ?? '')
  const kind = action.kind ?? 'detail'
  let verb = 'update'
  // the service answers an export to its own code only
  if (has(label, ['导出'])) verb = 'export'
  else if (kind === 'detail' || has(label, ['详情', '查看', '统计'])) verb = 'view'
  else if (has(label, ['删除', '作废', '撤销'])) verb = 'delete'
  else if (has(label, ['新增', '新建', '创建', '发起', '批量下单', '导入'])) verb = 'create'
  return `${area}.${verb}`
}

/** The order list's rule: refunds and the final settlement have their own codes. */
export function orderActionPermission(action: Pick<ListAction, 'key' | 'label' | 'kind'>): string {
  if (String(action.label ?? '').includes('退款')) return 'order.refund.create'
  if (action.key === 'finalize_order_settlement') return 'finance.order_settlement.view'
  return derivedActionPermission('order', action)
}
