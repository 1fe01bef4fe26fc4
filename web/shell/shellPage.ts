// Which page the shell shows for a route: by its frame path and, for
// registry entries, its page key. The first matching rule decides.
import { modulePageViews } from '../core/router/shellRoutes'
import { moduleRouteList } from '../engine/modulePages'

export interface ShellPage {
  view: string
  props: Record<string, unknown>
  /** The content area scrolls as a whole document. */
  documentScroll: boolean
}

const registryKeys = new Set(moduleRouteList.map((entry) => entry.key))

const OWN_PAGE_KEYS = new Set([
  'messages',
  'customer-leads',
  'customer-coupons',
  'marketing-activities',
  'tour-products',
  'tour-departures',
  'tour-ground-agents',
  'tour-scattered-plans',
  'finance-receiving-accounts',
])
const GOODS_CENTER_KEYS = new Set(['goods-products', 'goods-purchases', 'goods-inventory', 'goods-stocktakes'])
const FINANCE_CENTER_KEYS = new Set([
  'finance-records',
  'finance-payment-plans',
  'finance-payables',
  'finance-reconciliation',
  'finance-invoices',
  'finance-salaries',
])
const OFFICE_AND_ENTERPRISE_KEYS = new Set([
  'office-approvals',
  'office-attendance',
  'office-reports',
  'enterprise-employees',
  'enterprise-stores',
  'enterprise-roles',
  'enterprise-departments',
  'enterprise-settings',
  'enterprise-tickets',
  'enterprise-logs',
])
const DOCUMENT_SCROLL_PATHS = new Set([
  '/frame/finance/operating-report',
  '/frame/finance/payment-configurations',
  '/frame/office/leave-quotas',
  '/frame/finance/wechat-merchant',
])
const DOCUMENT_SCROLL_KEYS = new Set([
  ...FINANCE_CENTER_KEYS,
  'finance-wechat-merchant',
  'enterprise-departments',
  'enterprise-employees',
  'enterprise-logs',
  'enterprise-roles',
  'enterprise-settings',
  'enterprise-stores',
  'enterprise-tickets',
  'office-approvals',
  'office-attendance',
  'office-reports',
])

function ownView(key: string): string {
  return modulePageViews[key]?.view ?? 'NotOpenView'
}

function pick(framePath: string, key: string): { view: string; props: Record<string, unknown> } | null {
  if (framePath.startsWith('/frame/workbench')) {
    const type =
      framePath === '/frame/workbench/finance'
        ? 'finance'
        : framePath === '/frame/workbench/admin'
          ? 'admin'
          : framePath === '/frame/workbench/store'
            ? 'store'
            : 'employee'
    return { view: 'WorkbenchView', props: { type } }
  }
  if (framePath === '/frame/customers' || key === 'premium-customers') {
    return { view: 'CustomerListView', props: key === 'premium-customers' ? { premiumOnly: true } : {} }
  }
  if (framePath === '/frame/customer-pool') return { view: 'CustomerPoolView', props: {} }
  if (OWN_PAGE_KEYS.has(key)) return { view: ownView(key), props: { pageKey: key } }
  if (key === 'finance-wechat-merchant') return { view: 'WechatMerchantOnboardingView', props: { pageKey: key } }
  if (framePath === '/frame/finance/payment-configurations') return { view: 'PaymentConfigurationView', props: {} }
  if (GOODS_CENTER_KEYS.has(key)) return { view: 'GoodsCenterView', props: { pageKey: key } }
  if (key === 'goods-orders') return { view: 'GoodsOrdersView', props: { pageKey: key } }
  if (key === 'goods-suppliers') return { view: 'GoodsSupplierManagementView', props: { pageKey: key } }
  if (framePath === '/frame/finance/operating-report') return { view: 'OrderOperatingReportView', props: {} }
  if (FINANCE_CENTER_KEYS.has(key)) return { view: 'FinanceCenterView', props: { pageKey: key } }
  if (framePath === '/frame/office/leave-quotas') return { view: 'LeaveQuotaManagementView', props: {} }
  if (OFFICE_AND_ENTERPRISE_KEYS.has(key)) return { view: ownView(key), props: { pageKey: key } }
  if (key) return { view: 'ModulePageView', props: { pageKey: key } }
  return null
}

/** The page of a shell route; null shows nothing. */
export function shellPageFor(routeName: unknown, framePath: unknown): ShellPage | null {
  const path = typeof framePath === 'string' && framePath ? framePath : '/frame/workbench'
  const key = typeof routeName === 'string' && registryKeys.has(routeName) ? routeName : ''
  const page = pick(path, key)
  if (!page) return null
  return { ...page, documentScroll: DOCUMENT_SCROLL_PATHS.has(path) || DOCUMENT_SCROLL_KEYS.has(key) }
}
