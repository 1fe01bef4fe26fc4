import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { reactive } from 'vue'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import ActionCustomFields from '../../engine/ActionCustomFields.vue'
import { ACTION_FIELD_TYPES, initialValues, type ActionDialogModel, type ActionField } from '../../engine/actionField'
import ModuleActionDialog from '../../engine/ModuleActionDialog.vue'
import ModuleDetailDialog from '../../engine/ModuleDetailDialog.vue'
import type { ModuleDetailPayload } from '../../engine/moduleDetail'
import { waitUntil } from '../helpers/wait'

const global = { components: { ElDialog: WebModeDialog } }

beforeEach(() => setActivePinia(createPinia()))
// an order detail loads its panel lazily: unmounted first, the panel that
// arrives (tests/setup/imports.ts waits for it) renders nowhere
enableAutoUnmount(afterEach)
afterEach(() => {
  document.body.innerHTML = ''
})

describe('ActionCustomFields', () => {
  test('edits emit new lists and never change the given one', async () => {
    const given = Object.freeze([Object.freeze({ name: '血型', value: 'A' }), 'junk', null, Object.freeze({ name: 'n', value: 7 })])
    const wrapper = mount(ActionCustomFields, { props: { modelValue: given as unknown[] } })
    const names = wrapper.findAll('.action-custom-fields__name input')
    expect(names).toHaveLength(2)
    expect((wrapper.findAll('.action-custom-fields__value input')[1]!.element as HTMLInputElement).value).toBe('7')

    await names[0]!.setValue('性格')
    await wrapper.find('.action-custom-fields__add').trigger('click')
    await wrapper.find('[aria-label="删除第2个拓展字段"]').trigger('click')
    const emitted = wrapper.emitted('update:modelValue')!.map((e) => e[0])
    expect(emitted[0]).toEqual([{ name: '性格', value: 'A' }, { name: 'n', value: '7' }])
    expect(emitted[1]).toEqual([{ name: '血型', value: 'A' }, { name: 'n', value: '7' }, { name: '', value: '' }])
    expect(emitted[2]).toEqual([{ name: '血型', value: 'A' }])
    expect(given[0]).toEqual({ name: '血型', value: 'A' })
  })

  test('without a value: one empty row and nothing emitted; an empty list: no rows', async () => {
    const wrapper = mount(ActionCustomFields)
    expect(wrapper.findAll('.action-custom-fields__row')).toHaveLength(1)
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()
    await wrapper.setProps({ modelValue: [] })
    expect(wrapper.findAll('.action-custom-fields__row')).toHaveLength(0)
    await wrapper.find('.action-custom-fields__add').trigger('click')
    expect(wrapper.emitted('update:modelValue')![0]![0]).toEqual([{ name: '', value: '' }])
  })
})

function model(fields: ActionField[], extra: Partial<ActionDialogModel> = {}): ActionDialogModel {
  return { title: '测试表单', fields, pageKey: 'orders', actionLabel: '测试', ...extra }
}

describe('ModuleActionDialog', () => {
  const allTypes: ActionField[] = ACTION_FIELD_TYPES.map((type) => ({ key: `f_${type}`, label: type, type, options: [{ label: 'A', value: 'a' }] }))

  test('a real control for every type', async () => {
    const values = reactive(initialValues(allTypes))
    mount(ModuleActionDialog, { props: { modelValue: true, dialog: model(allTypes), values }, global, attachTo: document.body })
    await flushPromises()
    const control = (type: string) => document.querySelector(`[data-field-type="${type}"]`)!
    expect(control('text').querySelector('input[type="text"]')).not.toBeNull()
    expect(control('password').querySelector('input[type="password"]')).not.toBeNull()
    expect(control('password').querySelector('.el-switch')).toBeNull()
    expect(control('textarea').querySelector('textarea')).not.toBeNull()
    expect(control('image').textContent).toContain('选择图片')
    expect(control('image').querySelector('input[type="file"]')!.getAttribute('accept')).toBe('image/png,image/jpeg,image/webp')
    expect(control('select').querySelector('.el-select')).not.toBeNull()
    expect(control('multi-select').querySelector('.el-select')).not.toBeNull()
    expect(control('custom-fields').querySelector('.action-custom-fields')).not.toBeNull()
    expect(control('date').querySelector('.el-date-editor')).not.toBeNull()
    expect(control('time').querySelector('.el-date-editor')).not.toBeNull()
    expect(control('number').querySelector('.number-field input')).not.toBeNull()
    expect(control('switch').querySelector('.el-switch')).not.toBeNull()
    expect(document.querySelector('.module-action-dialog')!.getAttribute('style') ?? '').toContain('560px')
  })

  test('typing writes the caller\'s value map; confirm emits submit; hidden fields keep their values', async () => {
    const fields: ActionField[] = [
      { key: 'on', label: '开关', type: 'switch' },
      { key: 'name', label: '名称', type: 'text', visibleWhen: { key: 'on', value: true } },
    ]
    const values = reactive<Record<string, unknown>>({ ...initialValues(fields), name: '保留' })
    const wrapper = mount(ModuleActionDialog, { props: { modelValue: true, dialog: model(fields), values }, global, attachTo: document.body })
    await flushPromises()
    expect(document.querySelector('[data-field-key="name"]')).toBeNull()
    ;(document.querySelector('[data-field-key="on"] .el-switch') as HTMLElement).click()
    await flushPromises()
    expect(values.on).toBe(true)
    const input = document.querySelector('[data-field-key="name"] input') as HTMLInputElement
    expect(input.value).toBe('保留')
    input.value = '新名称'
    input.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(values.name).toBe('新名称')
    ;(document.querySelector('.module-action-dialog__confirm') as HTMLElement).click()
    expect(wrapper.emitted('submit')).toHaveLength(1)
  })

  test.each([
    ['0', '无跟进回收天数必须在 1 至 365 天之间'],
    ['366', '无跟进回收天数必须在 1 至 365 天之间'],
    ['', '无跟进回收天数必须在 1 至 365 天之间'],
    ['-', '无跟进回收天数必须在 1 至 365 天之间'],
  ])('a number typed as %j is kept and refused with the form\'s text; nothing is submitted', async (typed, refusal) => {
    const fields: ActionField[] = [{ key: 'days', label: '无跟进回收天数', type: 'number', min: 1, max: 365, value: 30, required: true, message: '无跟进回收天数必须在 1 至 365 天之间' }]
    const values = reactive<Record<string, unknown>>(initialValues(fields))
    const wrapper = mount(ModuleActionDialog, { props: { modelValue: true, dialog: model(fields), values }, global, attachTo: document.body })
    await flushPromises()
    const input = document.querySelector('[data-field-key="days"] input') as HTMLInputElement
    input.dispatchEvent(new FocusEvent('focus'))
    input.value = typed
    input.dispatchEvent(new Event('input'))
    input.dispatchEvent(new FocusEvent('blur'))
    await flushPromises()
    expect(input.value).toBe(typed)
    expect(values.days).toEqual(typed === '' ? '' : Number.isNaN(Number(typed)) ? Number.NaN : Number(typed))
    ;(document.querySelector('.module-action-dialog__confirm') as HTMLElement).click()
    await waitUntil('the refusal', () => expect(document.querySelector('.el-message')?.textContent).toContain(refusal))
    expect(wrapper.emitted('submit')).toBeUndefined()
  })

  test('numbers in range and hidden or disabled number fields do not stop the submit', async () => {
    const fields: ActionField[] = [
      { key: 'days', label: '天数', type: 'number', min: 1, max: 365, value: 365 },
      { key: 'off', label: '隐藏', type: 'number', min: 1, value: 0, visibleWhen: { key: 'days', value: 1 } },
      { key: 'fixed', label: '只读', type: 'number', min: 1, value: 0, disabled: true },
    ]
    const wrapper = mount(ModuleActionDialog, { props: { modelValue: true, dialog: model(fields), values: reactive(initialValues(fields)) }, global, attachTo: document.body })
    await flushPromises()
    ;(document.querySelector('.module-action-dialog__confirm') as HTMLElement).click()
    expect(wrapper.emitted('submit')).toHaveLength(1)
  })

  test('an unknown type refuses the whole form loudly and blocks confirm', async () => {
    const fields = [{ key: 'x', label: 'X', type: 'rich-text' } as unknown as ActionField, { key: 'y', label: 'Y', type: 'text' } as ActionField]
    const errors: unknown[] = []
    const original = console.error
    console.error = (...args: unknown[]) => errors.push(args[0])
    try {
      const wrapper = mount(ModuleActionDialog, { props: { modelValue: true, dialog: model(fields), values: reactive({}) }, global, attachTo: document.body })
      await flushPromises()
      expect(document.querySelector('[role="alert"]')!.textContent).toContain('表单字段「x」的类型「rich-text」不受支持')
      expect(document.querySelector('[data-field-key="y"]')).toBeNull()
      ;(document.querySelector('.module-action-dialog__confirm') as HTMLElement).click()
      expect(wrapper.emitted('submit')).toBeUndefined()
      expect(errors).toContain('表单字段「x」的类型「rich-text」不受支持')
    } finally {
      console.error = original
    }
  })

  test('footer: 取消, the secondary text and the danger confirm', async () => {
    const wrapper = mount(ModuleActionDialog, {
      props: { modelValue: true, dialog: model([], { secondaryText: '稍后', danger: true, primaryText: '确认删除' }), values: reactive({}) },
      global,
      attachTo: document.body,
    })
    await flushPromises()
    const texts = [...document.querySelectorAll('.module-action-dialog__footer button')].map((b) => b.textContent!.trim())
    expect(texts).toEqual(['取消', '稍后', '确认删除'])
    expect(document.querySelector('.module-action-dialog__confirm')!.className).toContain('el-button--danger')
    ;(document.querySelector('.module-action-dialog__secondary') as HTMLElement).click()
    expect(wrapper.emitted('update:modelValue')![0]).toEqual([false])
  })
})

describe('ModuleDetailDialog', () => {
  const payload: ModuleDetailPayload = {
    pageKey: 'enterprise-stores',
    title: '一店 · 门店详情',
    pageTitle: '门店管理',
    actionLabel: '查看详情',
    subtitle: '<b>不是标记</b>',
    recordId: 'S-1',
    tone: 'success',
    tags: ['营业中'],
    secondaryActions: ['编辑门店'],
    readOnly: true,
    sections: [
      {
        title: '门店资料',
        fields: [
          { key: 'a', label: '名称', value: '一店' },
          { key: 'b', label: '状态', value: '营业中', tone: 'success' },
          { key: 'c', label: '电话', value: '1' },
          { key: 'd', label: '地址', value: '2' },
          { key: 'e', label: '备注', value: '3' },
        ],
      },
    ],
    tabs: [{ key: 't', title: '成员', tables: [{ title: '店员', columns: [{ key: 'name', label: '姓名' }, { key: 'phone', label: '电话' }], rows: [{ name: '李四' }] }] }],
  }

  test('hero, summary with 业务编号 and the first four fields, tables with "-", server text as text', async () => {
    const wrapper = mount(ModuleDetailDialog, { props: { modelValue: true, payload }, global, attachTo: document.body })
    await flushPromises()
    expect(document.querySelector('.module-detail-hero__avatar')!.textContent).toBe('门')
    expect(document.querySelector('.module-detail-hero__subtitle')!.innerHTML).toBe('&lt;b&gt;不是标记&lt;/b&gt;')
    const summary = [...document.querySelectorAll('.module-detail-summary__label')].map((x) => x.textContent)
    expect(summary).toEqual(['业务编号', '名称', '状态', '电话', '地址'])
    expect([...document.querySelectorAll('.module-detail-table__grid td')].map((x) => x.textContent)).toEqual(['李四', '-'])
    ;(document.querySelector('.module-detail-dialog__secondary') as HTMLElement).click()
    expect(wrapper.emitted('action')![0]).toEqual(['编辑门店'])
    ;(document.querySelector('.module-detail-dialog__confirm') as HTMLElement).click()
    expect(wrapper.emitted('update:modelValue')![0]).toEqual([false])
  })

  test('showRecordId false hides 业务编号; embedded hides the header close button', async () => {
    mount(ModuleDetailDialog, { props: { modelValue: true, payload: { ...payload, showRecordId: false }, embedded: true }, global, attachTo: document.body })
    await flushPromises()
    expect([...document.querySelectorAll('.module-detail-summary__label')].map((x) => x.textContent)).not.toContain('业务编号')
    expect(document.querySelector('.module-detail-dialog__close')).toBeNull()
  })

  test('an order detail without its panel still offers 导出订单', async () => {
    const wrapper = mount(ModuleDetailDialog, {
      props: { modelValue: true, payload: { ...payload, pageKey: 'orders', secondaryActions: ['新增退款'] } },
      global,
      attachTo: document.body,
    })
    await flushPromises()
    ;(document.querySelector('.order-action-export') as HTMLElement).click()
    expect(wrapper.emitted('action')![0]).toEqual(['导出订单'])
  })
})
