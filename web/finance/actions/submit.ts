// One submission of a business action: its checks, the voucher upload where the mode needs
// one, then the request(s). The dialog's memory outlives a failed attempt: the retry key, the
// payable payment's key (kept until a success) and an approval that already went through.
import { errorText } from '../../core/utils/errorText'
import { text, type FinanceRow } from '../rows'
import {
  invoiceCreateBody,
  invoiceCreateProblem,
  invoiceIssueBody,
  invoiceIssueProblem,
  invoiceVoidProblem,
  payableCreateBody,
  payableCreateProblem,
  payablePaymentBody,
  payablePaymentKey,
  payeeProblem,
  paymentProblem,
  receivablePaymentBody,
  refundBody,
  voucherScene,
  type ActionForm,
  type BusinessMode,
} from './business'
import { uploadVoucher, type FinanceOps } from './ops'
import type { waitForScan } from './voucher'

export interface DialogMemory {
  /** Made when the dialog opened; resent on every retry. */
  key: string
  /** The payable payment's key for this bill, made at the first submission. */
  payableKey: string
  /** The application whose approval already succeeded. */
  approvedID: string
  /** The voucher uploaded and scanned for the file chosen: a retry with that file does not upload it again. */
  voucher?: { file: File; scene: string; attachment: unknown }
}

export interface SubmitContext {
  ops: FinanceOps
  file: File | null
  memory: DialogMemory
  applicantName: string
  wait?: typeof waitForScan
}

const fail = (message: string) => {
  if (message) throw new Error(message)
}

export async function submitBusinessAction(mode: BusinessMode, row: FinanceRow | null, form: ActionForm, ctx: SubmitContext): Promise<unknown> {
  const { ops, memory } = ctx
  const upload = async (): Promise<unknown[]> => {
    const scene = voucherScene(mode, form)
    if (!scene) return []
    const kept = memory.voucher
    if (ctx.file && kept && kept.file === ctx.file && kept.scene === scene) return [kept.attachment]
    const attachment = await uploadVoucher(ops, ctx.file, scene, ctx.wait)
    if (ctx.file) memory.voucher = { file: ctx.file, scene, attachment }
    return [attachment]
  }
  switch (mode) {
    case 'receivable-payment': {
      fail(paymentProblem(mode, row, form))
      const orderID = text(row?.businessID)
      fail(orderID ? '' : '该回款节点缺少订单标识，请刷新后重试')
      return ops.createOrderPayment(orderID, receivablePaymentBody(form, memory.key))
    }
    case 'payable-create':
      fail(payableCreateProblem(form))
      return ops.createPayableBill(payableCreateBody(form, memory.key), memory.key)
    case 'payable-payment': {
      fail(paymentProblem(mode, row, form))
      fail(payeeProblem(row!, form))
      const vouchers = await upload()
      if (!memory.payableKey) memory.payableKey = payablePaymentKey(row!.id)
      const answer = await ops.createPayableBillPayment(row!.id, payablePaymentBody(row!, form, vouchers, memory.payableKey))
      memory.payableKey = ''
      return answer
    }
    case 'refund-confirm': {
      fail(paymentProblem(mode, row, form))
      fail(text(row?.id) ? '' : '缺少退款财务记录')
      const vouchers = await upload()
      return ops.confirmFinancialRefund(row!.id, refundBody(form, vouchers), memory.key)
    }
    case 'invoice-create':
      fail(invoiceCreateProblem(form))
      return ops.createInvoiceApplication(invoiceCreateBody(form, ctx.applicantName), memory.key)
    case 'invoice-issue': {
      fail(invoiceIssueProblem(row, form))
      const id = row!.id
      // a retry after the approval went through goes straight to issuing
      if (row!.status === 'pending' && memory.approvedID !== id) {
        await ops.approveInvoiceApplication(id, { remark: '桌面端确认开具' })
        memory.approvedID = id
      }
      try {
        return await ops.issueInvoiceApplication(id, invoiceIssueBody(form), memory.key)
      } catch (caught) {
        // the approval stays made: said so, so the retry is read as issuing only
        if (memory.approvedID !== id) throw caught
        throw new Error(`发票申请已审批，开具失败：${errorText(caught, '请重试')}`)
      }
    }
    case 'invoice-void':
      fail(invoiceVoidProblem(row, form))
      return ops.voidInvoiceApplication(row!.id, { reason: form.reason.trim() })
  }
}
