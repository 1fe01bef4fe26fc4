// The price-rule form sends one key per opened form: a failed save and its retry share it,
// opening a rule again starts a new one.
import { mount } from '@vue/test-utils'
import { afterEach, expect, test, vi } from 'vitest'
import GoodsPriceWorkspace from '../../goods/catalogue/GoodsPriceWorkspace.vue'
import { goodsDialogBridge } from '../../goods/goodsDialogBridge'
import type { GoodsWindowPayload } from '../../goods/window/modes'
import { expectConsole } from '../helpers/console'
import { waitUntil } from '../helpers/wait'

vi.mock('../../shell/workbench/toast', async (original) => ({ ...(await original<typeof import('../../shell/workbench/toast')>()), toast: () => undefined }))

afterEach(() => vi.restoreAllMocks())

test('a retry of the same rule form keeps its key; editing the rule again has another', async () => {
  const rule = { id: 'R1', sku_id: 'S1', scope_kind: 'store', target_id: 'T1', cash_price: '9.90', enabled: true, revision: 1, goods_name: '茶' }
  vi.spyOn(goodsDialogBridge, 'list').mockResolvedValue({ data: [rule], total: 1 } as never)
  const save = vi.spyOn(goodsDialogBridge, 'save').mockRejectedValueOnce(new Error('超时')).mockResolvedValue(rule as never)
  const payload = { stores: [{ value: 'T1', label: '王府井店' }] } as unknown as GoodsWindowPayload
  const w = mount(GoodsPriceWorkspace, { props: { payload, record: null, bridge: false }, attachTo: document.body })
  const editRule = async () => {
    await waitUntil('listed', () => expect(w.find('.goods-prices__edit').exists()).toBe(true))
    await w.find('.goods-prices__edit').trigger('click')
  }
  const press = async (n: number) => {
    await w.find('.goods-prices__save').trigger('click')
    await waitUntil(`save ${n}`, () => expect(save).toHaveBeenCalledTimes(n))
  }
  await editRule()
  await press(1)
  await press(2)
  await editRule()
  await press(3)
  const keys = save.mock.calls.map((c) => c[1])
  expect(keys[0]).toMatch(/^goods-prices:/)
  expect([keys[1], keys[2] === keys[0]]).toEqual([keys[0], false])
  w.unmount()
  // the shared paged table's pagination warns of its size option
  await expectConsole('warn', /el-pagination/, { optional: true })
})
