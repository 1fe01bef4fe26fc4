// Every field a customer form lets the user edit reaches the body its save
// sends: the fields are read from each form's own template or definition.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, test } from 'vitest'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import CustomerRelationDialog from '../../customers/components/CustomerRelationDialog.vue'
import relationDialogSource from '../../customers/components/CustomerRelationDialog.vue?raw'
import CustomerDetailEditForm from '../../customers/detail/CustomerDetailEditForm.vue'
import detailEditSource from '../../customers/detail/CustomerDetailEditForm.vue?raw'
import leadFormSource from '../../customers/leads/components/LeadFormFields.vue?raw'
import { emptyLeadForm, intentCustomerWriteBody } from '../../customers/leads/rules'
import { createCustomerBody } from '../../customers/list/rules'
import { relativeWriteBody } from '../../customers/relations'
import { customerRecord, customerUpdateBody } from '../../customers/rules'
import type { CustomerRelative } from '../../customers/relations'
import type { CustomerRecord } from '../../customers/types'
import { customerFormFields } from '../../engine/customerFormFields'
import { editableActionFields, editableFields, fieldsMissingFromBody } from '../helpers/formFields'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

const global = { components: { ElDialog: WebModeDialog } }
const UUID = (n: number) => `0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5${n}`

afterEach(() => {
  document.body.innerHTML = ''
})

type Form = { form: Record<string, unknown> }

// each form mounted and filled again for every field
describe('customer forms: every editable field reaches the body', { timeout: LONG_CASE_LIMIT_MS }, () => {
  test.each([
    {
      form: 'the detail\'s 编辑详情 (customerUpdateBody)',
      async fields() {
        const customer = customerRecord({
          customer_id: 'c1', customer_name: '王芳', phone: '13900000000', gender: 'female', birthday: '1990-01-01', id_card: '110101199001011234',
          passport: 'E1234567', customer_type: 'individual', source: 'phone', contact_email: 'w@x.cn', address: '一路', remark: '老客',
          custom_fields: { tag_ids: ['t1'] },
        })
        const wrapper = mount(CustomerDetailEditForm, { props: { customer, tagOptions: [{ value: 't1', label: '高净值' }, { value: 't2', label: '亲子' }] } })
        const vm = wrapper.vm as unknown as Form & { edited(): CustomerRecord | null }
        const missing = await fieldsMissingFromBody(editableFields(detailEditSource), vm.form, () => customerUpdateBody(vm.edited()!), {
          gender: 'male', customer_type: 'enterprise', tag_ids: ['t1', 't2'], birthday: '1991-02-02',
        })
        wrapper.unmount()
        return missing
      },
    },
    {
      form: '新增客户 (createCustomerBody)',
      async fields() {
        const definition = customerFormFields({ stores: [{ label: '一店', value: UUID(1) }] })
        const values: Record<string, unknown> = {
          customer_name: '王芳', gender: 'female', id_card: '110101199001011234', passport: 'E1', birthday: '1990-01-01', contact_phone: '13900000000',
          source: 'phone', store_id: UUID(1), customer_type: 'individual', category_id: UUID(2), owner_id: 'u1', tag_ids: ['t1'],
          custom_field_extra: [{ name: '爱好', value: '摄影' }],
        }
        const body = () => {
          const check = createCustomerBody(values, { stores: [{ label: '一店', value: UUID(1) }, { label: '二店', value: UUID(3) }], tags: [] }, 'u0')
          if (!check.ok) throw new Error(check.message)
          return check.body
        }
        return fieldsMissingFromBody(editableActionFields(definition), values, body, {
          id_card: '110101199001011235', contact_phone: '13900000001', birthday: '1991-01-01', store_id: UUID(3), category_id: UUID(4),
          custom_field_extra: [{ name: '爱好', value: '登山' }],
        })
      },
    },
    {
      form: '添加关系人 (relativeWriteBody)',
      async fields() {
        const wrapper = mount(CustomerRelationDialog, { props: { modelValue: true, customer: { customer_id: 'c1', customer_name: '王芳' } }, global, attachTo: document.body })
        await flushPromises()
        const vm = wrapper.vm as unknown as Form & { save(): void }
        Object.assign(vm.form, { name: '王小明', relation: 'child', gender: 'male', birthday: '2010-01-01', id_card: '1', passport: 'E1', phone: '13500000000', remark: '' })
        const body = () => {
          vm.save()
          const saved = wrapper.emitted('save')?.at(-1)?.[0] as CustomerRelative | undefined
          if (!saved) throw new Error('nothing saved')
          return relativeWriteBody(saved)
        }
        const missing = await fieldsMissingFromBody(editableFields(relationDialogSource), vm.form, body, {
          relation: 'spouse', gender: 'female', birthday: '2011-01-01', phone: '13500000001',
        })
        wrapper.unmount()
        return missing
      },
    },
    {
      form: '意向客户 (intentCustomerWriteBody)',
      async fields() {
        const form: Record<string, unknown> = {
          ...emptyLeadForm(), customerName: '王芳', phone: '13900000000', source: '展会', destination: '三亚', travelDate: '2026-05-01', travelerCount: 2, budget: 8000, remark: '',
        }
        return fieldsMissingFromBody(editableFields(leadFormSource), form, () => intentCustomerWriteBody(form as never), { status: '跟进中', travelDate: '2026-05-02' })
      },
    },
  ])('$form', async ({ fields }) => {
    expect(await fields()).toEqual([])
  })
})
