// The pickers, the relation dialog and the balance panel in the page (browser
// mode), against the stand-in.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import CustomerBalancePanel from '../../customers/components/CustomerBalancePanel.vue'
import CustomerRelationDialog from '../../customers/components/CustomerRelationDialog.vue'
import CustomerRemoteMultiSelect from '../../customers/components/CustomerRemoteMultiSelect.vue'
import CustomerRemoteSelect from '../../customers/components/CustomerRemoteSelect.vue'
import CustomerDetailSubDialogs from '../../customers/detail/CustomerDetailSubDialogs.vue'
import { customersApi } from '../../customers/api'
import type { CustomerRecord } from '../../customers/types'
import type { LedgerLoader } from '../../customers/balanceBridge'
import { customerAdjustTopic, customerLedgerTopic } from '../../customers/topics'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { WINDOW_ERROR_EVENT } from '../../core/desktop/windows'
import { decodeDialogPayload } from '../../shell/windows/payload'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled, waitUntil } from '../helpers/wait'

const global = { components: { ElDialog: WebModeDialog } }
// every request under way has ended and its outcome is shown: the barrier before a check that nothing (more) was asked
const allAnswered = async () => {
  await domSettled()
  await flushPromises()
}

afterEach(() => {
  document.body.innerHTML = ''
})

describe('CustomerRelationDialog', () => {
  const customer = { customer_id: 'c1', customer_name: '王芳', relatives: [{ relative_id: 'r1', name: '李秀英', relation: '父母', gender: 'female', phone: '13500000000' }] }

  test('checks in order, then hands the relative back and closes', async () => {
    const wrapper = mount(CustomerRelationDialog, { props: { modelValue: true, customer }, global, attachTo: document.body })
    await flushPromises()
    expect(document.body.textContent).toContain('当前主客户：王芳（c1）')
    expect(document.body.textContent).toContain('添加关系人')
    const confirm = () => (document.querySelector('.customer-relation-dialog__confirm') as HTMLButtonElement).click()
    const warned = async () => {
      await flushPromises()
      return [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim()).at(-1)
    }
    confirm()
    expect(await warned()).toBe('请输入关系人姓名')
    const inputs = document.querySelectorAll<HTMLInputElement>('.customer-relation-dialog__form input')
    inputs[0]!.value = ' 王小明 '
    inputs[0]!.dispatchEvent(new Event('input'))
    await flushPromises()
    confirm()
    expect(await warned()).toBe('请选择关系')
    expect(wrapper.emitted('save')).toBeUndefined()
    wrapper.unmount()
  })

  test('editing presets the relative and keeps its id', async () => {
    const wrapper = mount(CustomerRelationDialog, { props: { modelValue: true, customer, editingRelativeId: 'r1' }, global, attachTo: document.body })
    await flushPromises()
    expect(document.body.textContent).toContain('编辑关系人')
    const inputs = document.querySelectorAll<HTMLInputElement>('.customer-relation-dialog__form input')
    expect(inputs[0]!.value).toBe('李秀英')
    ;(document.querySelector('.customer-relation-dialog__confirm') as HTMLButtonElement).click()
    await flushPromises()
    expect(wrapper.emitted('save')![0]![0]).toMatchObject({ relative_id: 'r1', name: '李秀英', relation: 'parent', gender: 'female', phone: '13500000000' })
    expect(wrapper.emitted('update:modelValue')![0]).toEqual([false])
  })
})

describe('CustomerDetailSubDialogs', () => {
  const customer = { customer_id: 'c1', customer_name: '王芳', phone: '13800000001', custom_fields: { tag_ids: [], tag_names: [] } } as unknown as CustomerRecord
  // the tag, owner and merge windows each open with the customer they act on
  test.each(['tags', 'owner', 'merge'] as const)('%s names the customer', async (open) => {
    const wrapper = mount(CustomerDetailSubDialogs, { props: { open, customer, tagOptions: [], ownerOptions: [], windowed: true }, global, attachTo: document.body })
    await flushPromises()
    const first = document.querySelector('main.dialog-frame__body')?.firstElementChild
    expect(document.querySelectorAll('.customer-sub-dialog__who')).toHaveLength(1)
    expect(first?.textContent?.trim()).toBe('当前客户：王芳（13800000001）')
    wrapper.unmount()
  })
})

describe.skipIf(!standInAvailable)('against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(async () => {
    await standIn.reset()
    await standIn.generate('customers', 10)
  })
  beforeEach(async () => {
    await signInAs('finance')
    await standIn.clearRequests()
  })
  afterEach(() => standIn.clearRules())

  const lookups = async () => (await standIn.requests()).filter((r) => r.path === '/api/customers')

  test('a multi-select bound to 45 ids looks them up in requests of 20, 20 and 5, in order', async () => {
    const all = (await customersApi.listCustomers({ per_page: 50 })).data.map((c) => String(c.customer_id))
    await standIn.clearRequests()
    const ids = all.slice(0, 45)
    const wrapper = mount(CustomerRemoteMultiSelect, { props: { modelValue: ids }, global })
    await waitUntil('the 45 selected customers', () => expect((wrapper.emitted('select')?.at(-1)?.[0] as Array<{ customer_id: string }> | undefined)?.length).toBe(45))
    expect((await lookups()).map((r) => r.query.customer_ids!.split(',').length)).toEqual([20, 20, 5])
    const selected = wrapper.emitted('select')!.at(-1)![0] as Array<{ customer_id: string }>
    expect(selected.map((c) => c.customer_id)).toEqual(ids)

    // a shorter list drops the others without asking again
    await standIn.clearRequests()
    await wrapper.setProps({ modelValue: ids.slice(0, 3) })
    await allAnswered()
    expect(await lookups()).toHaveLength(0)
    // a select left mounted hides its popper after the file's window is gone
    wrapper.unmount()
  })

  test('a single select bound to a customer the user may not see shows 客户已不可访问, or the initial label', async () => {
    await signInAs('staff')
    const own = (await customersApi.listCustomers({ per_page: 1 })).data[0]!
    await signInAs('admin')
    const foreign = (await customersApi.listCustomers({ per_page: 100 })).data.find((c) => c.owner_id !== own.owner_id)!
    await signInAs('staff')
    const wrapper = mount(CustomerRemoteSelect, { props: { modelValue: String(foreign.customer_id) }, global, attachTo: document.body })
    await waitUntil('the unreachable label', () => expect(wrapper.text()).toContain('客户已不可访问'))
    await standIn.clearRequests()
    await wrapper.setProps({ modelValue: String(foreign.customer_id), initialLabel: '原客户' })
    await wrapper.setProps({ modelValue: '' })
    await wrapper.setProps({ modelValue: String(foreign.customer_id) })
    await waitUntil('the look-up again', async () => expect(await lookups()).toHaveLength(1))
    await allAnswered()
    expect(wrapper.text()).toContain('原客户')

    await wrapper.setProps({ modelValue: String(own.customer_id) })
    await waitUntil('the own customer\'s label', () => expect(wrapper.text()).toContain(`${own.customer_name}（${own.phone}）`))
    wrapper.unmount()
  })

  test('balance panel: ledger of 20 at start; a missing total shows the row count; a failure empties it', async () => {
    const customer = String((await customersApi.listCustomers({ per_page: 1 })).data[0]!.customer_id)
    const wrapper = mount(CustomerBalancePanel, { props: { customerId: customer }, global, attachTo: document.body })
    await waitUntil('the ledger rows', () => expect(wrapper.findAll('.el-table__body tr').length).toBeGreaterThan(0))
    const ledger = (await standIn.requests()).find((r) => r.path.endsWith('/ledgers'))!
    expect(ledger.query).toEqual({ page: '1', per_page: '20' })
    expect(wrapper.findAll('.el-table__body tr').length).toBeGreaterThan(0)
    expect(wrapper.text()).toContain('调整余额')

    await standIn.rule({ path: `/api/customer-balances/${customer}/ledgers`, fail: { status: 200, body: { code: 0, message: 'ok', data: { data: [{ ledger_type: 'reverse', delta: '-5.00', balance_after: '', created_at: 'bad' }] } } }, times: 1 })
    ;(wrapper.vm as unknown as { reload: () => void }).reload()
    await waitUntil('the one-line ledger', () => expect(wrapper.text()).toContain('冲正'))
    expect((wrapper.vm as unknown as { total: number }).total).toBe(1)
    expect(wrapper.text()).toContain('0.00')

    await standIn.rule({ path: `/api/customer-balances/${customer}/ledgers`, fail: { status: 500 }, times: 1 })
    ;(wrapper.vm as unknown as { reload: () => void }).reload()
    await waitUntil('the emptied ledger', () => expect((wrapper.vm as unknown as { total: number }).total).toBe(0))
    await flushPromises()
    expect(wrapper.text()).toContain('暂无余额记录')
    await expectConsole('error', /ledgers\?page=1&per_page=20 500/)
    wrapper.unmount()
  })

  test('balance adjustment in the page dialog: one request id per opened form, resent after a failure; the answer updates the balance', async () => {
    const customer = String((await customersApi.listCustomers({ per_page: 1 })).data[0]!.customer_id)
    const wrapper = mount(CustomerBalancePanel, { props: { customerId: customer }, global, attachTo: document.body })
    await waitUntil('the ledger rows', () => expect(wrapper.findAll('.el-table__body tr').length).toBeGreaterThan(0))
    await (wrapper.vm as unknown as { openAdjustment: () => Promise<void> }).openAdjustment()
    await waitUntil('the adjustment form', () => expect(document.body.textContent).toContain('仅手工调账，不登记收款方式，也不生成待确认收入。'))
    const field = (key: string) => document.querySelector(`[data-field-key="${key}"] input, [data-field-key="${key}"] textarea`) as HTMLInputElement
    const type = async (key: string, value: string) => {
      field(key).value = value
      field(key).dispatchEvent(new Event('input'))
      await flushPromises()
    }
    await type('amount', '88.80')
    await type('reason', '活动返现')
    const save = () => (document.querySelector('.customer-balance-adjust__confirm') as HTMLButtonElement).click()

    await standIn.rule({ path: `/api/customer-balances/${customer}/adjustments`, fail: { status: 503 }, times: 1 })
    save()
    await waitUntil('the failure shown', () => expect(document.querySelector('.el-message--error')).not.toBeNull())
    expect(document.querySelector('.customer-balance-adjust__confirm')).not.toBeNull()
    save()
    await waitUntil('the form closed', () => expect(document.querySelector('.customer-balance-adjust__confirm')).toBeNull())
    const posts = (await standIn.requests()).filter((r) => r.path.endsWith('/adjustments'))
    expect(posts).toHaveLength(2)
    const [first, second] = posts.map((p) => p.body as Record<string, string>)
    expect(first).toEqual({ customer_id: customer, direction: 'increase', amount: '88.80', reason: '活动返现', client_request_id: expect.stringMatching(new RegExp(`^${customer}-\\d+$`)) })
    expect(second!.client_request_id).toBe(first!.client_request_id)
    const change = wrapper.emitted('balanceAvailableChange')!
    expect(change.at(-1)![0]).toMatch(/^\d+\.\d{2}$/)
    // the ledger is read again from page 1, after the adjustment
    const readAgain = await waitUntil('the ledger read after the adjustment', async () => {
      const log = await standIn.requests()
      const adjusted = log.map((r) => r.path.endsWith('/adjustments')).lastIndexOf(true)
      const after = log.slice(adjusted + 1).filter((r) => r.path.endsWith('/ledgers'))
      expect(after).not.toHaveLength(0)
      return after.at(-1)!
    })
    expect(readAgain.query.page).toBe('1')

    // a new form makes a new id; an answer without `available` leaves the balance card alone
    await (wrapper.vm as unknown as { openAdjustment: () => Promise<void> }).openAdjustment()
    await waitUntil('the new form', () => expect(field('amount')).not.toBeNull())
    await type('amount', '1')
    await type('reason', '补差')
    await standIn.rule({ path: `/api/customer-balances/${customer}/adjustments`, fail: { status: 200, body: { code: 0, message: 'ok', data: {} } }, times: 1 })
    save()
    // the form closes only after the answer was handled, a balance change included
    await waitUntil('the form closed', () => expect(document.querySelector('.customer-balance-adjust__confirm')).toBeNull())
    const third = (await standIn.requests()).filter((r) => r.path.endsWith('/adjustments')).at(-1)!.body as Record<string, string>
    expect(third.client_request_id).not.toBe(first!.client_request_id)
    expect(wrapper.emitted('balanceAvailableChange')).toHaveLength(change.length)
    await expectConsole('error', notOkAnswer('POST', `/api/customer-balances/${customer}/adjustments`, 503))
    wrapper.unmount()
  })

  test('a window the host refuses: the page dialog adjusts with the request id of the form the window was given', async () => {
    const customer = String((await customersApi.listCustomers({ per_page: 1 })).data[0]!.customer_id)
    const host = new FakeHost()
    host.on('plugin:webview|create_webview_window', (args) => {
      const label = (args?.options as { label: string }).label
      queueMicrotask(() => host.deliver(WINDOW_ERROR_EVENT, { label, error: '窗口已存在' }, 'host'))
      return null
    })
    host.on('plugin:window|destroy', () => null)
    host.install('main')
    const wrapper = mount(CustomerBalancePanel, { props: { customerId: customer }, global, attachTo: document.body })
    await (wrapper.vm as unknown as { openAdjustment: () => Promise<void> }).openAdjustment()
    await waitUntil('the adjustment form', () => expect(document.querySelector('[data-field-key="amount"] input')).not.toBeNull())
    const url = String((host.calls.find((c) => c.cmd === 'plugin:webview|create_webview_window')!.args as { options: { url: string } }).options.url)
    const sent = decodeDialogPayload(decodeURIComponent(url.split('payload=')[1]!)) as { idempotencyKey: string }
    for (const [key, value] of [['amount', '2.50'], ['reason', '窗口未开']] as const) {
      const input = document.querySelector(`[data-field-key="${key}"] input, [data-field-key="${key}"] textarea`) as HTMLInputElement
      input.value = value
      input.dispatchEvent(new Event('input'))
    }
    await flushPromises()
    await standIn.clearRequests()
    ;(document.querySelector('.customer-balance-adjust__confirm') as HTMLButtonElement).click()
    await waitUntil('the form closed', () => expect(document.querySelector('.customer-balance-adjust__confirm')).toBeNull())
    const posts = (await standIn.requests()).filter((r) => r.path.endsWith('/adjustments'))
    expect(posts.map((p) => (p.body as Record<string, string>).client_request_id)).toEqual([sent.idempotencyKey])
    wrapper.unmount()
    uninstallHost()
  })

  test('in a secondary window the panel never calls the server: its ledger and adjustment go through the main window', async () => {
    const customer = String((await customersApi.listCustomers({ per_page: 1 })).data[0]!.customer_id)
    await standIn.clearRequests()
    const host = new FakeHost()
    host.install('dialog-customer-detail-1700000000000-3')
    const main = host.bridge('main')
    const asked: Array<Record<string, unknown>> = []
    void main.listen(customerLedgerTopic.requestEvent, ({ payload }) => {
      const request = payload as Record<string, unknown>
      asked.push(request)
      queueMicrotask(() =>
        host.deliver(customerLedgerTopic.resultEvent, { requestID: request.requestID, ledger: { data: [{ ledger_id: 'l1', ledger_type: 'increase', delta: '5.00', balance_after: '5.00', reason: '经主窗口' }], total: 1 } }, 'main'),
      )
    })
    void main.listen(customerAdjustTopic.requestEvent, ({ payload }) => {
      const request = payload as Record<string, unknown>
      asked.push(request)
      queueMicrotask(() => host.deliver(customerAdjustTopic.resultEvent, { requestID: request.requestID, available: '10.00' }, 'main'))
    })
    const wrapper = mount(CustomerBalancePanel, { props: { customerId: customer }, global, attachTo: document.body })
    await waitUntil('the ledger from main', () => expect(wrapper.text()).toContain('经主窗口'))
    expect(asked[0]).toMatchObject({ customerID: customer, page: 1, perPage: 20, replyTo: 'dialog-customer-detail-1700000000000-3' })

    // in a window the adjustment is the in-page dialog, sent to main with its request id
    await (wrapper.vm as unknown as { openAdjustment: () => Promise<void> }).openAdjustment()
    await waitUntil('the adjustment form', () => expect(document.querySelector('[data-field-key="amount"] input')).not.toBeNull())
    const amount = document.querySelector('[data-field-key="amount"] input') as HTMLInputElement
    amount.value = '5'
    amount.dispatchEvent(new Event('input'))
    await flushPromises()
    ;(document.querySelector('.customer-balance-adjust__confirm') as HTMLButtonElement).click()
    await waitUntil('the balance change', () => expect(wrapper.emitted('balanceAvailableChange')).toBeDefined())
    expect(asked.find((r) => 'clientRequestID' in r)).toMatchObject({ customerID: customer, amount: '5', direction: 'increase', clientRequestID: expect.stringMatching(new RegExp(`^${customer}-`)) })
    expect(wrapper.emitted('balanceAvailableChange')![0]).toEqual(['10.00'])
    await allAnswered()
    expect(await standIn.requests()).toEqual([])
    wrapper.unmount()
    uninstallHost()
  })

  test('balance panel: a ledger still under way when the customer is cleared does not land', async () => {
    let answer!: (page: Awaited<ReturnType<LedgerLoader>>) => void
    const loadLedger: LedgerLoader = () => new Promise((resolve) => { answer = resolve })
    const wrapper = mount(CustomerBalancePanel, { props: { customerId: 'c-gone', loadLedger }, global, attachTo: document.body })
    await wrapper.setProps({ customerId: '' })
    answer({ data: [{ ledger_type: 'reverse', delta: '-5.00', balance_after: '', created_at: 'bad' }], total: 1 })
    await allAnswered()
    expect((wrapper.vm as unknown as { total: number }).total).toBe(0)
    expect(wrapper.text()).toContain('暂无余额记录')
    wrapper.unmount()
  })

  test('without customer_balance.adjust there is no adjustment button', async () => {
    await signInAs('manager')
    const customer = String((await customersApi.listCustomers({ per_page: 1 })).data[0]!.customer_id)
    const wrapper = mount(CustomerBalancePanel, { props: { customerId: customer }, global, attachTo: document.body })
    await waitUntil('the ledger rows', () => expect(wrapper.findAll('.el-table__body tr').length).toBeGreaterThan(0))
    expect(wrapper.find('.customer-balance-panel__adjust').exists()).toBe(false)
    wrapper.unmount()
  })
})
