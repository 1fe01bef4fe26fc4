// The order window's 确认交付: the question names the delivery, and a question main refuses is
// shown, not dropped.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, expect, test, vi } from 'vitest'
import { installGoodsRequester } from '../../../goods/goodsDialogBridge'

const toasts: string[] = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => void toasts.push(`${kind}: ${message}`),
}))
const GoodsOrderActions = (await import('../../../goods/orders/GoodsOrderActions.vue')).default

let remove = () => undefined as void
afterEach(() => {
  remove()
  toasts.length = 0
})

test.each<[string, (action: string) => Promise<unknown>, string[], string[]]>([
  ['main refuses the question', async (action) => Promise.reject(new Error(action === 'confirm-risk' ? '当前账号无权执行该商品操作' : '')), ['confirm-risk'], ['warning: 当前账号无权执行该商品操作']],
  ['the user says no', async () => false, ['confirm-risk'], []],
])('确认交付 when %s', async (_name, answer, sent, shown) => {
  const asked: [string, Record<string, unknown>][] = []
  remove = installGoodsRequester(async (action, payload) => (asked.push([action, payload as Record<string, unknown>]), answer(action)))
  const bar = mount(GoodsOrderActions, { props: { order: { goods_order_id: 'o1', status: 'paid' }, bridge: true, canFulfill: true } })
  await bar.find('.goods-order-actions__fulfil').trigger('click')
  await flushPromises()
  expect(asked.map(([action]) => action)).toEqual(sent)
  expect(asked[0]![1]).toMatchObject({ about: 'fulfill-order', title: '确认商品交付' })
  expect(toasts).toEqual(shown)
  bar.unmount()
})
