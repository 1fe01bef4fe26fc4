// The settlement panel in the page (browser mode) against the stand-in: a waivable failure
// needs its exception before finalizing, the settled version and its commissions, a
// revision through the in-page dialog, and the warning without the view right.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { ordersApi } from '../../../orders/api'
import OrderFinancialSettlementPanel from '../../../orders/components/OrderFinancialSettlementPanel.vue'
import { expectConsole } from '../../helpers/console'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const box = vi.hoisted(() => ({ prompts: [] as (string | null)[], confirms: [] as boolean[], asked: [] as string[] }))
vi.mock('element-plus/es', async (original) => {
  const real = await original<typeof import('element-plus/es')>()
  return {
    ...real,
    ElMessageBox: {
      ...real.ElMessageBox,
      prompt: vi.fn((message: string) => {
        box.asked.push(message)
        const answer = box.prompts.shift()
        return answer === null || answer === undefined ? Promise.reject('cancel') : Promise.resolve({ value: answer, action: 'confirm' })
      }),
      confirm: vi.fn((message: string) => {
        box.asked.push(message)
        return box.confirms.shift() === false ? Promise.reject('cancel') : Promise.resolve('confirm')
      }),
    },
  }
})

const global = { components: { ElDialog: WebModeDialog } }
const button = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.trim() === text)
const lastToast = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim()).at(-1)
/** The toast an action ends with, then the panel rendered as it left it. */
const toastOf = async (text: string) => {
  await waitUntil(`the toast "${text}"`, () => expect(lastToast()).toBe(text))
  await flushPromises()
}
/** The panel's history and commissions read: its refresh button no longer busy. */
const loaded = () => waitUntil('the settlement loaded', () => expect(button('刷新')?.classList.contains('is-loading')).toBe(false))

afterEach(() => {
  document.body.innerHTML = ''
})

describe.skipIf(!standInAvailable)('OrderFinancialSettlementPanel against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let orderId = ''
  beforeAll(async () => {
    await standIn.reset()
    await signInAs('admin')
    // an order whose payment still waits for finance, marked completed: one waivable failure
    const orders = await ordersApi.listOrders({ per_page: 500 })
    const order = orders.data.find((o) => o.status === 'processing' && o.finance_payment_status === 'pending_review')!
    orderId = String(order.order_id)
    await ordersApi.updateOrder(orderId, { status: 'completed' })
  })

  test('precheck, exception, revoke, finalize, then a revision in the page', async () => {
    await signInAs('finance')
    const wrapper = mount(OrderFinancialSettlementPanel, { props: { orderId }, global, attachTo: document.body })
    await loaded()
    expect(document.body.textContent).toContain('尚未执行结算预检')
    expect(button('确认最终结算')!.disabled).toBe(true)

    button('执行预检')!.click()
    await toastOf('预检已完成，请处理未通过项目')
    expect(document.body.textContent).toContain('暂不可结算')
    expect(button('确认最终结算')!.disabled).toBe(true)

    // a cancelled prompt records nothing; a reason enables finalizing; revoking disables it again
    box.prompts.push(null)
    button('填写说明')!.click()
    // the prompt's answer is handled within promises, no request
    await flushPromises()
    expect(box.asked.at(-1)).toBe('请填写“收入已由财务确认”的财务例外处理说明，该说明会固化到最终结算版本。')
    expect(button('确认最终结算')!.disabled).toBe(true)
    box.prompts.push(' 客户差额线下结清 ')
    button('填写说明')!.click()
    await waitUntil('the exception reason shown', () => expect(document.body.textContent).toContain('客户差额线下结清'))
    expect(button('确认最终结算')!.disabled).toBe(false)
    button('撤销')!.click()
    await waitUntil('finalizing disabled again', () => expect(button('确认最终结算')!.disabled).toBe(true))
    box.prompts.push('客户差额线下结清')
    button('填写说明')!.click()
    await waitUntil('finalizing enabled', () => expect(button('确认最终结算')!.disabled).toBe(false))

    // cancelling the confirmation stops silently: the confirmed one after it is the only finalize sent
    box.confirms.push(false)
    await standIn.clearRequests()
    button('确认最终结算')!.click()
    await flushPromises()
    // asked and declined: nothing under way
    expect(box.confirms).toEqual([])
    expect(button('确认最终结算')!.classList.contains('is-loading')).toBe(false)
    box.confirms.push(true)
    button('确认最终结算')!.click()
    await toastOf('订单已完成最终结算')
    const finalizes = (await standIn.requests()).filter((r) => r.path.endsWith('/finalize'))
    expect(finalizes).toHaveLength(1)
    expect(finalizes[0]!.body).toMatchObject({ remark: '桌面端财务最终确认', exceptions: [{ code: 'income_confirmed', reason: '客户差额线下结清' }] })
    expect(document.body.textContent).toContain('当前有效结算版本')
    expect(document.querySelector('[data-testid="settlement-commissions"]')!.textContent).toContain('销售利润提成')
    expect(button('确认最终结算')!.disabled).toBe(true)

    // the revision dialog: an empty reason is refused, a reason creates V2
    button('创建修订')!.click()
    await waitUntil('the revision dialog', () => expect(button('提交修订')).toBeDefined())
    button('提交修订')!.click()
    await toastOf('请填写结算修订原因')
    const reason = document.querySelector<HTMLInputElement>('input[data-testid="revision-reason"], [data-testid="revision-reason"] input')!
    reason.value = '补录地接发票'
    reason.dispatchEvent(new Event('input'))
    await flushPromises()
    button('提交修订')!.click()
    await toastOf('已创建新的结算修订版本')
    const history = document.querySelector('[data-testid="settlement-history"]')!.textContent!
    expect(history).toContain('V2')
    expect(history).toContain('已修订')
    expect(history).toContain('补录地接发票')
    wrapper.unmount()
  })

  test('without the view right only the warning shows; a commissions 403 leaves the settlement readable', async () => {
    const session = await signInAs('finance')
    session.user = { ...session.user!, permission_codes: ['order.view'] }
    let wrapper = mount(OrderFinancialSettlementPanel, { props: { orderId }, global, attachTo: document.body })
    // without the right nothing is read: the warning is the first render
    await flushPromises()
    expect(document.body.textContent).toContain('当前账号没有订单经营结算权限')
    expect(button('执行预检')).toBeUndefined()
    wrapper.unmount()

    await signInAs('finance')
    await standIn.rule({ method: 'GET', path: '/api/commission-records', times: 1, fail: { status: 403 } })
    wrapper = mount(OrderFinancialSettlementPanel, { props: { orderId }, global, attachTo: document.body })
    await waitUntil('the settled version', () => expect(document.body.textContent).toContain('当前有效结算版本'))
    expect(document.body.textContent).toContain('当前订单尚无提成记录')
    await expectConsole('error', /^GET http:\/\/127\.0\.0\.1:\d+\/api\/commission-records\?\S* 403 /)
    wrapper.unmount()
  })
})
