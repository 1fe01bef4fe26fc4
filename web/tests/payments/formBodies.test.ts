// Every field the payment connection form lets the user edit reaches the body
// its save sends: the fields are read from the form's own template.
import { describe, expect, test } from 'vitest'
import integrationSource from '../../payments/components/PaymentIntegrationForm.vue?raw'
import { applicationBody } from '../../payments/configuration/usePaymentConfiguration'
import { blankIntegration, submittedValues } from '../../payments/integration/form'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

describe('payment forms: every editable field reaches the body', () => {
  test('支付通道 of a direct merchant (applicationBody of the handed-on values)', async () => {
    const values: Record<string, unknown> = {
      ...blankIntegration(), merchant_id: 'm1', app_id: 'wx1', merchant_certificate_serial: 'SN1', terminal_no: 'T1',
    }
    const fields = editableFields(integrationSource, 'values')
    expect(await fieldsMissingFromBody(fields, values, () => applicationBody(submittedValues(values as never, 'key-1', false) as never))).toEqual([])
  })
})
