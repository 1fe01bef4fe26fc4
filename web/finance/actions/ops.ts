// What the business-action dialog calls: in a finance window every call is a finance action
// answered by the main window; in the page the same calls go to the API client directly.
import type { ApiQuery } from '../../core/api/types'
import { filesApi } from '../../core/api/files'
import { departuresApi } from '../../departures/api'
import { ordersApi } from '../../orders/api'
import { financeApi } from '../api'
import { groundAgentBankAccounts } from './lookups'
import { requestFinanceAction } from './topic'
import { attachmentOf, voucherForBridge, waitForScan, type VoucherAttachment } from './voucher'

type Doc = Record<string, unknown>

export interface FinanceOps {
  listReceivingAccounts(query: ApiQuery): Promise<unknown>
  listTourDepartures(query: ApiQuery): Promise<unknown>
  listGroundAgents(query: ApiQuery): Promise<unknown>
  listGroundAgentBankAccounts(agentID: string): Promise<unknown>
  listGoodsSuppliers(query: ApiQuery): Promise<unknown>
  listGoodsSupplierBankAccounts(supplierID: string): Promise<unknown>
  getGoodsPurchase(purchaseID: string): Promise<unknown>
  uploadControlledFile(file: File, scene: string): Promise<unknown>
  getControlledFileScanStatus(fileID: string): Promise<unknown>
  createOrderPayment(orderID: string, payment: Doc): Promise<unknown>
  createPayableBill(payable: Doc, key: string): Promise<unknown>
  createPayableBillPayment(billID: string, payment: Doc): Promise<unknown>
  confirmFinancialRefund(recordID: string, confirmation: Doc, key: string): Promise<unknown>
  createInvoiceApplication(invoice: Doc, key: string): Promise<unknown>
  approveInvoiceApplication(applicationID: string, approval: Doc): Promise<unknown>
  issueInvoiceApplication(applicationID: string, issue: Doc, key: string): Promise<unknown>
  voidInvoiceApplication(applicationID: string, voidRequest: { reason: string }): Promise<unknown>
  getFinancialRecord(recordID: string): Promise<unknown>
  getOrder(orderID: string): Promise<unknown>
  correctOrder(orderID: string, update: Doc): Promise<unknown>
}

export const directOps: FinanceOps = {
  listReceivingAccounts: (query) => financeApi.listReceivingAccountOptions(query),
  listTourDepartures: (query) => departuresApi.listDepartures(query),
  listGroundAgents: (query) => departuresApi.listGroundAgents(query),
  listGroundAgentBankAccounts: (id) => groundAgentBankAccounts(id),
  listGoodsSuppliers: (query) => financeApi.listPayeeGoodsSuppliers(query),
  listGoodsSupplierBankAccounts: (id) => financeApi.listPayeeGoodsSupplierAccounts(id),
  getGoodsPurchase: (id) => financeApi.getPayableGoodsPurchase(id),
  uploadControlledFile: (file, scene) => filesApi.uploadControlledFile(file, scene),
  getControlledFileScanStatus: (id) => filesApi.getControlledFileScanStatus(id),
  createOrderPayment: (id, payment) => ordersApi.createOrderPayment(id, payment),
  createPayableBill: (payable, key) => financeApi.createPayableBill(payable, key),
  createPayableBillPayment: (id, payment) => financeApi.createPayableBillPayment(id, payment),
  confirmFinancialRefund: (id, confirmation, key) => financeApi.confirmFinancialRefund(id, confirmation, key),
  createInvoiceApplication: (invoice, key) => financeApi.createInvoiceApplication(invoice, key),
  approveInvoiceApplication: (id, approval) => financeApi.approveInvoiceApplication(id, approval),
  issueInvoiceApplication: (id, issue, key) => financeApi.issueInvoiceApplication(id, issue, key),
  voidInvoiceApplication: (id, voidRequest) => financeApi.voidInvoiceApplication(id, voidRequest),
  getFinancialRecord: (id) => financeApi.getFinancialRecord(id),
  getOrder: (id) => ordersApi.getOrder(id),
  correctOrder: (id, update) => financeApi.correctOrderFromFinance(id, update),
}

export const mainWindowOps: FinanceOps = {
  listReceivingAccounts: (query) => requestFinanceAction('list-receiving-accounts', { query }),
  listTourDepartures: (query) => requestFinanceAction('list-tour-departures', { query }),
  listGroundAgents: (query) => requestFinanceAction('list-ground-agents', { query }),
  listGroundAgentBankAccounts: (agentID) => requestFinanceAction('list-ground-agent-bank-accounts', { agentID }),
  listGoodsSuppliers: (query) => requestFinanceAction('list-goods-suppliers', { query }),
  listGoodsSupplierBankAccounts: (supplierID) => requestFinanceAction('list-goods-supplier-bank-accounts', { supplierID }),
  getGoodsPurchase: (purchaseID) => requestFinanceAction('get-goods-purchase', { purchaseID }),
  uploadControlledFile: async (file, scene) => requestFinanceAction('upload-controlled-file', { file: await voucherForBridge(file), scene }),
  getControlledFileScanStatus: (fileID) => requestFinanceAction('get-controlled-file-scan-status', { fileID }),
  createOrderPayment: (orderID, payment) => requestFinanceAction('create-order-payment', { orderID, payment }),
  createPayableBill: (payable, idempotencyKey) => requestFinanceAction('create-payable-bill', { payable, idempotencyKey }),
  createPayableBillPayment: (billID, payment) => requestFinanceAction('create-payable-bill-payment', { billID, payment }),
  confirmFinancialRefund: (recordID, confirmation, idempotencyKey) => requestFinanceAction('confirm-financial-refund', { recordID, confirmation, idempotencyKey }),
  createInvoiceApplication: (invoice, idempotencyKey) => requestFinanceAction('create-invoice-application', { invoice, idempotencyKey }),
  approveInvoiceApplication: (applicationID, approval) => requestFinanceAction('approve-invoice-application', { applicationID, approval }),
  issueInvoiceApplication: (applicationID, issue, idempotencyKey) => requestFinanceAction('issue-invoice-application', { applicationID, issue, idempotencyKey }),
  voidInvoiceApplication: (applicationID, voidRequest) => requestFinanceAction('void-invoice-application', { applicationID, voidRequest }),
  getFinancialRecord: (recordID) => requestFinanceAction('get-financial-record', { recordID }),
  getOrder: (orderID) => requestFinanceAction('get-reconciliation-order', { orderID }),
  correctOrder: (orderID, update) => requestFinanceAction('update-reconciliation-order', { orderID, update }),
}

/** Uploads a voucher, waits for its scan and gives its attachment. */
export async function uploadVoucher(ops: FinanceOps, file: File | null, scene: string, wait = waitForScan): Promise<VoucherAttachment> {
  if (!file) throw new Error('请上传付款凭证')
  const attachment = attachmentOf(await ops.uploadControlledFile(file, scene), file)
  await wait(() => ops.getControlledFileScanStatus(attachment.file_id))
  return attachment
}

/** The rows of a list answer: a page's `data`, `items` or `list`, or a bare array. */
export function listRows(answer: unknown): Doc[] {
  const source = Array.isArray(answer)
    ? answer
    : answer && typeof answer === 'object'
      ? ((answer as Doc).data ?? (answer as Doc).items ?? (answer as Doc).list)
      : []
  return Array.isArray(source) ? source.filter((r): r is Doc => !!r && typeof r === 'object' && !Array.isArray(r)) : []
}
