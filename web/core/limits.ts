// The product's time limits, in one table, so the end-to-end build can run a
// time-out, a poll or a watch shorter than a test would care to wait; every
// other build keeps these values.
import { handedE2eSettings } from './config'

export const PRODUCT_LIMITS = Object.freeze({
  /** An action or detail window waits this long for the main window's answer. */
  actionWindowMs: 30_000,
  /** The host's window creation is given up after this. */
  windowCreateMs: 5_000,
  /** A dialog window that never said it opened counts as not opened after this. */
  dialogOpenMs: 5_000,
  /** How long a window that opened after its give-up is watched for, to be closed. */
  lateWindowWatchMs: 60_000,
  /** A finance window's operation through the finance page. */
  financeActionMs: 45_000,
  /** An order submission from its window. */
  orderCreateMs: 60_000,
  /** A goods window's action through main (its risk question and file upload have longer ones). */
  goodsActionMs: 30_000,
  /** The scattered cost-claim window's operation through the scattered-plan page. */
  scatteredCostClaimMs: 45_000,
  /** The tour-product window's save through the tour product page. */
  tourProductSubmitMs: 10_000,
  /** The employee import window's preview or import through the employees page. */
  employeeImportMs: 30_000,
  /** A customer window's balance adjustment through main. */
  balanceAdjustMs: 30_000,
  /** The goods supplier form window's save through the goods supplier page. */
  goodsSupplierFormMs: 30_000,
  /** The ground-agent (supplier) form window's save through the supplier page. */
  groundAgentFormMs: 30_000,
  /** A departure cost-claim window's request through the departure page. */
  departureCostClaimMs: 45_000,
  /** A departure window's new departure through the tour product page. */
  departureCreateMs: 60_000,
  /** A refund submission from its window. */
  orderRefundMs: 8_000,
  /** A window's customer look-up through the main window. */
  customerLookupMs: 15_000,
  /** A window's catalogue look-up (departures, products, …) through the main window. */
  catalogLookupMs: 15_000,
  /** The leave-quota window's user look-up. */
  quotaUsersLookupMs: 15_000,
  /** The payment integration window's callback address look-up. */
  paymentCallbackLookupMs: 15_000,
  /** A departure window's list through the product page. */
  departureListMs: 15_000,
  /** A window's request for the signed-in user's profile. */
  sessionProfileMs: 15_000,
  /** The intent-customer form's save through the lead page. */
  intentCustomerFormMs: 10_000,
  /** The notification bell's unread count refresh. */
  unreadRefreshMs: 60_000,
  /** The attendance page's check for a new day. */
  attendanceDateCheckMs: 30_000,
  /** An online payment's status poll. */
  paymentPollMs: 3_000,
  /** How long an uploaded voucher's scan is waited for. */
  voucherScanWaitMs: 30_000,
} as const)

export type LimitName = keyof typeof PRODUCT_LIMITS
export type Limits = { readonly [name in LimitName]: number }

// the bridge's own ceiling; a limit is never longer
const LONGEST_MS = 310_000

/** The product limits with the handed `limits` that are known names and whole milliseconds in range. */
export function resolveLimits(handed?: unknown): Limits {
  const given = handed && typeof handed === 'object' ? (handed as { limits?: unknown }).limits : undefined
  const limits: Record<string, number> = { ...PRODUCT_LIMITS }
  if (given && typeof given === 'object') {
    for (const [name, value] of Object.entries(given)) {
      if (Object.hasOwn(PRODUCT_LIMITS, name) && typeof value === 'number' && Number.isInteger(value) && value > 0 && value <= LONGEST_MS) limits[name] = value
    }
  }
  return Object.freeze(limits as Limits)
}

// A compile-time choice: the product build has no code that reads handed limits.
export const limits: Limits = import.meta.env.VITE_E2E_HOOKS === '1' ? resolveLimits(handedE2eSettings) : PRODUCT_LIMITS
