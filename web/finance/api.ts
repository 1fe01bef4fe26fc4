// The finance families: financial records (the ledger, its figures and the receivable
// plan), receiving accounts, payable bills, invoice applications, salaries, payroll scope
// options, commission records and the order correction from finance. Every identifier goes
// into a path through pathSegment.
import { apiDownload, apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'

export type FinanceAnswer = Record<string, unknown>
type Body = Record<string, unknown>

// a key made once per dialog rides on every retry, so a lost answer never books twice
const post = (body: unknown = {}, key = '') => ({ method: 'POST', body: jsonBody(body), idempotencyKey: key })
const put = (body: unknown = {}, key = '') => ({ method: 'PUT', body: jsonBody(body), idempotencyKey: key })
const path = (base: string, id: string | number, tail = '') => `${base}/${pathSegment(id)}${tail}`

export interface ReceivablePlanAnswer {
  list?: unknown
  total?: unknown
  summary?: unknown
}

export interface FilterOptionsAnswer {
  storeName?: unknown
  employeeName?: unknown
  operatorName?: unknown
}

export interface PayrollScopeOptions {
  employees?: { value: string; label: string }[]
  departments?: { value: string; label: string }[]
}

export const financeApi = {
  // the goods suppliers a payable is paid to, and the purchase it pays for (goods stands above)
  listPayeeGoodsSuppliers: (query: ApiQuery = {}) => apiRequest<ApiPage<FinanceAnswer>>('goods-suppliers', { query }),
  listPayeeGoodsSupplierAccounts: async (id: string | number) => apiRequest<FinanceAnswer[]>(path('goods-suppliers', id, '/bank-accounts')),
  getPayableGoodsPurchase: async (id: string | number) => apiRequest<FinanceAnswer>(path('goods-purchases', id)),
  listFinancialRecords: (query: ApiQuery = {}) => apiRequest<ApiPage<FinanceAnswer>>('financial-records', { query }),
  getFinancialRecord: async (id: string | number) => apiRequest<FinanceAnswer>(path('financial-records', id)),
  getFinancialRecordStatistics: (query: ApiQuery = {}) => apiRequest<FinanceAnswer>('financial-records/statistics', { query }),
  getFinancialRecordFilterOptions: () => apiRequest<FilterOptionsAnswer>('financial-records/filter-options'),
  exportFinancialRecords: (query: ApiQuery = {}) => apiDownload('financial-records/export', { query }),
  createFinancialRecord: (body: Body) => apiRequest<FinanceAnswer>('financial-records', post(body)),
  confirmFinancialRecord: async (id: string | number, body: { audit_remark: string }) =>
    apiRequest<FinanceAnswer>(path('financial-records', id, '/confirm'), post(body)),
  rejectFinancialRecord: async (id: string | number, body: { audit_remark: string }) =>
    apiRequest<FinanceAnswer>(path('financial-records', id, '/reject'), post(body)),
  voidFinancialRecord: async (id: string | number, body: { audit_remark: string }) =>
    apiRequest<FinanceAnswer>(path('financial-records', id, '/void'), post(body)),
  confirmFinancialRefund: async (id: string | number, body: Body, key = '') =>
    apiRequest<FinanceAnswer>(path('financial-records', id, '/refund-confirm'), post(body, key)),
  getFinancialReceivablePlan: (query: ApiQuery = {}) => apiRequest<ReceivablePlanAnswer>('financial-records/receivable-plan', { query }),

  listReceivingAccounts: (query: ApiQuery = {}) =>
    apiRequest<ApiPage<FinanceAnswer>>('receiving-accounts', { query }),
  /** The active accounts by name, for the account field of a payment: open to whoever may register one. */
  listReceivingAccountOptions: (query: ApiQuery = {}) =>
    apiRequest<ApiPage<FinanceAnswer>>('receiving-accounts/options', { query }),
  getReceivingAccount: async (id: string | number) => apiRequest<FinanceAnswer>(path('receiving-accounts', id)),
  getReceivingAccountBalance: async (id: string | number) => apiRequest<FinanceAnswer>(path('receiving-accounts', id, '/balance')),
  createReceivingAccount: (body: Body, idempotencyKey = '') => apiRequest<FinanceAnswer>('receiving-accounts', post(body, idempotencyKey)),
  updateReceivingAccount: async (id: string | number, body: Body) => apiRequest<FinanceAnswer>(path('receiving-accounts', id), put(body)),
  activateReceivingAccount: async (id: string | number, reason = '') =>
    apiRequest<FinanceAnswer>(path('receiving-accounts', id, '/activate'), post({ reason })),
  suspendReceivingAccount: async (id: string | number, reason = '') =>
    apiRequest<FinanceAnswer>(path('receiving-accounts', id, '/suspend'), post({ reason })),
  archiveReceivingAccount: async (id: string | number, reason = '') =>
    apiRequest<FinanceAnswer>(path('receiving-accounts', id, '/archive'), post({ reason })),

  listPayableBills: (query: ApiQuery = {}) => apiRequest<ApiPage<FinanceAnswer>>('payable-bills', { query }),
  createPayableBill: (body: Body, key = '') => apiRequest<FinanceAnswer>('payable-bills', post(body, key)),
  createPayableBillPayment: async (id: string | number, body: Body) => apiRequest<FinanceAnswer>(path('payable-bills', id, '/payments'), post(body)),

  listInvoiceApplications: (query: ApiQuery = {}) => apiRequest<ApiPage<FinanceAnswer>>('invoice-applications', { query }),
  createInvoiceApplication: (body: Body, key = '') => apiRequest<FinanceAnswer>('invoice-applications', post(body, key)),
  approveInvoiceApplication: async (id: string | number, body: { remark?: string } = {}) =>
    apiRequest<FinanceAnswer>(path('invoice-applications', id, '/approve'), put(body)),
  issueInvoiceApplication: async (id: string | number, body: Body, key = '') =>
    apiRequest<FinanceAnswer>(path('invoice-applications', id, '/issue'), put(body, key)),
  voidInvoiceApplication: async (id: string | number, body: { reason: string }) =>
    apiRequest<FinanceAnswer>(path('invoice-applications', id, '/void'), put(body)),

  listSalaries: (query: ApiQuery = {}) => apiRequest<ApiPage<FinanceAnswer>>('salaries', { query }),
  createSalary: (body: Body, idempotencyKey = '') => apiRequest<FinanceAnswer>('salaries', post(body, idempotencyKey)),
  updateSalary: async (id: string | number, body: Body) => apiRequest<FinanceAnswer>(path('salaries', id), put(body)),
  paySalary: async (id: string | number) => apiRequest<FinanceAnswer>(path('salaries', id, '/pay'), post({})),
  deleteSalary: async (id: string | number) => apiRequest<void>(path('salaries', id), { method: 'DELETE' }),
  exportSalaries: (query: ApiQuery = {}) => apiDownload('salaries/export', { query }),

  getPayrollScopeOptions: () => apiRequest<PayrollScopeOptions>('salary-scope-options'),

  listCommissionRecords: (query: { page?: number; per_page?: number; order_id?: string } = {}) =>
    apiRequest<ApiPage<FinanceAnswer>>('commission-records', { query }),

  correctOrderFromFinance: async (id: string | number, body: Body) => apiRequest<FinanceAnswer>(path('orders', id, '/finance-correction'), put(body)),
}
