// Every field the departure form and its roster let the user edit reaches the
// body its save sends: the fields are read from the form's own template.
import { describe, expect, test } from 'vitest'
import recordDialogSource from '../../departures/components/TourDepartureRecordDialog.vue?raw'
import { departurePayload, newDepartureRecord, rosterWriteBody } from '../../departures/mappers'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const employees = [{ id: 'e1', name: '张导' }, { id: 'e2', name: '李导' }]

type Case = { form: string; model: string; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown> }

describe('departure forms: every editable field reaches the body', () => {
  test.each<Case>([
    {
      form: '团期 (departurePayload)',
      model: 'working',
      draft: {
        ...newDepartureRecord('d1', '2026-03-01'), productId: 'p1', departureDate: '2026-03-10', returnDate: '2026-03-15', departureCity: '北京',
        tourCode: 'T1', adultPrice: 3000, maxCapacity: 30, leaderId: 'e1', status: 'recruiting', internalRemark: '备注',
      },
      body: (d) => departurePayload(d as never, employees),
      vary: { leaderId: 'e2', status: 'cancelled', returnDate: '2026-03-16' },
    },
    {
      form: '团期游客 (rosterWriteBody)',
      model: 'tourist',
      draft: { id: 't1', name: '王芳', gender: '女', idCard: '110101199001011234', age: 36, phone: '13900000000', touristType: '成人', orderNo: 'O1', customerName: '王芳', handlerName: '张伟', remark: '' },
      body: (d) => rosterWriteBody(d as never),
      vary: { gender: '男' },
    },
  ])('$form', async ({ model, draft, body, vary }) => {
    expect(await fieldsMissingFromBody(editableFields(recordDialogSource, model), draft, () => body(draft), vary)).toEqual([])
  })
})
