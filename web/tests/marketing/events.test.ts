import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { configureApiClient } from '../../core/api/client'
import { WINDOW_ERROR_EVENT } from '../../core/desktop/windows'
import { useActivityEvents } from '../../marketing/events/useActivityEvents'
import { decodeDialogPayload } from '../../shell/windows/payload'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { expectConsole } from '../helpers/console'
import { moduleActionAsker } from '../helpers/moduleActions'
import { marketingEventsApi } from '../../marketing/api'
import { PAGE_KEY, SAVE_LABEL } from '../../marketing/events/rules'

const toasts: Array<[string, string]> = []
vi.mock('../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))
import { createdProducts, eventActionModel, eventDetail, eventRow, formProducts, productChoice, productDifference, rangeText, TEXT_PRODUCT_ROW } from '../../marketing/events/rules'

const choices = [productChoice({ product_id: 'p1', product_name: '三亚', adult_price: 3000 }), productChoice({ id: 'p2', name: '丽江' }), productChoice({ id: 'p3' })]

describe('events page rules', () => {
  test('rows and choices', () => {
    expect(eventRow({ event_id: 'e1', status: '筹备中', participant_count: '3' })).toMatchObject({ id: 'e1', title: '未命名活动', event_status_code: '筹备中', participation_count: 3 })
    expect(choices.map((c) => [c.product_id, c.product_name, c.adultPrice])).toEqual([['p1', '三亚', 3000], ['p2', '丽江', 0], ['p3', '未命名产品', 0]])
  })
  test.each<[unknown, unknown, string]>([['2026-05-01T00:00:00+08:00', '2026-05-03', '2026-05-01 至 2026-05-03'], ['', '2026-05-03', '2026-05-03'], [null, undefined, '-']])('range %j %j', (a, b, t) => {
    expect(rangeText(a, b)).toBe(t)
  })
  test.each<[string, { productID: string; price: number | null }[], unknown]>([
    ['empty rows are skipped; positions count kept rows', [{ productID: '', price: null }, { productID: 'p2', price: 99.999 }], [{ product_id: 'p2', price: 100, sort: 0 }]],
    ['a product without a price stops', [{ productID: 'p1', price: null }], TEXT_PRODUCT_ROW],
    ['an unknown product stops', [{ productID: 'p9', price: 10 }], TEXT_PRODUCT_ROW],
    ['a negative price stops', [{ productID: 'p1', price: -1 }], TEXT_PRODUCT_ROW],
  ])('form products: %s', (_name, rows, out) => {
    expect(formProducts(rows, choices)).toEqual(out)
  })
  test('only the difference is written: unchanged rows stay, changed ones are replaced in order', () => {
    const current = [{ product_id: 'p1', price: 100, sort: 0 }, { product_id: 'p2', price: 200, sort: 1 }, { product_id: 'p3', price: 300, sort: 2 }]
    expect(productDifference(current, [{ product_id: 'p1', price: 100, sort: 0 }, { product_id: 'p2', price: 250, sort: 1 }, { product_id: 'p4', price: 1, sort: 2 }])).toEqual({
      remove: ['p2', 'p3'],
      add: [{ product_id: 'p2', price: 250, sort: 1 }, { product_id: 'p4', price: 1, sort: 2 }],
    })
    expect(productDifference(current, current)).toEqual({ remove: [], add: [] })
  })

  test.each<[string, unknown, unknown]>([
    ['two chosen routes at their adult prices, sorted 0 and 1', ['p2', 'p1'], [{ product_id: 'p2', price: 0, sort: 0 }, { product_id: 'p1', price: 3000, sort: 1 }]],
    ['unknown and repeated ids are left out', ['p9', 'p1', 'p1'], [{ product_id: 'p1', price: 3000, sort: 0 }]],
    ['nothing chosen', undefined, []],
  ])('window creation products: %s', (_name, chosen, out) => {
    expect(createdProducts(chosen, choices)).toEqual(out)
  })
  test.each<[string, boolean]>([['create', false], ['edit', true]])('the %s form', (_name, editing) => {
    const event = eventDetail({ event_id: 'e1', name: '品鉴会', start_date: '2026-05-01T00:00:00+08:00', end_date: '2026-05-02', location: '总店' }, [{ product_id: 'p1', price: 1, sort: 0 }], [], {}, choices)
    const model = eventActionModel(editing ? event : null, choices, '2026-04-30', 'k-1')
    const value = (key: string) => model.fields.find((f) => f.key === key)?.value
    expect([model.title, model.primaryText, model.recordId, model.idempotencyKey, model.actionLabel, model.pageKey]).toEqual(
      editing ? ['编辑会销活动', '保存修改', 'e1', 'k-1', '保存会销活动', 'marketing-activities'] : ['新建会销活动', '创建活动', undefined, 'k-1', '保存会销活动', 'marketing-activities'],
    )
    expect([value('name'), value('start_date'), value('end_date'), value('product_ids')]).toEqual(
      editing ? ['品鉴会', '2026-05-01', '2026-05-02', ['p1']] : ['', '2026-04-30', '2026-04-30', []],
    )
    expect(model.fields.find((f) => f.key === 'product_ids')?.disabled).toBe(editing)
    expect(model.fields.map((f) => f.key)).toEqual(['name', 'start_date', 'end_date', 'location', 'product_ids', 'description'])
  })
})

describe.skipIf(!standInAvailable)('the events page opening its form', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  afterEach(() => uninstallHost())

  test('a form window the host refuses: the page dialog saves with the key of the form the window was given', async () => {
    await standIn.reset()
    await signInAs('admin')
    const host = new FakeHost()
    host.on('plugin:webview|create_webview_window', (args) => {
      const label = (args?.options as { label: string }).label
      queueMicrotask(() => host.deliver(WINDOW_ERROR_EVENT, { label, error: '窗口已存在' }, 'host'))
      return null
    })
    host.install('main')
    let page!: ReturnType<typeof useActivityEvents>
    const wrapper = mount(defineComponent({ setup: () => ((page = useActivityEvents()), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    await page.openForm(null)
    const url = String((host.calls.find((c) => c.cmd === 'plugin:webview|create_webview_window')!.args as { options: { url: string } }).options.url)
    const sent = decodeDialogPayload(decodeURIComponent(url.split('payload=')[1]!)) as { idempotencyKey: string }
    expect(page.dialog.open).toBe(true)
    expect(sent.idempotencyKey).toMatch(/\S/)
    expect(page.dialog.key).toBe(sent.idempotencyKey)
    wrapper.unmount()
  })

  async function mountPage() {
    await standIn.reset()
    await signInAs('admin')
    host = new FakeHost()
    host.install('main')
    let page!: ReturnType<typeof useActivityEvents>
    const wrapper = mount(defineComponent({ setup: () => ((page = useActivityEvents()), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    await page.load()
    toasts.length = 0
    return { page, wrapper }
  }
  let host: FakeHost

  test('an event updated in the page whose products then fail is said as updated, its products as not saved', async () => {
    const { page, wrapper } = await mountPage()
    const event = page.rows.value[0]!
    const choice = page.choices.value[0]!
    Object.assign(page.dialog, { open: true, editing: event.event_id, key: 'k-page', createdId: '' })
    page.form.value = { name: '改过的活动', startDate: '2026-05-01', endDate: '2026-05-02', location: '', description: '', rows: [{ productID: choice.id, price: 10 }] }
    await standIn.rule({ method: 'GET', path: `/api/huixiao/events/${event.event_id}/products`, fail: { status: 500, body: { message: '产品服务暂不可用' } }, times: 1 })
    await page.saveForm()
    await expectConsole('error', /products 500 /)
    expect(toasts[0]).toEqual(['error', '活动已更新，活动产品未全部保存：产品服务暂不可用'])
    expect(toasts.map(([, m]) => m)).not.toContain('保存活动失败')
    expect(String((await marketingEventsApi.getHuixiaoEvent(event.event_id)).name)).toBe('改过的活动')
    wrapper.unmount()
  })

  test('a window creation whose product additions fail is said as created; the repeat adds only what is missing', async () => {
    const { page, wrapper } = await mountPage()
    const { ask } = moduleActionAsker(() => host, 'dialog-action-1700000000000-1', PAGE_KEY)
    const ids = page.choices.value.slice(0, 2).map((c) => c.id)
    expect(ids).toHaveLength(2)
    const values = { name: '窗口新活动', start_date: '2026-05-01', end_date: '2026-05-02', product_ids: ids }
    await standIn.rule({ method: 'POST', path: '/api/huixiao/events/*', fail: { status: 500, body: { message: '产品服务暂不可用' } }, times: 1 })
    const first = await ask(SAVE_LABEL, values, { idempotencyKey: 'k-window' })
    await expectConsole('error', /products 500 /)
    expect(first).toMatchObject({ success: false, message: '活动已创建，2 个活动产品未添加：产品服务暂不可用' })
    const again = await ask(SAVE_LABEL, values, { idempotencyKey: 'k-window' })
    expect(again).toMatchObject({ success: true, message: '活动已创建' })
    const made = (await marketingEventsApi.listHuixiaoEvents({ keyword: '窗口新活动', page: 1, per_page: 20 })).data as Array<Record<string, unknown>>
    expect(made).toHaveLength(1)
    const products = (await marketingEventsApi.listHuixiaoEventProducts(String(made[0]!.event_id))) as unknown as Array<Record<string, unknown>>
    expect(products.map((p) => p.product_id).sort()).toEqual([...ids].sort())
    wrapper.unmount()
  })
})
