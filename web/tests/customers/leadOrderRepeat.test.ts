// The lead page's answers to a lead's windows against the stand-in, in a fake host: the same
// order form or follow-up sent again (the window's time passed, 提交 pressed again) while the
// first is still at the service waits for it and gets its answer; one write.
import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test } from 'vitest'
import { apiRequest, configureApiClient } from '../../core/api/client'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../core/ui/WebModeDrawer'
import { intentCustomerDetailBridge } from '../../customers/leads/intentCustomerDetailBridge'
import { intentCustomerOrderBridge } from '../../customers/leads/intentCustomerOrderBridge'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled } from '../helpers/wait'

const View = (await import('../../customers/views/IntentCustomerManagementView.vue')).default
const WINDOW = 'dialog-intent-customer-order-1700000000000-2'
type Doc = Record<string, unknown>

describe.skipIf(!standInAvailable)("the lead page's answer to a lead's order window", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let wrapper: ReturnType<typeof mount> | null = null
  afterEach(async () => {
    wrapper?.unmount()
    wrapper = null
    await domSettled()
    uninstallHost()
  })

  /** The lead page in main, and a lead not yet converted. */
  async function leadPage() {
    await standIn.reset()
    await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    wrapper = mount(View, { global: { plugins: [getActivePinia()!], components: { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer } }, attachTo: document.body })
    await flush()
    const leads = (await apiRequest<{ data: Doc[] }>('intent-customers', { query: { per_page: 50 } })).data
    return { host, lead: leads.find((l) => !l.converted_customer_id && l.status !== 'converted')! }
  }

  test('an order sent again while the first is held at the service waits for it: one write, one answer for both', async () => {
    const { host, lead } = await leadPage()
    const product = (await apiRequest<{ data: Doc[] }>('products', { query: { per_page: 50 } })).data.find((p) => p.status === 'active')!
    const today = new Date().toISOString().slice(0, 10)
    const departure = (await apiRequest<{ data: Doc[] }>('tour-departures', { query: { product_id: String(product.product_id), per_page: 100 } })).data.find(
      (d) => d.status === 'recruiting' && String(d.departure_date) >= today,
    )!
    const record = {
      id: 'MV-LEAD-1', title: 'MV-LEAD-1', customer_name: String(lead.customer_name ?? lead.name ?? '意向客户'), contact_phone: String(lead.phone ?? '13900000088'), product_id: product.product_id,
      departure_id: departure.departure_id, order_type_code: 'confirmed', total_amount: 500, idempotency_key: 'desktop-order:lead-held',
      tourists: [{ name: '意向游客', tourist_type: 'adult', tourist_price: 500, tourist_price_label: '成人' }],
    }
    const topic = intentCustomerOrderBridge.topic
    const answerTo = (submissionId: string) => {
      const since = host.mark()
      host.deliver(topic.requestEvent, { submissionId, sourceWindowLabel: WINDOW, intentCustomerID: String(lead.intent_customer_id ?? lead.id), record }, WINDOW)
      return host.next(topic.resultEvent, (p) => (p as { submissionId: string }).submissionId === submissionId, since)
    }
    await standIn.clearRequests()
    const [a, b] = await sentAgainWhileHeld('/api/orders', () => answerTo('intent-customer-order-h-1'), () => answerTo('intent-customer-order-h-2'))
    expect(a.payload).toMatchObject({ submissionId: 'intent-customer-order-h-1', success: true })
    expect(b.payload).toEqual({ ...(a.payload as Doc), submissionId: 'intent-customer-order-h-2' })
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/orders')).toHaveLength(1)
  })

  test('a follow-up sent again with its form key while the first is held at the service waits for it: one write, one answer for both', async () => {
    const { host, lead } = await leadPage()
    const leadID = String(lead.intent_customer_id ?? lead.id)
    const topic = intentCustomerDetailBridge.topic
    const DETAIL = 'dialog-intent-customer-detail-1700000000000-3'
    const followUp = { content: '电话回访，约下周到店', type: '电话', nextFollowAt: '', idempotencyKey: 'lead-follow:held' }
    const answerTo = (submissionId: string) => {
      const since = host.mark()
      host.deliver(topic.requestEvent, { submissionId, sourceWindowLabel: DETAIL, leadID, action: 'follow', followUp }, DETAIL)
      return host.next(topic.resultEvent, (p) => (p as { submissionId: string }).submissionId === submissionId, since)
    }
    const path = `/api/intent-customers/${leadID}/follow-ups`
    await standIn.clearRequests()
    const [a, b] = await sentAgainWhileHeld(path, () => answerTo('intent-customer-detail-h-1'), () => answerTo('intent-customer-detail-h-2'))
    expect(a.payload).toMatchObject({ submissionId: 'intent-customer-detail-h-1', success: true, followUp: { content: followUp.content } })
    expect(b.payload).toEqual({ ...(a.payload as Doc), submissionId: 'intent-customer-detail-h-2' })
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === path)).toHaveLength(1)
  })
})
