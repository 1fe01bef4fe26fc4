// The goods pickers against the stand-in: the SKU picker's searches, scans and store changes,
// and the look-up of customers, employees and receiving accounts.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { apiRequest, configureApiClient } from '../../core/api/client'
import GoodsRemoteLookup from '../../goods/components/GoodsRemoteLookup.vue'
import GoodsSkuSelector from '../../goods/components/GoodsSkuSelector.vue'
import type { Option } from '../../goods/purchaseTotal'
import type { SkuRecord } from '../../goods/records'
import { lookupOptions } from '../../goods/remoteLookup'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled, waitUntil } from '../helpers/wait'

interface SkuSetup {
  onVisible: (open: boolean) => void
  onRemote: (query: string) => void
  search: (page: number) => Promise<void>
  scan: () => Promise<void>
  scanText: string
  options: { value: string; label: string; row: SkuRecord | null }[]
  failure: string
}
const setupOf = <T>(wrapper: VueWrapper) => (wrapper.vm as unknown as { $: { setupState: T } }).$.setupState

const toasts = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim())
const skuQueries = async () => (await standIn.requests()).filter((r) => r.path === '/api/goods-skus').map((r) => r.query)
const labelsOf = (setup: SkuSetup) => setup.options.map((o) => o.label)

describe.skipIf(!standInAvailable)('goods pickers', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const stores: Record<string, string> = {}
  beforeAll(async () => {
    await standIn.reset()
    await signInAs('admin')
    for (const s of await apiRequest<{ store_id: string; store_name: string }[]>('stores')) stores[s.store_name] = s.store_id
  })
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
  })
  afterEach(async () => {
    await standIn.clearRules()
    document.body.innerHTML = ''
  })

  const mountSku = (props: Record<string, unknown>) => {
    const wrapper = mount(GoodsSkuSelector, { props, attachTo: document.body })
    return { wrapper, setup: setupOf<SkuSetup>(wrapper) }
  }

  test('without a store nothing is asked: disabled, "请先选择门店", no options', async () => {
    const { wrapper, setup } = mountSku({ allowScan: true, modelValue: 'sku-x' })
    setup.onVisible(true)
    setup.onRemote('颈枕')
    setup.scanText = '6901234500011'
    await setup.scan()
    await flushPromises()
    expect(wrapper.find('.el-select__wrapper').classes()).toContain('is-disabled')
    expect(wrapper.find('.el-select__placeholder').text()).toBe('请先选择门店')
    expect(setup.options).toEqual([])
    // a picker with a store asked after them is the marker: once its answer is in, theirs would be logged too
    const marker = mountSku({ storeId: stores['朝阳总店'] })
    marker.setup.onRemote('普洱')
    await waitUntil('the marker search to land', () => expect(labelsOf(marker.setup)).toEqual(['普洱茶礼盒 · SKU-TEA-357 · 可售 20']))
    expect(await skuQueries()).toEqual([expect.objectContaining({ keyword: '普洱', store_id: stores['朝阳总店'] })])
  })

  test('a search sends the sellable filters and shows stock per store', async () => {
    const { setup } = mountSku({ storeId: stores['朝阳总店'] })
    setup.onVisible(true)
    await waitUntil('the first page of SKUs', () => expect(setup.options.length).toBeGreaterThan(0))
    expect(await skuQueries()).toEqual([
      { page: '1', per_page: '20', store_id: stores['朝阳总店'], status: 'active', goods_status: 'active', available_only: 'true' },
    ])
    const labels = labelsOf(setup)
    expect(labels).toContain('U 型记忆棉颈枕 · SKU-PILLOW-01 · 可售 30')
    expect(labels).toContain('境外随身 WiFi 日租 · SKU-WIFI-DAY · 不跟踪库存')
    expect(labels.some((l) => l.startsWith('折叠晴雨伞'))).toBe(false)
  })

  test('without a required store and without the filter, stock is unknown and unsellable goods show', async () => {
    const { setup } = mountSku({ requireStore: false, availableOnly: false })
    setup.onRemote('  晴雨伞 ')
    await waitUntil('the umbrella found', () => expect(labelsOf(setup)).toEqual(['折叠晴雨伞 · SKU-UMB-01 · 库存待加载']))
    expect(await skuQueries()).toEqual([{ page: '1', per_page: '20', keyword: '晴雨伞' }])
  })

  test('a superseded search never lands, the later one does', async () => {
    const { setup } = mountSku({ storeId: stores['朝阳总店'] })
    await standIn.rule({ path: '/api/goods-skus', holdUntilReleased: true, times: 1 })
    setup.onRemote('颈枕')
    // the held request is the first search's; the second one supersedes it
    await waitUntil('the first search at the stand-in', async () => expect((await skuQueries()).map((q) => q.keyword)).toEqual(['颈枕']))
    setup.onRemote('普洱')
    const tea = ['普洱茶礼盒 · SKU-TEA-357 · 可售 20']
    await waitUntil('the later search to land', () => expect(labelsOf(setup)).toEqual(tea))
    // the superseded answer arrives only now, and is dropped
    expect((await standIn.release()).released).toBe(1)
    await domSettled()
    await flushPromises()
    expect(labelsOf(setup)).toEqual(tea)
  })

  test.each([
    ['two rows never select either', '朝阳总店', '6901234500042', true, '条码重复，请使用商品名称或系统 SKU 人工选择'],
    ['no row', '朝阳总店', 'NO-SUCH-CODE', true, '未找到该条码或 SKU，请人工搜索核对'],
    ['out of stock in the store', '海淀门店', '6901234500028', true, '该商品未上架、已停用或当前门店缺货，请人工核对'],
    ['goods taken off sale', '朝阳总店', 'SKU-UMB-01', true, '该商品未上架、已停用或当前门店缺货，请人工核对'],
    ['out of stock, but anything may be picked', '海淀门店', '6901234500028', false, ''],
    ['one sellable row', '海淀门店', ' SKU-PILLOW-01 ', true, ''],
  ])('scan: %s', async (_, store, code, availableOnly, warning) => {
    const { wrapper, setup } = mountSku({ storeId: stores[store], allowScan: true, availableOnly })
    setup.scanText = code
    // the scan ends with its answer handled
    await setup.scan()
    await flushPromises()
    expect(await skuQueries()).toEqual([{ page: '1', per_page: '2', scan_code: code.trim(), store_id: stores[store] }])
    if (warning) {
      expect(toasts()).toEqual([warning])
      expect(wrapper.emitted('update:modelValue')).toBeUndefined()
      expect(setup.scanText).toBe(code)
      return
    }
    const picked = wrapper.emitted('selected')![0]![0] as SkuRecord
    expect(wrapper.emitted('update:modelValue')).toEqual([[picked.sku_id]])
    expect(setup.options.map((o) => o.value)).toEqual([picked.sku_id])
    expect(setup.scanText).toBe('')
    expect(toasts()).toEqual([])
  })

  test('a store change clears the selection and the list, the next search asks the new store; a first store does not', async () => {
    const { wrapper, setup } = mountSku({ storeId: stores['朝阳总店'] })
    setup.onRemote('颈枕')
    await waitUntil('the pillow found', () => expect(setup.options.length).toBeGreaterThan(0))
    const pillow = setup.options[0]!.value
    await wrapper.setProps({ modelValue: pillow })
    await wrapper.setProps({ storeId: stores['海淀门店'] })
    await flushPromises()
    expect(wrapper.emitted('update:modelValue')).toEqual([['']])
    expect(setup.options).toEqual([{ value: pillow, label: '已选商品', row: null }])
    setup.onVisible(true)
    await waitUntil('a search of the new store', async () => expect((await skuQueries()).at(-1)).toMatchObject({ page: '1', store_id: stores['海淀门店'] }))

    const keep = mountSku({ storeId: stores['朝阳总店'], modelValue: pillow, resetOnStoreChange: false, selectedLabel: '颈枕（原单）' })
    await keep.wrapper.setProps({ storeId: stores['海淀门店'] })
    expect(keep.wrapper.emitted('update:modelValue')).toBeUndefined()
    expect(keep.setup.options).toEqual([{ value: pillow, label: '颈枕（原单）', row: null }])

    // a record read after mounting: its store arrives with (or after) its SKU, which stays
    const record = mountSku({ selectedLabel: '颈枕（草稿）' })
    await record.wrapper.setProps({ storeId: stores['朝阳总店'], modelValue: pillow })
    await flushPromises()
    expect(record.wrapper.emitted('update:modelValue')).toBeUndefined()
    expect(record.setup.options).toEqual([{ value: pillow, label: '颈枕（草稿）', row: null }])
    await record.wrapper.setProps({ storeId: stores['海淀门店'] })
    expect(record.wrapper.emitted('update:modelValue')).toEqual([['']])
  })

  test('failures: the message in the empty slot and a warning; bridged without a goods window', async () => {
    const { setup } = mountSku({ storeId: stores['朝阳总店'] })
    await standIn.rule({ path: '/api/goods-skus', fail: { status: 500, body: { code: 500, message: '库存服务维护中', data: null } }, times: 1 })
    setup.onVisible(true)
    await waitUntil('the failure in the picker', () => expect(setup.failure).toBe('库存服务维护中'))
    await expectConsole('error', /^GET http:\/\/127\.0\.0\.1:\d+\/api\/goods-skus\?.* 500 /)
    expect(setup.options).toEqual([])
    expect(toasts()).toEqual(['库存服务维护中'])

    const bridged = mountSku({ storeId: stores['朝阳总店'], bridge: true })
    bridged.setup.onVisible(true)
    // its search ends in the bridge's refusal, never at the service
    await waitUntil('the bridge refusal', () => expect(bridged.setup.failure).toBe('当前窗口不支持主窗口商品请求'))
    expect(await skuQueries()).toHaveLength(1)
  })

  test.each([
    ['customer', '/api/customers'],
    ['employee', '/api/employees'],
  ] as const)('look-up of %s: active rows, 20 a page, a keyword from page 1', async (kind, path) => {
    const wrapper = mount(GoodsRemoteLookup, { props: { kind, modelValue: 'preset-id' }, attachTo: document.body })
    const setup = setupOf<{ onVisible: (o: boolean) => void; onRemote: (q: string) => void; onChange: (v: unknown) => void; options: Option[] }>(wrapper)
    expect(setup.options[0]).toEqual({ value: 'preset-id', label: `已选${{ customer: '客户', employee: '员工', account: '收款账户' }[kind]}（搜索可更换）` })
    setup.onVisible(true)
    await waitUntil('the first page of the look-up', () => expect(setup.options.length).toBeGreaterThan(1))
    const sent = (await standIn.requests()).filter((r) => r.path === path).map((r) => r.query)
    expect(sent).toEqual([{ page: '1', per_page: '20', status: 'active' }])
    const loaded = setup.options.slice(1)
    expect(loaded.length).toBeGreaterThan(0)
    expect(loaded.every((o) => o.value && o.label)).toBe(true)
    setup.onChange(loaded[0]!.value)
    expect(wrapper.emitted('update:modelValue')).toEqual([[loaded[0]!.value]])
    expect(wrapper.emitted('selected')).toEqual([[loaded[0]]])
    setup.onRemote(' 王 ')
    await waitUntil('the keyword search', async () =>
      expect((await standIn.requests()).filter((r) => r.path === path).at(-1)!.query).toEqual({ page: '1', per_page: '20', keyword: '王', status: 'active' }),
    )
  })

  test.each([
    ['customer', [{ customer_id: 'c1', customer_name: '王芳' }, { id: 'c2' }], [{ value: 'c1', label: '王芳' }, { value: 'c2', label: '未命名客户' }]],
    ['employee', [{ user_id: 'u1', real_name: '李静' }, { employee_id: '', username: 'x' }], [{ value: 'u1', label: '李静' }]],
    ['account', [{ receiving_account_id: 'a1', bank_name: '招商银行' }, { id: 'a2', account_alias: '门店微信', name: '微信' }], [{ value: 'a1', label: '招商银行' }, { value: 'a2', label: '门店微信' }]],
  ] as const)('look-up options of %s', (kind, rows, options) => {
    expect(lookupOptions(kind, rows)).toEqual(options)
  })

  test('a failed look-up shows its text with a retry that asks again', async () => {
    await standIn.rule({ path: '/api/customers', fail: { status: 503, body: { code: 503, message: '', data: null } }, times: 1 })
    const wrapper = mount(GoodsRemoteLookup, { props: { kind: 'customer', initialLabel: '张三' }, attachTo: document.body })
    const setup = setupOf<{ onVisible: (o: boolean) => void; error: string; search: { run: () => Promise<void> } }>(wrapper)
    setup.onVisible(true)
    await waitUntil('the look-up failure', () => expect(setup.error).toBeTruthy())
    await expectConsole('error', /^GET http:\/\/127\.0\.0\.1:\d+\/api\/customers\?.* 503 /)
    await setup.search.run()
    expect(setup.error).toBe('')
  })
})
