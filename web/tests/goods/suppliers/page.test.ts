// The goods supplier page against the stand-in, in a fake host: no request without the view
// right, the form window's submissions answered to their window with the rights checked again
// (a resubmission replaying its key, senders that are not that window ignored, no number in the
// answer), and the page's own dialog when accounts are switched off and no window opens.
import { mount } from '@vue/test-utils'
import { setActivePinia } from 'pinia'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { createApp } from 'vue'
import { clearAuthToken, configureApiClient } from '../../../core/api/client'
import { useSessionStore } from '../../../core/session/store'
import { createStoreContainer } from '../../../core/stores/container'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { expectConsole } from '../../helpers/console'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'
import { DEMO_PASSWORD, sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const toasts: string[] = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => void toasts.push(`${kind}: ${message}`),
}))

const { goodsSupplierFormTopic } = await import('../../../goods/topics')
const { goodsInventory } = await import('../../../goods/api')
const { withNewAccount } = await import('../../../goods/suppliers/rules')
const View = (await import('../../../goods/views/GoodsSupplierManagementView.vue')).default

const WINDOW = 'dialog-goods-supplier-form-1700000000000-5'

describe.skipIf(!standInAvailable)('the goods supplier page', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null

  async function open(username: string) {
    await standIn.reset()
    clearAuthToken()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    await useSessionStore().login(username, DEMO_PASSWORD)
    await standIn.clearRequests()
    toasts.length = 0
    host = new FakeHost()
    host.install('main')
    wrapper = mount(View, { attachTo: document.body, global: { plugins: [pinia], components: { ElDialog: WebModeDialog } } })
    await flush()
  }
  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    uninstallHost()
  })

  const answers = () => host.sent.filter((s) => s.event === goodsSupplierFormTopic.resultEvent).map((s) => ({ to: s.to, ...(s.payload as Record<string, unknown>) }))
  const answered = (n: number) => waitUntil(`answer ${n}`, () => expect(answers()).toHaveLength(n))
  const submit = (supplier: Record<string, unknown>, source = WINDOW, replyTo = WINDOW) => host.deliver(goodsSupplierFormTopic.requestEvent, { supplier, replyTo }, source)
  const newSupplier = (name: string, key = 'window-supplier-form-key') => {
    const [card] = withNewAccount([])
    return { name, status: 'active', idempotency_key: key, bank_accounts: [{ ...card!, account_holder: '窗口供应商有限公司', bank_name: '中国银行', account_no: '6222020099990000' }] }
  }
  const suppliersNamed = async (name: string) => (await goodsInventory.listGoodsSuppliers({ keyword: name })).data

  test('without the view right it shows the empty state and reads nothing; a submission is answered with the create right missing', async () => {
    await open('manager')
    expect(wrapper!.text()).toContain('暂无查看商品供应商权限')
    expect((await standIn.requests()).filter((r) => r.path.startsWith('/api/goods-suppliers'))).toEqual([])
    submit(newSupplier('无权供应商'))
    await answered(1)
    expect(answers()[0]).toEqual({ to: WINDOW, success: false, message: '暂无新增商品供应商权限', replyTo: WINDOW })
  })

  test('a window submission is saved once across a resubmission; other senders get no answer', async () => {
    await open('admin')
    submit(newSupplier('窗口供应商'), 'dialog-goods-supplier-form-1700000000000-6')
    submit(newSupplier('窗口供应商'), 'dialog-goods-1700000000000-5', 'dialog-goods-1700000000000-5')
    submit(newSupplier('窗口供应商'))
    await answered(1)
    submit(newSupplier('窗口供应商'))
    await answered(2)
    expect(answers()).toEqual([
      { to: WINDOW, success: true, message: '商品供应商添加成功', replyTo: WINDOW },
      { to: WINDOW, success: true, message: '商品供应商添加成功', replyTo: WINDOW },
    ])
    expect(JSON.stringify(host.sent.filter((s) => s.from === 'main'))).not.toContain('6222020099990000')
    const created = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/goods-suppliers')
    expect(created).toHaveLength(2)
    expect(await suppliersNamed('窗口供应商')).toHaveLength(1)
  })

  test("a window's save sent again while the first is held at the service waits for it: one write, the first one's answer for both", async () => {
    await open('admin')
    const form = newSupplier('重发供应商', 'window-supplier-held-key')
    const send = () => host.deliver(goodsSupplierFormTopic.requestEvent, { supplier: form, replyTo: WINDOW, formKey: form.idempotency_key }, WINDOW)
    // the window gave up waiting and 保存 was pressed again
    await sentAgainWhileHeld('/api/goods-suppliers', async () => send(), async () => send())
    await answered(2)
    expect(answers()).toEqual([
      { to: WINDOW, success: true, message: '商品供应商添加成功', replyTo: WINDOW },
      { to: WINDOW, success: true, message: '商品供应商添加成功', replyTo: WINDOW },
    ])
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/goods-suppliers')).toHaveLength(1)
    expect(await suppliersNamed('重发供应商')).toHaveLength(1)
  })

  test('with accounts switched off an edit opens the page dialog with the editor disabled', async () => {
    await open('admin')
    await standIn.family('goods', 'bank-accounts', { enabled: false })
    try {
      await waitUntil('the edit buttons', () => expect(wrapper!.findAll('.goods-suppliers__edit').length).toBeGreaterThan(0))
      await wrapper!.find('.goods-suppliers__edit').trigger('click')
      await waitUntil('the account security notice', () => expect(document.body.textContent).toContain('当前环境尚未启用账户安全配置，可先维护供应商基础资料。'))
      await expectConsole('error', /\/bank-accounts 503 /)
      expect(toasts).toContain('info: 当前环境未启用商品供应商收款账户，可先维护基础资料')
      expect(document.body.textContent).toContain('编辑商品供应商')
      expect(document.querySelector('.supplier-accounts__add')).toBeNull()
    } finally {
      await standIn.family('goods', 'bank-accounts', { enabled: true })
    }
  })
})
