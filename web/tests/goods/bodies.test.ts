// Goods window bodies against the stand-in, their requests going through a requester that
// runs the main window's dispatcher: the goods form's order of requests, and a stock-in whose
// first answer is lost booking the stock once.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { apiRequest, configureApiClient } from '../../core/api/client'
import GoodsFormBody from '../../goods/catalogue/GoodsFormBody.vue'
import { runGoodsAction } from '../../goods/dispatcher'
import type { GoodsAction } from '../../goods/dialogActions'
import { installGoodsRequester } from '../../goods/goodsDialogBridge'
import GoodsPurchaseEditBody from '../../goods/purchases/GoodsPurchaseEditBody.vue'
import GoodsStockInBody from '../../goods/purchases/GoodsStockInBody.vue'
import { readGoodsWindowPayload } from '../../goods/window/modes'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'
import { expectConsole } from '../helpers/console'

const toasts: Array<[string, string]> = []
vi.mock('../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))
const GoodsDocumentAttachments = (await import('../../goods/purchases/GoodsDocumentAttachments.vue')).default

type Body = { submit: () => Promise<{ action: string; data: unknown }> }
const writes = async () => (await standIn.requests()).filter((r) => r.method !== 'GET' && r.path.startsWith('/api/goods'))

describe.skipIf(!standInAvailable)('goods window bodies', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let asked: string[] = []
  let lose = 0
  let uninstall = () => {}
  beforeAll(async () => {
    await standIn.reset()
  })
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
    asked = []
    uninstall = installGoodsRequester(async (action, payload) => {
      asked.push(action)
      if (action === 'confirm-risk') return true
      const answer = await runGoodsAction(action as GoodsAction, payload)
      // the service booked it, but the answer never reaches the window
      if (lose > 0) {
        lose -= 1
        throw new Error('主窗口未返回商品结果，请关闭后重新打开页面')
      }
      return answer
    })
  })
  afterEach(() => {
    uninstall()
    document.body.innerHTML = ''
  })

  test('the goods form: a typed category first, the write without the status, then the status', async () => {
    const goods = (await apiRequest<{ data: Record<string, unknown>[] }>('goods', { query: { keyword: '东南亚流量卡' } })).data[0]!
    const payload = readGoodsWindowPayload({ mode: 'goods-form', id: goods.goods_id, categories: [{ value: 'c-x', label: 'Local Food' }] })!
    const wrapper = mount(GoodsFormBody, { props: { payload, record: goods, bridge: true }, attachTo: document.body })
    const setup = (wrapper.vm as unknown as { $: { setupState: { form: Record<string, unknown> } } }).$.setupState
    Object.assign(setup.form, { category_id: '电子卡券', status: 'active', sale_price: '49.90' })
    await (wrapper.vm as unknown as Body).submit()
    expect(asked).toEqual(['confirm-risk', 'create-category', 'update-goods', 'update-goods-status'])
    const sent = await writes()
    expect(sent.map((r) => `${r.method} ${r.path.replace(String(goods.goods_id), ':id')}`)).toEqual(['POST /api/goods/categories', 'PUT /api/goods/:id', 'POST /api/goods/:id/status'])
    expect(sent[1]!.body).not.toHaveProperty('status')
    const created = (sent[0]!.body as { name: string; sort: number })
    expect(created).toEqual({ name: '电子卡券', sort: 2 })
    expect(sent[2]!.body).toEqual({ status: 'active' })

    // a price of three decimals never leaves the form
    Object.assign(setup.form, { sale_price: '1.234' })
    await standIn.clearRequests()
    await expect((wrapper.vm as unknown as Body).submit()).rejects.toThrow('销售价需为最多两位小数的非负金额')
    expect(await writes()).toEqual([])
  })

  test('the goods form: goods saved but its status refused is said as saved; the repeat sends only the status', async () => {
    const goods = (await apiRequest<{ data: Record<string, unknown>[] }>('goods', { query: { keyword: '东南亚流量卡' } })).data[0]!
    const payload = readGoodsWindowPayload({ mode: 'goods-form', id: goods.goods_id, categories: [] })!
    const wrapper = mount(GoodsFormBody, { props: { payload, record: goods, bridge: true }, attachTo: document.body })
    const setup = (wrapper.vm as unknown as { $: { setupState: { form: Record<string, unknown> } } }).$.setupState
    Object.assign(setup.form, { status: setup.form.status === 'inactive' ? 'active' : 'inactive', description: '改过的说明' })
    const statusPath = `/api/goods/${String(goods.goods_id)}/status`
    await standIn.rule({ method: 'POST', path: statusPath, fail: { status: 500, body: { message: '状态服务暂不可用' } }, times: 1 })
    await expect((wrapper.vm as unknown as Body).submit()).rejects.toThrow('商品资料已保存，状态修改失败：状态服务暂不可用')
    await expectConsole('error', /status 500 /, { optional: true })
    await standIn.clearRequests()
    asked = []
    await (wrapper.vm as unknown as Body).submit()
    expect(asked).toEqual(['confirm-risk', 'update-goods-status'])
    expect((await writes()).map((r) => `${r.method} ${r.path}`)).toEqual([`POST ${statusPath}`])
    expect((await apiRequest<Record<string, unknown>>(`goods/${String(goods.goods_id)}`)).description).toBe('改过的说明')
  })

  test('a stock-in whose answer was lost is retried with the same key and books once', async () => {
    const stores = await apiRequest<{ store_id: string; store_name: string }[]>('stores')
    const payload = readGoodsWindowPayload({
      mode: 'purchase-form', purchaseStockInAllowed: true, stores: stores.map((s) => ({ value: s.store_id, label: s.store_name })),
      suppliers: [{ value: (await apiRequest<{ data: { supplier_id: string }[] }>('goods-suppliers', { query: { keyword: '云南' } })).data[0]!.supplier_id, label: '云南山货供应链有限公司' }],
    })!
    const wrapper = mount(GoodsStockInBody, { props: { payload, record: null, bridge: true }, attachTo: document.body })
    const setup = (wrapper.vm as unknown as { $: { setupState: { form: Record<string, unknown> } } }).$.setupState
    Object.assign(setup.form, { goods_supplier_id: payload.suppliers[0]!.value, supplier_name: '云南山货供应链有限公司', goods_name: '速干毛巾', qty: 3, unit_price: '12.345' })
    await expect((wrapper.vm as unknown as Body).submit()).rejects.toThrow('含税单价需为最多两位小数的非负金额')
    expect(asked).toEqual([])
    setup.form.unit_price = '6.00'
    lose = 1
    await expect((wrapper.vm as unknown as Body).submit()).rejects.toThrow('主窗口未返回商品结果')
    const retried = await (wrapper.vm as unknown as Body).submit()
    await flushPromises()
    const posts = (await writes()).filter((r) => r.path === '/api/goods-purchases/stock-in')
    expect(posts).toHaveLength(2)
    expect((posts[0]!.body as { idempotency_key: string }).idempotency_key).toBe((posts[1]!.body as { idempotency_key: string }).idempotency_key)
    const rows = (await apiRequest<{ data: { on_hand: number }[] }>('goods-inventory', { query: { keyword: '速干毛巾' } })).data
    expect(rows.map((r) => r.on_hand)).toEqual([3])
    expect((retried.data as { payable_amount: string }).payable_amount).toBe('18.00')
  })

  test('a draft edited in the page reads its record after mounting: the lines keep their SKUs when its store arrives, an untouched save sends them back', async () => {
    const stores = await apiRequest<{ store_id: string; store_name: string }[]>('stores')
    const drafts = (await apiRequest<{ data: Record<string, unknown>[] }>('goods-purchases', { query: { status: 'draft' } })).data
    const draft = await apiRequest<Record<string, unknown>>(`goods-purchases/${String(drafts.find((d) => d.status === 'draft')!.purchase_id)}`)
    const lines = (draft.items as Record<string, unknown>[]).map((i) => [i.sku_id, i.qty, i.unit_price])
    expect(lines).toEqual([[expect.any(String), 10, '18.00']])
    const payload = readGoodsWindowPayload({
      mode: 'purchase-edit', id: draft.purchase_id, stores: stores.map((s) => ({ value: s.store_id, label: s.store_name })),
      suppliers: [{ value: String(draft.supplier_id ?? draft.goods_supplier_id), label: String(draft.supplier_name ?? '') }],
    })!
    // the in-page dialog: no record handed over, requests straight to the service
    const wrapper = mount(GoodsPurchaseEditBody, { props: { payload, record: null, bridge: false }, attachTo: document.body })
    const setup = (wrapper.vm as unknown as { $: { setupState: { form: { store_id: string; lines: { sku_id: string; qty: number; unit_price: string }[] } } } }).$.setupState
    await waitUntil('the draft read', () => expect(setup.form.store_id).toBe(draft.store_id))
    await flushPromises()
    expect(setup.form.lines.map((l) => [l.sku_id, l.qty, l.unit_price])).toEqual(lines)
    expect(wrapper.text()).toContain('采购含税合计：￥180.00（共 10 件）')
    await standIn.clearRequests()
    await (wrapper.vm as unknown as Body).submit()
    const put = (await writes()).filter((r) => r.method === 'PUT')
    expect(put.map((r) => (r.body as { items: Record<string, unknown>[] }).items.map((i) => [i.sku_id, i.qty, i.unit_price]))).toEqual([lines])
  })

  test('an attachment uploaded whose link then fails is said as uploaded; choosing it again only links it', async () => {
    const purchase = (await apiRequest<{ data: Record<string, unknown>[] }>('goods-purchases', { query: { status: 'draft' } })).data[0]!
    const id = String(purchase.purchase_id)
    const wrapper = mount(GoodsDocumentAttachments, { props: { type: 'purchase', id, bridge: false, editable: true }, attachTo: document.body })
    await flushPromises()
    toasts.length = 0
    const file = new File(['a,b\n1,2\n'], '对账单.csv', { type: 'text/csv', lastModified: 1 })
    const choose = async () => {
      const input = wrapper.find('input[type="file"]')
      Object.defineProperty(input.element, 'files', { value: [file], configurable: true })
      await input.trigger('change')
    }
    const linkPath = `/api/goods-purchases/${id}/attachments`
    await standIn.rule({ method: 'POST', path: linkPath, fail: { status: 500, body: { message: '附件服务暂不可用' } }, times: 1 })
    await standIn.clearRequests()
    await choose()
    await waitUntil('the partial notice', () => expect(toasts).toEqual([['warning', expect.stringMatching(/^附件已上传，关联到当前单据失败：/)]]))
    await expectConsole('error', /attachments 500 /)
    await choose()
    await waitUntil('the link', () => expect(toasts.at(-1)).toEqual(['success', '附件已关联到当前单据']))
    const posts = (await standIn.requests()).filter((r) => r.method === 'POST').map((r) => r.path)
    expect(posts).toEqual(['/api/files/upload', linkPath, linkPath])
    wrapper.unmount()
  })
})
