import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { defineComponent, h, reactive } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import ModuleActionDialog from '../../engine/ModuleActionDialog.vue'
import ModuleDetailDialog from '../../engine/ModuleDetailDialog.vue'
import type { ModuleDetailPayload } from '../../engine/moduleDetail'
import { ENGINE_SLOT_NAMES, engineSlot, registerEngineSlot, remotePicker } from '../../engine/slots'

const global = { components: { ElDialog: WebModeDialog } }
const removals: Array<() => void> = []
const calls: string[] = []

beforeEach(() => setActivePinia(createPinia()))
afterEach(() => {
  for (const remove of removals.splice(0)) remove()
  calls.length = 0
  document.body.innerHTML = ''
})

const Panel = defineComponent({
  props: { orderId: { type: String, default: '' }, embedded: Boolean, initialOrderTab: { type: String, default: '' } },
  setup(props, { expose }) {
    expose({ printReceipt: () => calls.push('print'), openSettlement: () => calls.push('settlement'), openOnlinePayment: () => calls.push('online') })
    return () => h('div', { class: 'fake-panel' }, `${props.orderId}|${props.embedded}|${props.initialOrderTab}`)
  },
})

const Table = defineComponent({
  props: { employeeId: { type: String, default: undefined }, kind: { type: String, default: '' }, departmentId: { type: String, default: undefined } },
  setup: (props) => () => h('div', { class: 'fake-table' }, `${props.employeeId ?? props.departmentId}|${props.kind ?? ''}`),
})

const Picker = defineComponent({
  props: { modelValue: { type: String, default: '' }, activeOnly: Boolean },
  setup: (props) => () => h('div', { class: 'fake-picker' }, `${props.modelValue}|${props.activeOnly}`),
})

const base: ModuleDetailPayload = { pageKey: 'orders', title: 't', pageTitle: '订单详情', actionLabel: '详情', subtitle: '', recordId: 'o1', sections: [] }

describe('component slots', () => {
  test('empty until a subsystem provides one; registering and removing; a registered one replaces the discovered one', () => {
    // a slot no subsystem fills yet, if one is left
    const empty = ENGINE_SLOT_NAMES.find((name) => engineSlot(name) === null)
    if (empty) {
      const remove = registerEngineSlot(empty, Panel)
      expect(engineSlot(empty)).not.toBeNull()
      remove()
      expect(engineSlot(empty)).toBeNull()
    }
    // the orders subsystem provides its detail panel
    const discovered = engineSlot('OrderDetailPanel')
    expect(discovered).not.toBeNull()
    const removeOwn = registerEngineSlot('OrderDetailPanel', Panel)
    expect(engineSlot('OrderDetailPanel')).not.toBe(discovered)
    removeOwn()
    expect(engineSlot('OrderDetailPanel')).toBe(discovered)
  })

  test('a picker only replaces the select kind it fits', () => {
    removals.push(registerEngineSlot('EmployeeRemoteSelect', Table))
    expect(remotePicker('employees', 'select')).not.toBeNull()
    expect(remotePicker('employees', 'multi-select')).toBeNull()
    // the product and customer pickers exist (their subsystems provide them), each for its own kind only
    expect(remotePicker('products', 'multi-select')).not.toBeNull()
    expect(remotePicker('products', 'select')).toBeNull()
    expect(remotePicker('customers', 'multi-select')).not.toBeNull()
    expect(remotePicker('customers', 'select')).toBeNull()
    expect(remotePicker('toString', 'select')).toBeNull()
  })

  test('the order panel gets its inputs; the hero buttons drive it; online collection needs its permission', async () => {
    removals.push(registerEngineSlot('OrderDetailPanel', Panel))
    useSessionStore().user = { ...useSessionStore().user, permission_codes: ['order.view'] }
    mount(ModuleDetailDialog, { props: { modelValue: true, payload: { ...base, initialOrderTab: 'settlement' }, embedded: true }, global, attachTo: document.body })
    await flushPromises()
    expect(document.querySelector('.fake-panel')!.textContent).toBe('o1|true|settlement')
    expect(document.querySelector('.order-action-online')).toBeNull()
    ;(document.querySelector('.order-action-settlement') as HTMLElement).click()
    ;(document.querySelector('.order-action-print') as HTMLElement).click()
    expect(calls).toEqual(['settlement', 'print'])
  })

  test('employee and department tabs get their tables for the record', async () => {
    removals.push(registerEngineSlot('EmployeeDetailDataTable', Table), registerEngineSlot('DepartmentEmployeeTable', Table))
    const tabs = [{ key: 'sales', title: '工作内容统计', employeeDataKind: 'sales', departmentEmployees: true }]
    mount(ModuleDetailDialog, { props: { modelValue: true, payload: { ...base, pageKey: 'enterprise-employees', recordId: 'e1', tabs } }, global, attachTo: document.body })
    await flushPromises()
    expect([...document.querySelectorAll('.fake-table')].map((x) => x.textContent)).toEqual(['e1|sales'])
  })

  test('a remote source draws the registered picker in the form', async () => {
    removals.push(registerEngineSlot('EmployeeRemoteSelect', Picker))
    const dialog = { title: 'x', pageKey: 'p', actionLabel: 'a', fields: [{ key: 'owner_id', label: '负责人', type: 'select' as const, remoteSource: 'employees' as const }] }
    mount(ModuleActionDialog, { props: { modelValue: true, dialog, values: reactive({ owner_id: 'u1' }) }, global, attachTo: document.body })
    await flushPromises()
    expect(document.querySelector('[data-field-key="owner_id"] .fake-picker')!.textContent).toBe('u1|true')
    expect(document.querySelector('[data-field-key="owner_id"] .el-select')).toBeNull()
  })
})
