// The goods window's named actions: what each needs from the signed-in user (re-checked in
// `main`, whatever the window's flags said), the time limit a window gives it, and the
// goods pages the window tells to reload after it succeeded.
import { limits } from '../core/limits'
import { isAdmin, type PermissionSubject } from '../core/permissions'
import { permits } from '../shell/useAccess'

export type GoodsReloadScope = 'categories' | 'goods' | 'purchases' | 'inventory' | 'stocktakes' | 'orders'
export const GOODS_RELOAD_SCOPES: readonly GoodsReloadScope[] = ['categories', 'goods', 'purchases', 'inventory', 'stocktakes', 'orders']

/** Alternatives of code groups: a user passes when it holds every code of one group. */
type Need = readonly (readonly string[])[]
const any = (...codes: string[]): Need => codes.map((code) => [code])
const all = (...codes: string[]): Need => [codes]

const GOODS_READ = any('goods.view', 'goods.purchase.view', 'goods.inventory.view', 'goods_order.view', 'goods_order.create')
const PURCHASE_READ = any('goods.purchase.view', 'finance.payable.view')
const INVENTORY_READ = any('goods.inventory.view', 'goods.inventory.adjust')
const ORDER_READ = any('goods_order.view', 'goods_order.create')
const ORDER_PICK = (code: string) => any(code, 'goods_order.create', 'goods_order.update')
const ADJUST = all('goods.inventory.adjust')

interface ActionRule {
  need: Need
  /** Confirming stocktakes and transfers also needs root or a managing role. */
  managing?: true
  reload?: readonly GoodsReloadScope[]
}

export const GOODS_ACTIONS = {
  // judged by the action the question asks about (`about` in its payload)
  'confirm-risk': { need: [] },
  'list-price-rules': { need: all('goods.price.manage') },
  'save-price-rule': { need: all('goods.price.manage') },
  'batch-preview': { need: all('goods.batch.update') },
  'batch-apply': { need: all('goods.batch.update'), reload: ['goods'] },
  'list-goods': { need: GOODS_READ },
  'list-categories': { need: GOODS_READ },
  'get-goods': { need: GOODS_READ },
  'get-purchase': { need: PURCHASE_READ },
  'get-purchase-return': { need: PURCHASE_READ },
  'get-stock-transfer': { need: INVENTORY_READ },
  'get-stocktake': { need: INVENTORY_READ },
  'quote-order': { need: any('goods_order.create', 'goods_order.update') },
  'list-customers': { need: ORDER_PICK('customer.view') },
  'list-employees': { need: any('employee.view', 'goods.view', 'goods.purchase.view', 'goods.inventory.view', 'goods_order.create', 'goods_order.update') },
  'list-receiving-accounts': { need: ORDER_PICK('goods_order.payment') },
  'get-receipt': { need: ORDER_READ },
  'reconcile-orders': { need: any('goods_order.view', 'goods_order.analytics') },
  'replay-order': { need: all('goods_order.outbox.replay') },
  'get-order': { need: ORDER_READ },
  'list-skus': { need: GOODS_READ },
  'list-inventory': { need: INVENTORY_READ },
  'list-movements': { need: INVENTORY_READ },
  'list-goods-inventory': { need: GOODS_READ },
  'list-goods-movements': { need: GOODS_READ },
  'list-goods-purchases': { need: GOODS_READ },
  'list-goods-sales-fulfillment': { need: any('goods_order.view') },
  'list-purchase-returns': { need: PURCHASE_READ },
  'list-stocktake-movements': { need: INVENTORY_READ },
  'list-stock-transfers': { need: INVENTORY_READ },
  'list-purchase-attachments': { need: PURCHASE_READ },
  'append-purchase-attachments': { need: all('goods.purchase.create') },
  'detach-purchase-attachment': { need: all('goods.purchase.create') },
  'list-stocktake-attachments': { need: INVENTORY_READ },
  'append-stocktake-attachments': { need: ADJUST },
  'detach-stocktake-attachment': { need: ADJUST },
  'upload-file': { need: any('goods.purchase.create', 'goods.inventory.adjust', 'goods.create', 'goods.update') },
  'create-category': { need: all('goods.create') },
  'delete-category': { need: all('goods.delete'), reload: ['categories'] },
  'create-goods': { need: all('goods.create') },
  'update-goods': { need: all('goods.update'), reload: ['goods'] },
  'update-goods-status': { need: all('goods.update'), reload: ['goods'] },
  'create-purchase': { need: all('goods.purchase.create') },
  'stock-in-purchase': { need: all('goods.purchase.create', 'goods.purchase.confirm', 'goods.create'), reload: ['goods', 'purchases', 'inventory'] },
  'update-purchase': { need: all('goods.purchase.create'), reload: ['purchases'] },
  'create-purchase-return': { need: all('goods.purchase.create'), reload: ['purchases'] },
  'confirm-purchase-return': { need: all('goods.purchase.confirm'), reload: ['purchases', 'inventory'] },
  'void-purchase-return': { need: all('goods.purchase.create'), reload: ['purchases', 'inventory'] },
  'create-stocktake': { need: ADJUST, reload: ['stocktakes'] },
  'confirm-stocktake': { need: ADJUST, managing: true, reload: ['stocktakes', 'inventory'] },
  'void-stocktake': { need: ADJUST, reload: ['stocktakes', 'inventory'] },
  'freeze-inventory': { need: ADJUST, reload: ['inventory'] },
  'unfreeze-inventory': { need: ADJUST, reload: ['inventory'] },
  'create-stock-transfer': { need: ADJUST, reload: ['inventory'] },
  'confirm-stock-transfer': { need: ADJUST, managing: true, reload: ['inventory'] },
  'void-stock-transfer': { need: ADJUST, reload: ['inventory'] },
  'create-order': { need: all('goods_order.create'), reload: ['orders'] },
  'update-order': { need: all('goods_order.update'), reload: ['orders'] },
  'add-order-payment': { need: all('goods_order.payment'), reload: ['orders'] },
  'fulfill-order': { need: all('goods_order.fulfill'), reload: ['orders'] },
  'refund-order': { need: all('goods_order.refund'), reload: ['orders'] },
} as const satisfies Record<string, ActionRule>

export type GoodsAction = keyof typeof GOODS_ACTIONS
export const GOODS_ACTION_NAMES = Object.keys(GOODS_ACTIONS) as GoodsAction[]

export function isGoodsAction(value: unknown): value is GoodsAction {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(GOODS_ACTIONS, value)
}

const MANAGING_ROLES = new Set(['admin', 'tenant_admin', 'manager'])

/** Root, or a role code of the managing roles (compared trimmed, in lower case). */
export function isManagingRole(user: PermissionSubject | null | undefined): boolean {
  if (!user) return false
  if (user.is_root === true) return true
  return MANAGING_ROLES.has(String(user.role_code ?? '').trim().toLowerCase())
}

/** The action a `confirm-risk` question asks about, when it names one (never another question). */
export function riskSubject(payload: unknown): GoodsAction | null {
  const about = payload && typeof payload === 'object' ? (payload as { about?: unknown }).about : undefined
  return isGoodsAction(about) && about !== 'confirm-risk' ? about : null
}

/**
 * Whether the user may run the action now (the shell's fallback codes as for every check); a
 * question is asked for whoever may run the action it asks about, named in `payload.about`.
 */
export function mayRunGoodsAction(action: GoodsAction, user: PermissionSubject | null | undefined, fallback?: readonly string[], payload?: unknown): boolean {
  if (!user) return false
  if (action === 'confirm-risk') {
    const about = riskSubject(payload)
    return about !== null && mayRunGoodsAction(about, user, fallback)
  }
  const rule: ActionRule = GOODS_ACTIONS[action]
  if (rule.managing && !isManagingRole(user)) return false
  return isAdmin(user) || rule.need.some((group) => permits(user, group, fallback))
}

/** The pages to reload after the action succeeded (none for reads). */
export function goodsReloadScopes(action: GoodsAction): readonly GoodsReloadScope[] {
  const rule: ActionRule = GOODS_ACTIONS[action]
  return rule.reload ?? []
}

export const GOODS_RISK_LIMIT_MS = 310_000
export const GOODS_UPLOAD_LIMIT_MS = 120_000

/** The limit a window gives an action. */
export function goodsActionLimit(action: string): number {
  if (action === 'confirm-risk') return GOODS_RISK_LIMIT_MS
  if (action === 'upload-file') return GOODS_UPLOAD_LIMIT_MS
  return limits.goodsActionMs
}
