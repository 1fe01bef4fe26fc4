// Every field a finance form lets the user edit reaches the body its save
// sends: the fields are read from each form's own template or definition.
import { describe, expect, test } from 'vitest'
import { formFromRow, isPaymentMode, voucherScene, type ActionForm, type BusinessMode } from '../../finance/actions/business'
import type { FinanceOps } from '../../finance/actions/ops'
import { submitBusinessAction } from '../../finance/actions/submit'
import actionSource from '../../finance/components/FinanceBusinessActionDialog.vue?raw'
import { accountFields, createBody, emptyAccountForm, updateBody } from '../../finance/accounts'
import type { FinanceRow } from '../../finance/rows'
import { emptyRecordForm, recordCreateBody } from '../../finance/center/createRecord'
import recordCreateSource from '../../finance/components/FinanceRecordCreateDialog.vue?raw'
import correctionSource from '../../finance/components/FinanceOrderCorrectionDialog.vue?raw'
import { correctionBody, correctionForm } from '../../finance/correction'
import payrollSource from '../../finance/components/PayrollManagementPanel.vue?raw'
import { emptySalaryForm, salaryFormModel, saveRequest } from '../../finance/payroll'
import accountPageSource from '../../finance/views/ReceivingAccountManagementView.vue?raw'
import { editableActionFields, editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const account = () => ({ ...emptyAccountForm('2026-03-02'), account_alias: '基本户', bank_name: '工行', account_holder: '青禾', account_no: '6222', opening_balance: 100, remark: '主户' })
const order = {
  customer_name: '王敏', contact_person: '王敏', contact_phone: '13800000000', product_name: '云南六日游', destination: '云南', order_date: '2026-03-01',
  departure_date: '2026-03-10', return_date: '2026-03-15', total_amount: 5000, cost_amount: 3000, deposit_amount: 1000, deposit_ticket_no: 'D1', group_fee_ticket_no: 'G1', remark: '',
}
const loaded = correctionForm(order)
const people = { employees: [{ label: '张伟', value: 'e1' }, { label: '李娜', value: 'e2' }], departments: [{ label: '销售部', value: 'd1' }, { label: '计调部', value: 'd2' }] }
const salary = () => ({ ...emptySalaryForm(new Date(2026, 2, 2)), employee_id: 'e1', department_id: 'd1', base_salary: 5000, performance_salary: 800, amount_mode: 'manual' as const, actual_amount: 5500, remark: '三月' })
const salaryBody = (d: Record<string, unknown>) => {
  const made = saveRequest(d as never, people)
  if (made.kind === 'problem') throw new Error(made.message)
  return made.body
}

type Case = { form: string; fields: () => string[]; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown> }

describe('finance forms: every editable field reaches the body', () => {
  test.each<Case>([
    {
      form: '新增收款账户, page dialog (createBody)',
      fields: () => editableFields(accountPageSource, 'dialog.form'),
      draft: account(),
      body: (d) => createBody(d as never),
      vary: { opening_balance_date: '2026-03-03' },
    },
    {
      form: '新增收款账户, window (createBody)',
      fields: () => editableActionFields(accountFields(account(), true)),
      draft: account(),
      body: (d) => createBody(d as never),
      vary: { opening_balance_date: '2026-03-03' },
    },
    {
      form: '编辑收款账户, window (updateBody)',
      fields: () => editableActionFields(accountFields(account(), false)),
      draft: account(),
      body: (d) => updateBody(d as never),
    },
    {
      form: '新增收支明细 (recordCreateBody)',
      fields: () => editableFields(recordCreateSource),
      draft: { ...emptyRecordForm('2026-03-02'), category: '订单收款', amount: 88, productName: '云南', departureName: '3月团', ticketNo: 'P1', summary: '现金' },
      body: (d) => recordCreateBody(d as never, { id: 's1', name: '总店' }, 'key-1'),
      vary: { type: 'expense', recordDate: '2026-03-03' },
    },
    {
      form: '订单修正 (correctionBody, one change made)',
      fields: () => editableFields(correctionSource),
      draft: { ...loaded, remark: '改期', reason: '客户要求' },
      body: (d) => correctionBody(d as never, loaded),
      vary: { order_date: '2026-03-02', departure_date: '2026-03-11', return_date: '2026-03-16' },
    },
    {
      form: '新增薪资, page dialog (saveRequest)',
      fields: () => editableFields(payrollSource, 'dialog.form'),
      draft: salary(),
      body: salaryBody,
      vary: { employee_id: 'e2', department_id: 'd2', salary_month: '2026-04', amount_mode: 'calculated' },
    },
    {
      form: '新增薪资, window (saveRequest)',
      fields: () => editableActionFields(salaryFormModel(salary(), people).fields, salary()),
      draft: salary(),
      body: salaryBody,
      vary: { employee_id: 'e2', department_id: 'd2', salary_month: '2026-04', amount_mode: 'calculated' },
    },
  ])('$form', async ({ fields, draft, body, vary }) => {
    expect(await fieldsMissingFromBody(fields(), draft, () => body(draft), vary)).toEqual([])
  })
})

describe('finance business actions: every field shown for a mode and method reaches its request', () => {
  const writes = ['createOrderPayment', 'createPayableBill', 'createPayableBillPayment', 'confirmFinancialRefund', 'createInvoiceApplication', 'issueInvoiceApplication', 'voidInvoiceApplication']
  // the request the action sends, as its operation and arguments
  async function sent(mode: BusinessMode, row: FinanceRow, draft: ActionForm): Promise<unknown> {
    const calls: [string, unknown[]][] = []
    const ops = new Proxy({} as FinanceOps, {
      get: (_t, name: string) => async (...args: unknown[]) => {
        calls.push([name, args])
        if (name === 'uploadControlledFile') return { file_id: 'f1', file_name: 'v.pdf', content_type: 'application/pdf', size: 16 }
        return { scan_status: 'clean' }
      },
    })
    const memory = { key: 'k-1', payableKey: 'pk-1', approvedID: '' }
    const file = new File([new TextEncoder().encode('%PDF-1.7 voucher')], 'v.pdf', { type: 'application/pdf' })
    try {
      await submitBusinessAction(mode, row, draft, { ops, file, memory, applicantName: '张会计', wait: async () => undefined })
    } catch (error) {
      return error instanceof Error ? error.message : String(error)
    }
    return calls.filter(([name]) => writes.includes(name))
  }
  const row: FinanceRow = {
    id: 'r1', recordKind: 'payable-bill', businessID: 'o1', date: '2026-03-01', title: '应付', subtitle: '', amount: 800, status: 'approved', tone: 'warn',
    customerName: '王敏', ticketNo: 'T1', orderNo: 'O1', departureID: 'd1', counterpartyName: '地接社',
  }
  const filled = (mode: BusinessMode, paymentMethod: string): ActionForm => ({
    ...formFromRow(row, '2026-03-05'), paymentMethod, paymentAccountID: 'a1', payeeAgentID: 's1', payeeAccountID: 'b1', remark: '核对', reason: '开错', invoiceNo: 'F1',
    ...(mode === 'payable-create' ? { sourceType: 'ground_arrangement' } : {}),
  })
  const vary = { paymentDate: '2026-03-06', dueDate: '2026-03-06', issueDate: '2026-03-06', sourceType: 'manual', costCategory: 'guide', invoiceType: 'vat', departureID: 'd2', paymentAccountID: 'a2', payeeAccountID: 'b2' }
  const cases: [BusinessMode, string][] = [
    ...['cash', 'bank_transfer', 'wechat', 'alipay'].flatMap((m): [BusinessMode, string][] => [['receivable-payment', m], ['payable-payment', m], ['refund-confirm', m]]),
    ['refund-confirm', 'original_route'],
    ['payable-create', 'bank_transfer'],
    ['invoice-create', 'bank_transfer'],
    ['invoice-issue', 'bank_transfer'],
    ['invoice-void', 'bank_transfer'],
  ]
  test.each(cases)('%s by %s', async (mode, method) => {
    const draft = filled(mode, method)
    const scope = { mode, row, form: draft, isPayment: isPaymentMode(mode), original: method === 'original_route', bank: method === 'bank_transfer', needsVoucher: voucherScene(mode, draft) !== null }
    const fields = editableFields(actionSource, 'form', scope)
    expect(await fieldsMissingFromBody(fields, draft as never, () => sent(mode, row, draft), vary)).toEqual([])
  })
})
