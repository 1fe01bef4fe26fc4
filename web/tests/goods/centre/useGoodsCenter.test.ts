// The goods centre's state against the stand-in: queries per page, a superseded answer dropped,
// the page beyond the total, the route filters of the inventory page, category creation once
// per name whatever the letter case, and the reload notices each page hears.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { configureApiClient } from '../../../core/api/client'
import type { GoodsPageKey } from '../../../goods/centre/rules'
import { useGoodsCenter } from '../../../goods/centre/useGoodsCenter'
import { goodsReloadNotice } from '../../../goods/topics'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { domSettled, waitUntil } from '../../helpers/wait'

describe.skipIf(!standInAvailable)('goods centre state against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
  })
  afterEach(async () => {
    uninstallHost()
    await standIn.clearRules()
  })

  async function mountCentre(key: GoodsPageKey, path = '/goods/products') {
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push(path)
    const pageKey = ref<GoodsPageKey>(key)
    let centre!: ReturnType<typeof useGoodsCenter>
    const Host = defineComponent({
      setup() {
        centre = useGoodsCenter(pageKey)
        void centre.start()
        return () => h('div')
      },
    })
    const wrapper = mount(Host, { global: { plugins: [getActivePinia()!, router] } })
    await waitUntil('the goods list to load', () => expect(centre.loading.value).toBe(false))
    await flushPromises()
    return { wrapper, centre, pageKey }
  }
  const listed = async (path: string) => (await standIn.requests()).filter((r) => r.method === 'GET' && r.path === path).map((r) => r.query)

  test('inventory: route filters, the stock filter as flags, an empty page beyond the total moves back', async () => {
    const { wrapper, centre } = await mountCentre('goods-inventory', '/goods/inventory?status=low&keyword=%20登机箱%20&store_id=')
    expect(centre.filters).toMatchObject({ status: 'low', keyword: '登机箱', store_id: '' })
    expect((await listed('/api/goods-inventory')).at(-1)).toEqual({ page: '1', per_page: '20', keyword: '登机箱', low_stock: 'true' })
    expect(centre.rows.value.map((r) => r.goods_name)).toEqual(['20 寸登机箱'])
    centre.setPage(4)
    await waitUntil('page 1', () => expect(centre.page.value).toBe(1))
    await waitUntil('one row', () => expect(centre.rows.value).toHaveLength(1))
    wrapper.unmount()
  })

  test('a slow answer is dropped for the newer one; changing the page key clears the filters', async () => {
    const { wrapper, centre, pageKey } = await mountCentre('goods-products')
    await standIn.rule({ method: 'GET', path: '/api/goods', holdUntilReleased: true, times: 1 })
    centre.filters.keyword = '颈枕'
    centre.reloadFromFirst()
    await flushPromises()
    centre.filters.keyword = '普洱'
    centre.reloadFromFirst()
    const names = () => centre.rows.value.map((r) => r.name)
    await waitUntil('the search result', () => expect(names()).toEqual(['普洱茶礼盒']))
    // the superseded answer arrives only now, and is dropped
    expect((await standIn.release()).released).toBe(1)
    await domSettled()
    await flushPromises()
    expect(names()).toEqual(['普洱茶礼盒'])
    pageKey.value = 'goods-purchases'
    await waitUntil('the statuses', () => expect(centre.rows.value.map((r) => r.status).sort()).toEqual(['draft', 'received', 'received', 'received', 'received', 'received', 'received']))
    expect(centre.filters.keyword).toBe('')
    expect((await listed('/api/goods-purchases')).at(-1)).toEqual({ page: '1', per_page: '20' })
    wrapper.unmount()
  })

  test('a category typed again in other letter case is not created twice', async () => {
    const { wrapper, centre } = await mountCentre('goods-products')
    expect(await centre.createCategory('  Souvenirs ')).toBe('商品分类已创建')
    expect(await centre.createCategory('SOUVENIRS')).toBe('该商品分类已存在')
    await expect(centre.createCategory('  ')).rejects.toThrow('请输入分类名称')
    const posted = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/goods/categories')
    expect(posted.map((r) => r.body)).toEqual([{ name: 'Souvenirs', sort: 4 }])
    wrapper.unmount()
  })

  test.each<[GoodsPageKey, string, boolean]>([
    ['goods-inventory', 'inventory', true],
    ['goods-inventory', 'purchases', false],
    ['goods-stocktakes', 'stocktakes', true],
    ['goods-products', 'categories', true],
    ['goods-purchases', 'orders', false],
  ])('%s reloads on %s: %s', async (key, scope, reloads) => {
    const host = new FakeHost()
    host.install('main')
    const path = { 'goods-products': '/api/goods', 'goods-purchases': '/api/goods-purchases', 'goods-inventory': '/api/goods-inventory', 'goods-stocktakes': '/api/goods-stocktakes' }[key]
    const { wrapper } = await mountCentre(key)
    const before = (await listed(path)).length
    host.deliver(goodsReloadNotice.event, { scope }, 'dialog-goods-1700000000000-1')
    // every page reloads on a category change: that reload, asked for after, is the barrier
    host.deliver(goodsReloadNotice.event, { scope: 'categories' }, 'dialog-goods-1700000000000-1')
    const expected = (reloads ? 1 : 0) + 1
    await waitUntil('the reload after the category notice', async () => expect((await listed(path)).length - before).toBeGreaterThanOrEqual(expected))
    expect((await listed(path)).length - before).toBe(expected)
    wrapper.unmount()
  })
})
