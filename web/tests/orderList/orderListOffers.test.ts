// The order list page's offers per order: each row's buttons, the detail's actions and a
// click on a button drawn before the order changed follow what the service takes.
import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { modulePages, type ModuleRow } from '../../engine/modulePages'
import { ORDER_ROW_ACTIONS } from '../../orderList/listActions'
import { TEXT_DELETE_KEPT, useOrderActions } from '../../orderList/useOrderActions'
import { ordersApi } from '../../orders/api'
import { orderRecord } from '../../orders/record'
import { freshStores } from '../helpers/signIn'
import { waitUntil } from '../helpers/wait'

const asked = vi.hoisted(() => [] as string[])
const warned = vi.hoisted(() => [] as string[])
vi.mock('element-plus', async (original) => {
  const real = await original<typeof import('element-plus')>()
  return {
    ...real,
    ElMessage: { ...real.ElMessage, warning: vi.fn((message: string) => warned.push(message)) },
    ElMessageBox: { ...real.ElMessageBox, confirm: vi.fn(async (message: string) => (asked.push(message), Promise.reject('cancel'))) },
  }
})

const CODES = ['order.view', 'order.create', 'order.update', 'order.delete', 'order.refund.create', 'order.refund.view', 'finance.order_settlement.view']
const order = (no: string, status: string, money: Record<string, unknown> = {}) =>
  orderRecord({ order_id: `00000000-0000-4000-8000-00000000000${no}`, order_no: `TO${no}`, status, total_amount: 1000, ...money }) as unknown as ModuleRow
const rows = [order('1', 'pending'), order('2', 'cancelled'), order('3', 'deposit_paid', { paid_amount: 400 })]
const action = (key: string) => ORDER_ROW_ACTIONS.find((a) => a.key === key)!

let actions!: ReturnType<typeof useOrderActions>
let wrapper: ReturnType<typeof mount> | null = null
beforeEach(() => {
  freshStores()
  const session = useSessionStore()
  session.user = { ...session.user, user_id: 'u1', is_root: false, role_code: 'staff', permission_codes: CODES }
  asked.length = 0
  warned.length = 0
  vi.spyOn(ordersApi, 'getOrder').mockResolvedValue({ payments: [], refunds: [] })
  const Host = defineComponent({
    setup() {
      actions = useOrderActions({
        definition: () => modulePages.orders,
        rows: () => rows,
        selectedRows: () => [],
        select: () => undefined,
        unselect: () => undefined,
        resetList: () => undefined,
        exportRows: async () => undefined,
      })
      return () => h('div')
    },
  })
  wrapper = mount(Host, { global: { plugins: [getActivePinia()!] } })
})
afterEach(() => {
  wrapper?.unmount()
  vi.restoreAllMocks()
})

test.each<[string, ModuleRow, string[], string[]]>([
  ['an open order', rows[0]!, ['payment_order', 'refund_order', 'delete_order'], ['新增退款']],
  ['a cancelled order', rows[1]!, ['delete_order'], []],
  ['a part-paid order', rows[2]!, ['payment_order', 'refund_order'], ['新增退款']],
])('%s: its buttons and its detail', async (_n, row, money, detailActions) => {
  const keys = actions.rowActionsFor(row).map((a) => a.key)
  expect(keys.filter((k) => ['payment_order', 'refund_order', 'delete_order'].includes(k))).toEqual(money)
  actions.onRowClick(row)
  await waitUntil('the detail', () => expect(actions.detail.open).toBe(true))
  expect(actions.detail.payload?.secondaryActions).toEqual(detailActions)
})

test('a 删除 drawn before the order took a payment asks nothing', async () => {
  actions.onRowAction(rows[2]!, action('delete_order'))
  actions.onRowAction(rows[0]!, action('delete_order'))
  await waitUntil('the one question', () => expect(asked).toEqual(['确定删除「TO1」吗？']))
})

// the list's sums count neither a rejected payment nor a rejected refund; the service keeps such an order
test.each<[string, () => Promise<Record<string, unknown>>, string[], string[]]>([
  ['only a rejected payment', async () => ({ payments: [{ id: 'p1', status: 'rejected', amount: 100 }], refunds: [] }), [], [TEXT_DELETE_KEPT]],
  ['only a rejected refund', async () => ({ payments: [], refunds: [{ id: 'r1', status: 'rejected' }] }), [], [TEXT_DELETE_KEPT]],
  ['no money records', async () => ({ payments: [], refunds: [] }), ['确定删除「TO1」吗？'], []],
  ['a detail that cannot be read', async () => Promise.reject(new Error('offline')), ['确定删除「TO1」吗？'], []],
])('删除 on an order with %s', async (_n, detail, questions, warnings) => {
  vi.mocked(ordersApi.getOrder).mockImplementation(detail)
  actions.onRowAction(rows[0]!, action('delete_order'))
  await waitUntil('the answer', () => expect(asked.length + warned.length).toBe(1))
  expect([asked, warned]).toEqual([questions, warnings])
})
