// @vitest-environment jsdom
// The supplier form's accounts: maintained with the right to, only shown without it.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, expect, test } from 'vitest'
import GroundAgentForm from '../../products/components/GroundAgentForm.vue'
import { groundAgentRecord, newGroundAgent } from '../../products/groundAgents/rules'

afterEach(() => {
  document.body.innerHTML = ''
})

const saved = () =>
  groundAgentRecord({ ...newGroundAgent(), agent_id: 'g1', name: '云南地接' }, [
    { account_id: 'a1', account_alias: '基本户', account_type: 'corporate', account_holder: '某公司', bank_name: '工行', masked_account_no: '**** 2222', is_default: true, status: 'active' },
  ])

// what the accounts section offers: 添加账户, 删除 and 默认账户, and editable account inputs
test.each<[string, boolean | undefined, { add: boolean; remove: boolean; pickDefault: boolean; editable: boolean }]>([
  ['with the right to maintain accounts', undefined, { add: true, remove: true, pickDefault: true, editable: true }],
  ['without it', true, { add: false, remove: false, pickDefault: false, editable: false }],
])('accounts %s', async (_n, readOnly, offered) => {
  const agent = { ...saved(), ...(readOnly ? { accountsReadOnly: readOnly } : {}) }
  const wrapper = mount(GroundAgentForm, { props: { modelValue: agent }, attachTo: document.body })
  await flushPromises()
  const has = (selector: string) => document.querySelector(selector) !== null
  expect({
    add: has('.ground-agent-form__add-account'),
    remove: has('.ground-agent-form__remove-account'),
    pickDefault: has('.ground-agent-form__default'),
    editable: !(document.querySelector('.ground-agent-form__alias input') as HTMLInputElement).disabled,
  }).toEqual(offered)
  expect((document.querySelector('.ground-agent-form__alias input') as HTMLInputElement).value).toBe('基本户')
  wrapper.unmount()
})
