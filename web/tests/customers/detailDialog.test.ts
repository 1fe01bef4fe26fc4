// The customer detail in the page (browser mode), against the stand-in.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { customersApi } from '../../customers/api'
import CustomerDetailDialog from '../../customers/detail/CustomerDetailDialog.vue'
import { customerRecord } from '../../customers/rules'
import type { CustomerRecord } from '../../customers/types'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled, waitUntil } from '../helpers/wait'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

const global = { components: { ElDialog: WebModeDialog } }
const body = () => document.body.textContent ?? ''
// the handlers behind these buttons answer at once: a flush shows their outcome
const click = async (selector: string) => {
  const target = await waitUntil(selector, () => document.querySelector<HTMLElement>(selector) ?? false)
  target.click()
  await flushPromises()
}
const tabTo = async (label: string) => {
  const tab = await waitUntil(`the tab ${label}`, () => [...document.querySelectorAll<HTMLElement>('.el-tabs__item')].find((t) => t.textContent?.trim() === label) ?? false)
  tab.click()
  await flushPromises()
}

// the whole detail mounts dozens of form controls: a loaded machine needs more than the default 20 s
describe.skipIf(!standInAvailable)('CustomerDetailDialog', { timeout: LONG_CASE_LIMIT_MS }, () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let first: CustomerRecord
  let wrapper: VueWrapper | null = null
  const open = async (props: Record<string, unknown> = {}) => {
    wrapper = mount(CustomerDetailDialog, { props: { modelValue: true, customer: first, ...props }, global, attachTo: document.body })
    // the loads start as it mounts: once they have ended, their records are in
    await domSettled()
    await flushPromises()
    return wrapper
  }
  const detailRequests = async () => (await standIn.requests()).filter((r) => r.path.includes(first.customer_id) || r.path === '/api/orders' || r.path.startsWith('/api/coupon'))

  beforeAll(async () => {
    await standIn.reset()
    await signInAs('admin')
    const page = await customersApi.listCustomers({ per_page: 1 })
    first = customerRecord(page.data[0])
  })
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
  })
  afterEach(async () => {
    wrapper?.unmount()
    wrapper = null
    document.body.innerHTML = ''
    await standIn.clearRules()
  })

  test('loads the profile, orders, follow-ups, relatives and coupon records together and shows them', async () => {
    await open()
    const paths = (await detailRequests()).map((r) => `${r.path}?${new URLSearchParams(r.query as Record<string, string>)}`)
    expect(paths).toEqual(
      expect.arrayContaining([
        `/api/customers/${first.customer_id}/profile?`,
        `/api/orders?customer_id=${first.customer_id}&page=1&per_page=500`,
        `/api/customers/${first.customer_id}/follow-ups?page=1&per_page=500`,
        `/api/customers/${first.customer_id}/relatives?`,
      ]),
    )
    expect(body()).toContain(first.customer_name)
    expect(body()).toContain('客户余额')
    await tabTo('动态')
    await waitUntil('the follow-ups in 动态', () => expect(document.querySelectorAll('.customer-activity__item').length).toBeGreaterThanOrEqual(4))
    expect(body()).toContain('上传中')
    expect(document.querySelectorAll('.customer-activity__play:not([disabled])').length).toBe(2)
    await tabTo('关系人')
    await waitUntil('the relatives', () => expect(document.querySelectorAll('.customer-detail-relatives .el-table__body tr').length).toBeGreaterThan(0))
    await tabTo('画像')
    await waitUntil('the profile tab', () => expect(body()).toContain('用户画像'))
    expect(body()).toContain('跟进次数')
  })

  test('associations of this customer are used without loading; those of another customer are ignored', async () => {
    await open({ associations: { customerID: first.customer_id, orders: [{ order_no: 'NO-A1', product_name: '海岛五日游', status: 'completed' }], followUps: [] } })
    expect(await detailRequests()).toHaveLength(0)
    await tabTo('订单')
    await waitUntil('the handed order', () => expect(body()).toContain('NO-A1'))
    expect(body()).toContain('已完成')
    wrapper!.unmount()
    await open({ associations: { customerID: 'someone-else', orders: [{ order_no: 'NO-A1' }] } })
    expect((await detailRequests()).some((r) => r.path.endsWith('/profile'))).toBe(true)
    await tabTo('订单')
    await waitUntil('the orders tab', () => expect(document.querySelector('.el-tabs__item.is-active')?.textContent?.trim()).toBe('订单'))
    expect(body()).not.toContain('NO-A1')
  })

  test('a failed load is logged and leaves the customer as it was', async () => {
    await standIn.rule({ path: `/api/customers/${first.customer_id}/profile`, fail: { status: 500 }, times: 1 })
    await open()
    await expectConsole('error', notOkAnswer('GET', `/api/customers/${first.customer_id}/profile`, 500))
    await expectConsole('warn', /^加载客户关联数据失败/)
    expect(body()).toContain(first.customer_name)
  })

  test('the edit form sends nothing while the phone is empty, then hands back the edited copy', async () => {
    const w = await open()
    await click('.customer-detail__edit')
    const phone = document.querySelector<HTMLInputElement>('.customer-detail-edit__phone input')!
    phone.value = ''
    phone.dispatchEvent(new Event('input'))
    await click('.customer-detail__save-edit')
    expect(w.emitted('save')).toBeUndefined()
    expect(document.querySelector('.customer-detail-edit')).not.toBeNull()
    phone.value = '13900000000'
    phone.dispatchEvent(new Event('input'))
    await click('.customer-detail__save-edit')
    expect(w.emitted('save')![0]![0]).toMatchObject({ customer_id: first.customer_id, phone: '13900000000' })
    expect(document.querySelector('.customer-detail-edit')).toBeNull()
  })

  test('an extra field is added in place; the owner dialog wants a choice', async () => {
    const w = await open({ canAssignOwner: true, ownerOptions: [{ id: 'u1', name: '张伟' }] })
    await click('.customer-detail-extra__add')
    const [name, value] = document.querySelectorAll<HTMLInputElement>('.customer-detail-extra__editor input')
    await click('.customer-detail-extra__save')
    expect([...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim())).toContain('请输入字段名称')
    name!.value = ' 血型 '
    name!.dispatchEvent(new Event('input'))
    value!.value = 'A型'
    value!.dispatchEvent(new Event('input'))
    await click('.customer-detail-extra__save')
    const saved = w.emitted('save')![0]![0] as CustomerRecord
    expect(saved.custom_fields.extra_fields).toContainEqual({ name: '血型', value: 'A型' })

    await click('.customer-detail__assign')
    await click('.customer-owner-dialog__confirm')
    expect([...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim())).toContain('请选择负责人')
    expect(w.emitted('assign-owner')).toBeUndefined()
  })

  test('pool actions replace the ordinary footer', async () => {
    const w = await open({ showPoolActions: true, poolReason: '超期未跟进', poolDays: 12 })
    expect(document.querySelector('.customer-detail__follow')).toBeNull()
    expect(body()).toContain('公海信息')
    expect(body()).toContain('12 天')
    await click('.customer-detail__claim')
    expect(w.emitted('claim')).toHaveLength(1)
  })
})
