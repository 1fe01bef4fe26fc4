// Every field a cost-claim form lets the user edit reaches the body it sends:
// the fields are read from each form's own template. A temporary payee is
// used, whose fields the form shows; the supplier's own choices are named.
import { describe, expect, test } from 'vitest'
import scatteredSource from '../../costs/components/ScatteredTourCostClaimWorkspace.vue?raw'
import { departureClaimBody, newDepartureClaimForm } from '../../costs/departure/form'
import { newScatteredForm, scatteredSaveRequest } from '../../costs/scattered/rules'
import departureSource from '../../costs/views/TourCostClaimWindowView.vue?raw'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const temporary = {
  payee_type: 'temporary', payee_name: '张师傅', temporary_payee_contact_person: '张', temporary_payee_contact_phone: '13800000000',
  temporary_payee_bank_name: '工行', temporary_payee_bank_account_no: '6222', requested_amount: '120.00', expense_date: '2026-03-02',
  expected_payment_date: '2026-03-05', description: '包车费用', remark: '',
}
const stores = [{ value: 's1', label: '总店' }]

type Case = { form: string; source: string; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown>; hidden?: string[] }

describe('cost-claim forms: every editable field reaches the body', () => {
  test.each<Case>([
    {
      form: '团期报账 (departureClaimBody)',
      source: departureSource,
      draft: { ...newDepartureClaimForm(stores, '2026-03-02'), ...temporary },
      body: (d) => departureClaimBody(d as never, 'dep-1'),
      vary: { expense_category: 'vehicle', cost_source: 'existing_payable', expense_date: '2026-03-03', expected_payment_date: '2026-03-06', requested_amount: '121.00' },
    },
    {
      form: '散客报账 (scatteredSaveRequest, acknowledging a duplicate)',
      source: scatteredSource,
      draft: { ...newScatteredForm('o1', [{ value: 's1', label: '总店', primary: true }], '2026-03-02'), ...temporary, duplicate_warning_reason: '同日两次包车' },
      body: (d) => scatteredSaveRequest(d as never, null, true, ''),
      vary: { expense_category: 'vehicle', expense_date: '2026-03-03', expected_payment_date: '2026-03-06', requested_amount: '121.00' },
      // the account of a supplier payee; a temporary payee types its own bank
      hidden: ['requested_account_id'],
    },
  ])('$form', async ({ source, draft, body, vary, hidden = [] }) => {
    const fields = editableFields(source).filter((f) => !hidden.includes(f))
    expect(await fieldsMissingFromBody(fields, draft, () => body(draft), vary)).toEqual([])
  })
})
