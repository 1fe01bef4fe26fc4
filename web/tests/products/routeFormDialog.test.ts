// @vitest-environment jsdom
// The route form and its description editor in the page, against the
// stand-in's files service: what enters the area is cleaned, images are
// uploaded and inserted, a save waits for uploads and hands on the record.
import { Blob as NodeBlob, File as NodeFile } from 'node:buffer'
import { flushPromises, mount } from '@vue/test-utils'
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import ProductRouteFormDialog from '../../products/components/ProductRouteFormDialog.vue'
import ProductRouteRichTextEditor from '../../products/components/ProductRouteRichTextEditor.vue'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

const COMPONENT_TEST_MS = 60000
const global = { components: { ElDialog: WebModeDialog } }
const PNG = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0))
const messages = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim())
const area = () => document.querySelector('.route-editor__area') as HTMLDivElement

function paste(data: Record<string, string>): void {
  const event = new Event('paste', { bubbles: true, cancelable: true })
  Object.defineProperty(event, 'clipboardData', { value: { getData: (type: string) => data[type] ?? '' } })
  area().dispatchEvent(event)
}

function choose(selector: string, file: File): void {
  const input = document.querySelector(selector) as HTMLInputElement
  Object.defineProperty(input, 'files', { value: [file], configurable: true })
  input.dispatchEvent(new Event('change'))
}

const imageInput = '.route-editor input[type=file][accept^=".jpg"]'

afterEach(() => {
  document.body.innerHTML = ''
})

// Node's fetch cannot send jsdom's form bodies: uploads use Node's own FormData, File and Blob
const jsdomParts = { FormData: globalThis.FormData, File: globalThis.File, Blob: globalThis.Blob }
beforeAll(async () => {
  const NodeFormData = (await new Response(new URLSearchParams('a=1')).formData()).constructor
  Object.assign(globalThis, { FormData: NodeFormData, File: NodeFile, Blob: NodeBlob })
})
afterAll(() => {
  Object.assign(globalThis, jsdomParts)
})

describe.skipIf(!standInAvailable)('route form and description editor', { timeout: COMPONENT_TEST_MS }, () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => signInAs('planner'))

  test('the area: values from outside, pasted markup and pasted text enter cleaned; an image is uploaded and inserted', async () => {
    const wrapper = mount(ProductRouteRichTextEditor, { props: { modelValue: '<p onclick="x()">旧</p><script>bad()</script>' }, attachTo: document.body })
    await flushPromises()
    expect(area().innerHTML).toBe('<p>旧</p>')
    await wrapper.setProps({ modelValue: '<h2 align="center" style="color:red">新</h2><img src="blob:x">' })
    expect(area().innerHTML).toBe('<h2 style="text-align: center;">新</h2>')

    paste({ 'text/html': '<p style="text-align:right" onmouseover="y()">粘贴</p><iframe>框</iframe><img src="javascript:1">', 'text/plain': '粘贴' })
    expect(area().querySelector('iframe, [onmouseover]')).toBeNull()
    expect(area().innerHTML).toContain('<p style="text-align: right;">粘贴</p>')
    paste({ 'text/plain': '<b>原样</b>\n第二行' })
    expect(area().querySelector('b')).toBeNull()
    expect(area().textContent).toContain('<b>原样</b>')
    const emitted = wrapper.emitted('update:modelValue')!.map((e) => e[0] as string)
    expect(emitted.at(-1)).toBe('<h2 style="text-align: center;">新</h2><p style="text-align: right;">粘贴</p>&lt;b&gt;原样&lt;/b&gt;<br>第二行')

    // too large: refused before anything is sent
    await standIn.clearRequests()
    choose(imageInput, new File([new Uint8Array(5 * 1024 * 1024 + 1)], 'big.png', { type: 'image/png' }))
    await flushPromises()
    expect(messages()).toContain('描述图片不能超过 5MB')
    choose(imageInput, new File(['x'], 'vector.svg', { type: 'image/svg+xml' }))
    await flushPromises()
    expect(messages()).toContain('仅支持 JPG、PNG、GIF、WEBP、BMP 图片')
    expect((await standIn.requests()).filter((r) => r.path.startsWith('/api/files/'))).toEqual([])

    choose(imageInput, new File([PNG], 'dot.png', { type: 'image/png' }))
    const image = await waitUntil('the inserted image', () => area().querySelector('img') ?? false)
    expect(image.getAttribute('alt')).toBe('线路描述图片')
    expect(image.parentElement?.localName).toBe('p')
    expect(messages()).toContain('图片已上传并插入线路描述')
    const served = new Uint8Array(await (await globalThis.fetch(image.getAttribute('src')!)).arrayBuffer())
    expect([...served]).toEqual([...PNG])
    expect(wrapper.emitted('busy-change')!.map((e) => e[0])).toEqual([true, false])
    expect((wrapper.emitted('update:modelValue')!.at(-1)![0] as string)).toContain(`<img src="${image.getAttribute('src')}" alt="线路描述图片">`)
    wrapper.unmount()
  })

  test('the form: checks stop the save, a save waits for an upload, then the built record is handed on', async () => {
    const wrapper = mount(ProductRouteFormDialog, {
      props: {
        modelValue: true,
        tourTypes: [{ label: '国内游', value: 'domestic' }],
        employeeRecords: [{ id: 'E1', employee_name: '李计调' }],
      },
      global,
      attachTo: document.body,
    })
    await flushPromises()
    const confirm = () => document.querySelector('.route-form__confirm') as HTMLButtonElement
    expect(confirm().textContent?.trim()).toBe('创建线路')
    expect(document.querySelector('[aria-label="关闭新增旅游线路"]')).not.toBeNull()
    confirm().click()
    await flushPromises()
    expect(messages()).toContain('请先补齐新增旅游线路的必填信息')
    for (const text of ['请输入线路名称', '请选择线路类型', '请选择长短线', '请输入出发城市', '请输入目的地']) {
      await waitUntil(text, () => expect(document.body.textContent).toContain(text))
    }

    const form = (wrapper.vm as unknown as { $: { setupState: { form: Record<string, unknown> } } }).$.setupState.form
    Object.assign(form, { name: ' 丽江五日 ', tour_type: 'domestic', line_type: 'long', departure_city: '上海', destination: '丽江', leader_id: 'E1' })
    await flushPromises()

    // an upload under way holds the save back: the stand-in keeps it until released
    await standIn.rule({ path: '/api/files/upload', holdUntilReleased: true, times: 1 })
    choose(imageInput, new File([PNG], 'slow.png', { type: 'image/png' }))
    await waitUntil('the busy button', () => expect(confirm().textContent?.trim()).toBe('素材上传中...'))
    ;(wrapper.vm as unknown as { $: { setupState: { save: () => Promise<void> } } }).$.setupState.save()
    await flushPromises()
    expect(messages()).toContain('线路描述素材上传中，请稍候保存')
    expect(wrapper.emitted('save')).toBeUndefined()
    // logged on arrival, held once its body is in: released as soon as it is held
    await waitUntil('the held upload released', async () => expect((await standIn.release()).released).toBe(1))
    await waitUntil('the upload', () => expect(confirm().textContent?.trim()).toBe('创建线路'))

    confirm().click()
    const [record] = (await waitUntil('the save', () => wrapper.emitted('save') ?? false))[0] as [Record<string, unknown>]
    expect(record).toMatchObject({ product_name: '丽江五日', tour_type: '国内游', line_type: '长线', leader_id: 'E1', leader_name: '李计调', subtitle: '丽江 / 1天 / 默认价格' })
    expect(record.description).toMatch(/^<p><img src="http:\/\/127\.0\.0\.1:\d+\/uploads\/[^"]+" alt="线路描述图片"><\/p>$/)
    expect(wrapper.emitted('update:modelValue')!.at(-1)).toEqual([false])
  })
})
