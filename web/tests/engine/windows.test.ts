import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h, type Component } from 'vue'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import type { ActionDialogModel } from '../../engine/actionField'
import { csvFileRefusal, imageFileRefusal } from '../../engine/fileChoosers'
import { expectConsole } from '../helpers/console'
import { createIdCardFiller } from '../../engine/idCardFill'
import ActionDialogWindowView from '../../engine/views/ActionDialogWindowView.vue'
import ModuleDetailWindowView from '../../engine/views/ModuleDetailWindowView.vue'
import { ACTION_WINDOW_CLOSE_DELAY_MS } from '../../engine/moduleActionBridge'
import { encodeDialogPayload } from '../../shell/windows/payload'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { waitUntil } from '../helpers/wait'

const SUBMIT = 'larkspan:module-action:submit'
const RESULT = 'larkspan:module-action:result'

async function mountView(view: Component, label: string, payload: unknown) {
  const host = new FakeHost()
  host.install(label)
  host.on('plugin:window|close', () => null)
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/w', component: view }] })
  await router.push(payload === undefined ? '/w' : `/w?payload=${encodeURIComponent(encodeDialogPayload(payload))}`)
  const Root = defineComponent({ setup: () => () => h(RouterView) })
  const wrapper = mount(Root, { global: { plugins: [router], components: { ElDialog: WebModeDialog } }, attachTo: document.body })
  await flushPromises()
  return { host, wrapper, closed: () => host.calls.filter((c) => c.cmd === 'plugin:window|close').length }
}

beforeEach(() => setActivePinia(createPinia()))
// an order detail loads its panel lazily: unmounted first, the panel that
// arrives (tests/setup/imports.ts waits for it) renders nowhere
enableAutoUnmount(afterEach)
afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

const form: ActionDialogModel = {
  title: '新增收款',
  subtitle: '登记一笔收款',
  fields: [
    { key: 'amount', label: '金额', type: 'number', min: 0, value: 0 },
    { key: 'limited', label: '限定', type: 'switch' },
    { key: 'scope', label: '范围', type: 'text', value: '华东', visibleWhen: { key: 'limited', value: true } },
  ],
  pageKey: 'orders',
  actionLabel: '新增收款',
  recordId: 'o1',
  primaryText: '提交',
}

const click = (selector: string) => (document.querySelector(selector) as HTMLElement).click()

describe('ActionDialogWindowView', () => {
  test('without a payload', async () => {
    await mountView(ActionDialogWindowView, 'dialog-action-1-1', undefined)
    expect(document.body.textContent).toContain('操作弹窗')
    expect(document.body.textContent).toContain('未找到操作数据')
  })

  test('a double click sends one submission; the answer is shown and the window closes after its delay', async () => {
    vi.useFakeTimers()
    const { host, closed } = await mountView(ActionDialogWindowView, 'dialog-action-1-1', form)
    expect(document.body.textContent).toContain('登记一笔收款')
    click('.action-window__confirm')
    click('.action-window__confirm')
    await vi.advanceTimersByTimeAsync(0)
    const submissions = host.sent.filter((e) => e.event === SUBMIT)
    expect(submissions).toHaveLength(1)
    const sent = submissions[0]!.payload as { submissionId: string; values: unknown; dialog: unknown }
    expect(document.querySelector('[data-field-key="scope"]')).toBeNull()
    expect(sent.values).toEqual({ amount: 0, limited: false, scope: '华东' })
    expect(sent.dialog).toMatchObject({ pageKey: 'orders', actionLabel: '新增收款' })
    host.deliver(RESULT, { submissionId: sent.submissionId, success: true, message: '新增收款已提交，订单状态已从后端刷新' }, 'main')
    await vi.advanceTimersByTimeAsync(0)
    expect(document.body.textContent).toContain('新增收款已提交，订单状态已从后端刷新')
    click('.action-window__confirm')
    await vi.advanceTimersByTimeAsync(ACTION_WINDOW_CLOSE_DELAY_MS - 1)
    expect(closed()).toBe(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(closed()).toBe(1)
    expect(host.sent.filter((e) => e.event === SUBMIT)).toHaveLength(1)
  })

  test('a refusal keeps the window and the values; no answer gives the time-out text after 30 s', async () => {
    vi.useFakeTimers()
    const { host, closed } = await mountView(ActionDialogWindowView, 'dialog-action-1-1', form)
    click('.action-window__confirm')
    await vi.advanceTimersByTimeAsync(0)
    const first = host.sent.filter((e) => e.event === SUBMIT)[0]!.payload as { submissionId: string }
    host.deliver(RESULT, { submissionId: first.submissionId, success: false, message: '收款金额必须大于 0' }, 'main')
    await vi.advanceTimersByTimeAsync(0)
    expect(document.body.textContent).toContain('收款金额必须大于 0')
    click('.action-window__confirm')
    await vi.advanceTimersByTimeAsync(29_999)
    expect(document.body.textContent).not.toContain('主窗口未完成本次保存')
    await vi.advanceTimersByTimeAsync(1)
    expect(document.body.textContent).toContain('主窗口未完成本次保存，请关闭后重新打开页面核对数据')
    expect(closed()).toBe(0)
  })

  test('customer-pool import: confirming without a CSV warns and sends nothing', async () => {
    const { host } = await mountView(ActionDialogWindowView, 'dialog-action-1-1', {
      ...form,
      pageKey: 'premium-customers',
      actionLabel: '导入公海客户',
      fields: [{ key: 'file', label: '文件', type: 'text' }],
    })
    expect(document.querySelector('.action-field-csv-button')!.textContent).toContain('选择 CSV 文件')
    click('.action-window__confirm')
    await flushPromises()
    expect(document.body.textContent).toContain('请选择要导入的 CSV 文件')
    expect(host.sent.filter((e) => e.event === SUBMIT)).toHaveLength(0)
  })

  test('an unknown field type is refused and cannot be submitted', async () => {
    const { host } = await mountView(ActionDialogWindowView, 'dialog-action-1-1', { ...form, fields: [{ key: 'x', label: 'X', type: 'html' }] })
    expect(document.body.textContent).toContain('表单字段「x」的类型「html」不受支持')
    // the page's author learns of it in the console, too
    await expectConsole('error', /^表单字段「x」的类型「html」不受支持$/)
    click('.action-window__confirm')
    await flush()
    expect(host.sent.filter((e) => e.event === SUBMIT)).toHaveLength(0)
  })
})

describe('file choosers', () => {
  const MB = 1024 * 1024
  test.each([
    [{ name: 'a.png', type: 'image/png', size: 6 * MB }, '图片文件不能超过 5MB'],
    [{ name: 'a.gif', type: 'image/gif', size: 1000 }, '仅支持 PNG、JPG、WEBP 格式图片'],
    [{ name: 'a.svg', type: 'image/svg+xml', size: 1000 }, '仅支持 PNG、JPG、WEBP 格式图片'],
    [{ name: 'a.webp', type: 'image/webp', size: 1 * MB }, null],
    [{ name: 'a.jpg', type: 'image/jpeg', size: 5 * MB }, null],
  ])('image %j', (file, refusal) => expect(imageFileRefusal(file)).toBe(refusal))

  test.each([
    ['客户.CSV', null],
    ['客户.csv', null],
    ['客户.xlsx', '当前本地导入仅支持 CSV 文件'],
    ['csv', '当前本地导入仅支持 CSV 文件'],
  ])('csv %s', (name, refusal) => expect(csvFileRefusal({ name })).toBe(refusal))
})

describe('identity-card filling', () => {
  const now = () => Date.UTC(2026, 11, 15, 4)
  const valid = '11010519491231002X'

  test('fills from a valid number; an invalid one clears only what the card filled', () => {
    const values: Record<string, unknown> = { id_card: '', gender: '', birthday: '', age_display: '-' }
    const filler = createIdCardFiller(values, now)
    values.id_card = ` ${valid.slice(0, 9)} ${valid.slice(9).toLowerCase()}`
    filler.onIdCardInput()
    expect(values).toMatchObject({ gender: 'female', birthday: '1949-12-31', age_display: '76' })
    filler.onManualChange('birthday')
    values.birthday = '1950-01-01'
    values.id_card = '110105194912310021'
    filler.onIdCardBlur()
    expect(values).toMatchObject({ gender: '', birthday: '1950-01-01', age_display: '-' })
  })

  test('short input waits for 18 characters; blur acts; hand-entered values are never cleared', () => {
    const values: Record<string, unknown> = { id_card: '1101', gender: 'male', birthday: '2000-01-01', age_display: '-' }
    const filler = createIdCardFiller(values, now)
    filler.onIdCardInput()
    filler.onIdCardBlur()
    expect(values).toMatchObject({ gender: 'male', birthday: '2000-01-01', age_display: '-' })
  })
})

describe('ModuleDetailWindowView', () => {
  const detail = {
    pageKey: 'orders',
    title: 'TO001 · 订单详情',
    pageTitle: '订单详情',
    actionLabel: '详情',
    subtitle: '',
    recordId: 'o1',
    showRecordId: false,
    secondaryActions: ['新增退款'],
    sections: [],
  }

  test('导出订单 keeps the window; 新增退款 is sent to main and closes it', async () => {
    const { host, closed } = await mountView(ModuleDetailWindowView, 'dialog-module-detail-1-1', detail)
    expect(document.querySelector('.module-detail-dialog__close')).toBeNull()
    click('.order-action-export')
    await flushPromises()
    expect(closed()).toBe(0)
    click('.module-detail-dialog__secondary')
    await flushPromises()
    const actions = host.sent.filter((e) => e.event === 'larkspan:module-detail:action')
    expect(actions.map((e) => [e.to, e.payload])).toEqual([
      ['main', { pageKey: 'orders', recordId: 'o1', actionLabel: '导出订单' }],
      ['main', { pageKey: 'orders', recordId: 'o1', actionLabel: '新增退款' }],
    ])
    expect(closed()).toBe(1)
  })

  test('an undecodable payload shows an empty window', async () => {
    const host = new FakeHost()
    host.install('dialog-module-detail-1-1')
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/w', component: ModuleDetailWindowView }] })
    await router.push('/w?payload=abc')
    mount(defineComponent({ setup: () => () => h(RouterView) }), { global: { plugins: [router] }, attachTo: document.body })
    await flushPromises()
    expect(document.querySelector('.module-detail-dialog')).toBeNull()
  })
})

describe('image chooser in the form', () => {
  async function choose(file: File) {
    const { default: ActionFieldControl } = await import('../../engine/ActionFieldControl.vue')
    const wrapper = mount(ActionFieldControl, {
      props: { field: { key: 'avatar', label: '头像', type: 'image' }, modelValue: '' },
      attachTo: document.body,
    })
    const input = wrapper.find('input[type="file"]').element as HTMLInputElement
    Object.defineProperty(input, 'files', { value: [file], configurable: true })
    input.dispatchEvent(new Event('change'))
    await waitUntil('an update or a message', () => expect(wrapper.emitted('update:modelValue') || document.querySelector('.el-message')).toBeTruthy())
    return wrapper
  }

  test('a 1 MB WEBP becomes a data URL and shows in the preview', async () => {
    const wrapper = await choose(new File([new Uint8Array(1024 * 1024)], 'a.webp', { type: 'image/webp' }))
    const url = wrapper.emitted('update:modelValue')![0]![0] as string
    expect(url.startsWith('data:image/webp;base64,')).toBe(true)
    await wrapper.setProps({ modelValue: url })
    expect(wrapper.find('.action-field-image-preview img').attributes('src')).toBe(url)
    await wrapper.find('.action-field-image-remove').trigger('click')
    expect(wrapper.emitted('update:modelValue')![1]).toEqual([''])
  })

  test('a GIF is refused with the warning and sets nothing', async () => {
    const wrapper = await choose(new File(['GIF89a'], 'a.gif', { type: 'image/gif' }))
    expect(document.body.textContent).toContain('仅支持 PNG、JPG、WEBP 格式图片')
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()
  })
})
