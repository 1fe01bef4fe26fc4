// The departure window's claim form: its reset, filling from a claim, the checks before a
// submission in their order and the claim body sent.
import { businessDate } from '../../core/utils/dates'
import { blankClaimForm, cents, claimFormFields, needsContact, type ClaimFormBase, type NamedOption } from '../rules'

type Doc = Record<string, unknown>

export type DepartureClaimForm = ClaimFormBase

/** A fresh form: the first store, 团费成本, a new cost for a supplier, today's business date. */
export function newDepartureClaimForm(stores: readonly NamedOption[], today = businessDate()): DepartureClaimForm {
  return blankClaimForm(stores[0], today)
}

export const departureClaimFormFrom = (claim: Doc): DepartureClaimForm => claimFormFields(claim)

/** The first problem of the form in the window's order, '' when it may be submitted. */
export function departureClaimProblem(form: DepartureClaimForm): string {
  if (!form.store_id) return '请选择所属门店'
  if (form.cost_source === 'existing_payable' && !form.payable_bill_id) return '请选择关联应付单'
  if (form.payee_type === 'supplier' && !form.supplier_id) return '请选择供应商'
  if (form.payee_type === 'temporary') {
    if (form.payee_name.trim().length < 2) return '请填写临时收款方名称'
    if (needsContact(form.expense_category) && (!form.temporary_payee_contact_person.trim() || !form.temporary_payee_contact_phone.trim())) {
      return '请填写临时收款方联系人和联系电话'
    }
  }
  if (!(cents(form.requested_amount) > 0)) return '申请金额必须大于 0'
  if (!form.expense_date) return '请选择费用发生日期'
  if (form.description.trim().length < 2) return '费用说明至少填写 2 个字'
  if (form.business_attachments.length === 0) return '请上传业务凭证'
  return ''
}

/** The claim body of a create or draft update. */
export function departureClaimBody(form: DepartureClaimForm, departureID: string): Doc {
  const supplier = form.payee_type === 'supplier'
  const temporary = !supplier
  return {
    store_id: form.store_id,
    store_name_snapshot: form.store_name_snapshot,
    departure_id: departureID,
    expense_category: form.expense_category,
    cost_source: form.cost_source,
    payable_bill_id: form.cost_source === 'existing_payable' ? form.payable_bill_id : '',
    supplier_id: supplier ? form.supplier_id : '',
    payee_type: form.payee_type,
    payee_name: form.payee_name.trim(),
    temporary_payee_contact_person: temporary ? form.temporary_payee_contact_person.trim() : '',
    temporary_payee_contact_phone: temporary ? form.temporary_payee_contact_phone.trim() : '',
    temporary_payee_bank_name: temporary ? form.temporary_payee_bank_name.trim() : '',
    temporary_payee_bank_account_no: temporary ? form.temporary_payee_bank_account_no.trim() : '',
    requested_amount: cents(form.requested_amount) / 100,
    expense_date: form.expense_date,
    expected_payment_date: form.expected_payment_date,
    description: form.description.trim(),
    remark: form.remark.trim(),
    business_attachments: form.business_attachments.map((v) => ({ ...v })),
  }
}
