// The order detail in the record-detail view against the stand-in: in the page (browser mode)
// it reads the order itself and printing only warns; in the desktop's main window it reads
// through the main window's own shell and prints the tenant's layout through the host.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { enterpriseApi } from '../../../enterprise/api'
import { BOLD_OFF, BOLD_ON } from '../../../enterprise/receiptPrint'
import { buildOrderDetail } from '../../../engine/orderDetail'
import ModuleDetailDialog from '../../../engine/ModuleDetailDialog.vue'
import { ordersApi } from '../../../orders/api'
import OrderDetailPanel from '../../../orders/components/OrderDetailPanel.vue'
import { TEXT_PRINT_BROWSER, TEXT_PRINT_NO_ORDER, TEXT_PRINT_SENT } from '../../../orders/detail/rules'
import { startOrderDetailResponder } from '../../../orders/settlement/shellHandlers'
import { expectConsole, notOkAnswer } from '../../helpers/console'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const global = { components: { ElDialog: WebModeDialog } }
/** The panel's code loads on first use: wait until its order is shown (the order and the tenant's settings come together). */
const shown = async () => {
  await waitUntil('the order shown in its panel', () => expect(document.querySelector('[data-field="order_no"]')).not.toBeNull())
  await flushPromises()
}
const lastToast = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim()).at(-1)
const toastOf = (text: string) => waitUntil(`the toast "${text}"`, () => expect(lastToast()).toBe(text))
const tabLabels = () => [...document.querySelectorAll('.order-detail-tabs .el-tabs__item')].map((t) => t.textContent?.trim())
const cells = (table: string, column: string) => [...document.querySelectorAll(`[data-table="${table}"] td[data-column="${column}"]`)].map((c) => c.textContent?.trim())
const click = async (selector: string) => {
  document.querySelector<HTMLButtonElement>(selector)!.click()
  await flushPromises()
}

afterEach(() => {
  uninstallHost()
  document.body.innerHTML = ''
})

describe.skipIf(!standInAvailable)('OrderDetailPanel against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let order: Record<string, unknown> = {}
  beforeAll(async () => {
    await standIn.reset()
    await signInAs('admin')
    // an order with a refund, a package and an adult with an identity number
    const orders = await ordersApi.listOrders({ per_page: 500 })
    const id = orders.data.find((o) => o.status === 'refunded')!.order_id
    order = await ordersApi.getOrder(String(id))
    const info = await enterpriseApi.getEnterpriseInfo()
    await enterpriseApi.updateEnterpriseInfo({
      receipt_print_settings: { ...(info.receipt_print_settings as object), title: '青禾\u001b@小票', copies: 2, cut_paper: true, line_width: 24 },
    } as never)
  })

  const mountDetail = (initialOrderTab?: string) => {
    // the row as the order list hands it over, its amount as the service sends it
    const row = { id: order.order_id, order_no: order.order_no, total_amount: order.total_amount }
    const payload = buildOrderDetail({} as never, row, initialOrderTab ? { label: '最终结算' } : undefined)
    return mount(ModuleDetailDialog, { props: { modelValue: true, payload }, global, attachTo: document.body })
  }

  test('in the page: sections, tab counts, masks, accounts; printing warns and calls nothing', async () => {
    const wrapper = mountDetail()
    await shown()
    const tourists = (order.tourists as unknown[]).length
    expect(tabLabels()).toEqual([
      `游客信息（${tourists}）`, '优惠券信息', `收款与入账（${(order.payments as unknown[]).length}）`,
      `自选包（${(order.selected_fee_packages as unknown[]).length}）`, `退款信息（1）`, '最终结算',
    ])
    expect(document.querySelector('[data-field="order_no"] dd')?.textContent).toBe(order.order_no)
    // the header card and the panel below write the order's amount alike
    const headerAmount = document.querySelector('[data-summary-key="total_amount"] .module-detail-summary__value')?.textContent?.trim()
    expect(headerAmount).toMatch(/^￥\d{1,3}(,\d{3})*\.\d{2}$/)
    expect(document.querySelector('[data-field="total_amount"] dd')?.textContent?.trim()).toBe(headerAmount)
    expect(cells('tourists', 'id_card')[0]).toMatch(/^\d{6}\*{8}\d{3}[\dX]$/)
    await click('#tab-payments')
    // seeded snapshots (one as an object, one as JSON text) name the account as it is masked
    await waitUntil('the payments tab', () =>
      expect(cells('payments', 'account').join('|')).toMatch(/微信收款 · 微信支付商户号 · 北京青禾国际旅行社有限公司 · \*\*\*\* \*\*\*\* 2345|旧一般户 · 中国银行北京海淀支行/),
    )
    await click('#tab-refunds')
    await waitUntil('the refunds tab', () => expect(cells('refunds', 'account')).toEqual(['微信收款 · 微信支付商户号 · 北京青禾国际旅行社有限公司 · **** **** 2345']))

    await click('.order-action-print')
    await toastOf(TEXT_PRINT_BROWSER)
    // the page-print block carries the print moment and the title without its control character
    expect(document.querySelector('[data-testid="order-receipt-print"] h1')?.textContent).toBe('青禾@小票')
    expect(document.querySelector('[data-line="printed_at"]')?.textContent).toMatch(/^打印时间：\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    wrapper.unmount()
  })

  test('an order that cannot be read leaves its message in the panel, and printing refuses', async () => {
    const payload = buildOrderDetail({} as never, { id: '00000000-0000-4000-8000-000000000000', order_no: 'TO0' })
    const wrapper = mount(ModuleDetailDialog, { props: { modelValue: true, payload }, global, attachTo: document.body })
    await waitUntil('the failure in the panel', () => expect(document.querySelector('[data-testid="order-detail-failure"]')).not.toBeNull())
    expect(document.querySelector('[data-testid="order-detail-failure"]')?.textContent).toMatch(/\S/)
    await expectConsole('error', notOkAnswer('GET', '/api/orders/00000000-0000-4000-8000-000000000000', 404))
    await click('.order-action-print')
    await toastOf(TEXT_PRINT_NO_ORDER)
    wrapper.unmount()
  })

  test('an order read still under way when the panel loses its order: the panel is no longer busy, and the late answer shows nothing', async () => {
    const id = String(order.order_id)
    await standIn.rule({ path: `/api/orders/${id}`, holdUntilReleased: true, times: 1 })
    const read = vi.spyOn(ordersApi, 'getOrder')
    const wrapper = mount(OrderDetailPanel, { props: { orderId: id }, global, attachTo: document.body })
    const busy = () => document.querySelector('[data-testid="order-detail-panel"]')?.getAttribute('aria-busy')
    await waitUntil('the read held', async () => expect((await standIn.held()).waiting).toBe(1))
    expect(busy()).toBe('true')
    await wrapper.setProps({ orderId: '' })
    expect(busy()).toBe('false')
    await standIn.release()
    await read.mock.results[0]!.value
    await flushPromises()
    expect([busy(), document.querySelector('[data-field="order_no"]')]).toEqual(['false', null])
    read.mockRestore()
    wrapper.unmount()
  })

  test('opened for the settlement, the settlement tab comes first', async () => {
    const wrapper = mountDetail('settlement')
    await shown()
    expect(document.querySelector('.order-detail-tabs .el-tabs__item.is-active')?.textContent?.trim()).toBe('最终结算')
    expect(document.querySelector('[data-testid="order-settlement-panel"]')).not.toBeNull()
    // its own reads end before the panel goes
    await waitUntil('the settlement panel read', () => expect(document.querySelector('[data-testid="order-settlement-panel"] .el-button.is-loading')).toBeNull())
    wrapper.unmount()
  })

  test("in the desktop's main window: read through its own shell, printed through the host; the host's failure text is shown", async () => {
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderDetailResponder()
    const printed: Record<string, unknown>[] = []
    host.on('print_yida_yd583_receipt', (args) => {
      printed.push(args!)
      if (printed.length === 2) throw '打印机未连接：未找到 YiDa YD583'
      return null
    })
    const wrapper = mountDetail()
    await shown()
    expect(host.sent.some((s) => s.event === 'larkspan:order-detail:result')).toBe(true)
    expect(document.querySelector('[data-field="order_no"] dd')?.textContent).toBe(order.order_no)

    await click('.order-action-print')
    await toastOf(TEXT_PRINT_SENT)
    const receipt = String(printed[0]!.receipt)
    expect(printed[0]!.config).toEqual({ font_mode: 'normal', line_spacing: 30, left_margin: 0, feed_lines: 4, copies: 2, cut_paper: true })
    expect(receipt.startsWith(`${BOLD_ON}${' '.repeat(7)}青禾@小票${BOLD_OFF}\n${'-'.repeat(24)}`)).toBe(true)
    expect(receipt).toContain(String(order.order_no))
    expect(receipt.endsWith('\n')).toBe(false)
    // every click prints
    await click('.order-action-print')
    await toastOf('打印机未连接：未找到 YiDa YD583')
    expect(printed).toHaveLength(2)
    wrapper.unmount()
    stop()
  })
})
