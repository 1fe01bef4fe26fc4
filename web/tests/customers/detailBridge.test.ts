// The customer-detail window's topics: their guards, the window side through a
// fake main window, and the main window's answers against the stand-in.
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { customerPoolApi, customersApi } from '../../customers/api'
import { couponsApi } from '../../marketing/api'
import { followUpThroughMain, fromSecondaryWindow, mutationThroughMain, playbackThroughMain, relativeMutationThroughMain } from '../../customers/customerDetailBridge'
import {
  startAssociationsResponder,
  startFollowUpResponder,
  startMutationResponder,
  startPlaybackResponder,
  startRelativeMutationResponder,
} from '../../customers/detailHandlers'
import {
  customerAssociationsTopic,
  customerFollowUpTopic,
  customerMutationTopic,
  customerPlaybackTopic,
  customerRelativeMutationTopic,
  isMutationRequest,
  isRelativeMutationRequest,
} from '../../customers/topics'
import { useCustomerStore } from '../../customers/store'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { waitUntil } from '../helpers/wait'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const WINDOW = 'dialog-customer-detail-1700000000000-7'
const SMALL = 'dialog-customer-secondary-1700000000001-3'
const c = { customer_id: 'c1' }

afterEach(() => uninstallHost())

describe('guards', () => {
  test.each<[string, unknown, boolean]>([
    ['a save', { action: 'save', customer: c, replyTo: WINDOW }, true],
    ['assign-owner with an owner', { action: 'assign-owner', customer: c, ownerID: 'u1', replyTo: WINDOW }, true],
    ['assign-owner with an empty owner is ignored', { action: 'assign-owner', customer: c, ownerID: ' ', replyTo: WINDOW }, false],
    ['merge without the duplicate', { action: 'merge', customer: c, replyTo: WINDOW }, false],
    ['an unknown action', { action: 'delete', customer: c, replyTo: WINDOW }, false],
    ['a customer without id', { action: 'claim', customer: {}, replyTo: WINDOW }, false],
    ['redeem-gift with a record', { action: 'redeem-gift', customer: c, recordID: 'g1', replyTo: WINDOW }, true],
    ['redeem-gift without one', { action: 'redeem-gift', customer: c, replyTo: WINDOW }, false],
    ['no reply address', { action: 'claim', customer: c }, false],
  ])('mutation: %s', (_name, payload, ok) => expect(isMutationRequest(payload)).toBe(ok))

  test.each<[string, unknown, boolean]>([
    ['create with name and relation', { action: 'create', customerID: 'c1', relative: { name: '李', relation: 'spouse' }, replyTo: WINDOW }, true],
    ['update without a relation', { action: 'update', customerID: 'c1', relative: { name: '李' }, replyTo: WINDOW }, false],
    ['delete with an id', { action: 'delete', customerID: 'c1', relativeID: 'r1', replyTo: WINDOW }, true],
    ['delete without one', { action: 'delete', customerID: 'c1', replyTo: WINDOW }, false],
    ['another action', { action: 'merge', customerID: 'c1', relativeID: 'r1', replyTo: WINDOW }, false],
  ])('relative mutation: %s', (_name, payload, ok) => expect(isRelativeMutationRequest(payload)).toBe(ok))

  test.each<[string, unknown, boolean]>([
    ['a follow-up with text', { customerID: 'c1', replyTo: WINDOW, submission: { content: '回访', type: '面谈' } }, true],
    ['blank text', { customerID: 'c1', replyTo: WINDOW, submission: { content: '  ' } }, false],
    ['a date that is not text', { customerID: 'c1', replyTo: WINDOW, submission: { content: 'x', next_follow_date: 3 } }, false],
  ])('follow-up: %s', (_name, payload, ok) => expect(customerFollowUpTopic.isRequest(payload)).toBe(ok))

  test('playback and associations want every id; small windows are known by their label', () => {
    expect(customerPlaybackTopic.isRequest({ customerID: 'c1', recordingID: '', replyTo: WINDOW })).toBe(false)
    expect(customerAssociationsTopic.isRequest({ customerID: 'c1', replyTo: WINDOW })).toBe(true)
    expect([fromSecondaryWindow(SMALL), fromSecondaryWindow(WINDOW), fromSecondaryWindow('main')]).toEqual([true, false, false])
  })
})

describe('the window side', () => {
  function mainAnswering(event: string, resultEvent: string, answer: (payload: Record<string, unknown>) => unknown) {
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Record<string, unknown>[] = []
    host.bridge('main').listen(event, ({ payload }) => {
      seen.push(payload as Record<string, unknown>)
      setTimeout(() => host.deliver(resultEvent, answer(payload as Record<string, unknown>), 'main'), 0)
    })
    return { host, seen }
  }

  test('a mutation answered with the customer; one for another customer or action is not taken', async () => {
    const { host } = mainAnswering(customerMutationTopic.requestEvent, customerMutationTopic.resultEvent, (p) => ({
      action: p.action,
      customerID: (p.customer as { customer_id: string }).customer_id,
      replyTo: p.replyTo,
      customer: { customer_id: 'c1', customer_name: '王芳' },
    }))
    // a stray answer first: another customer's
    setTimeout(() => host.deliver(customerMutationTopic.resultEvent, { action: 'merge', customerID: 'c2', replyTo: WINDOW, customer: { customer_id: 'c2' } }, 'main'), 0)
    await expect(mutationThroughMain('merge', { customer_id: 'c1' } as never, WINDOW, { sourceCustomerID: 'c2' })).resolves.toMatchObject({ customer_name: '王芳' })
  })

  test.each<[string, Record<string, unknown>, string]>([
    ['an error', { error: '客户不存在' }, '客户不存在'],
    ['an empty error', { error: '' }, '跟进保存失败'],
    ['a customer without id', { customer: {} }, '跟进保存失败'],
  ])('a follow-up answered with %s fails with its text', async (_name, answer, message) => {
    mainAnswering(customerFollowUpTopic.requestEvent, customerFollowUpTopic.resultEvent, (p) => ({ customerID: p.customerID, replyTo: p.replyTo, ...answer }))
    await expect(followUpThroughMain('c1', { content: '回访' }, WINDOW)).rejects.toThrow(message)
  })

  test.each([
    ['a claim', customerMutationTopic, () => mutationThroughMain('claim', { customer_id: 'c1' } as never, WINDOW)],
    ['a follow-up', customerFollowUpTopic, () => followUpThroughMain('c1', { content: '回访' }, WINDOW)],
    ['a relative', customerRelativeMutationTopic, () => relativeMutationThroughMain('create', 'c1', WINDOW, { relative: { name: '李', relation: 'son' } })],
  ] as const)('%s main made but could not read back comes out as done with its text, not as a failure', async (_name, topic, ask) => {
    mainAnswering(topic.requestEvent, topic.resultEvent, (p) => ({ action: p.action, customerID: 'c1', replyTo: p.replyTo, refreshFailed: '已领取王芳，客户刷新失败：超时' }))
    await expect(ask()).resolves.toEqual({ refreshFailed: '已领取王芳，客户刷新失败：超时' })
  })

  test('without a label nothing is sent', async () => {
    const { seen } = mainAnswering(customerPlaybackTopic.requestEvent, customerPlaybackTopic.resultEvent, () => ({}))
    await expect(playbackThroughMain('c1', 'r1', '')).rejects.toThrow('桌面窗口通信尚未就绪，请稍后重试')
    await flush()
    expect(seen).toEqual([])
  })
})

describe.skipIf(!standInAvailable)("the main window's answers against the stand-in", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let stops: Array<() => void> = []
  let customerId = ''

  beforeAll(async () => {
    await standIn.reset()
    await signInAs('admin')
    customerId = String((await customersApi.listCustomers({ per_page: 1 })).data[0]!.customer_id)
  })
  beforeEach(async () => {
    await signInAs('admin')
    host = new FakeHost()
    host.install('main')
    stops = [startAssociationsResponder, startMutationResponder, startFollowUpResponder, startRelativeMutationResponder, startPlaybackResponder].map((s) => s())
    await flush()
    await standIn.clearRequests()
  })
  afterEach(() => stops.forEach((stop) => stop()))

  const answersSince = (resultEvent: string, since: number) =>
    host.sent.slice(since).filter((s) => s.event === resultEvent).map((s) => ({ to: s.to, payload: s.payload as Record<string, unknown> }))
  async function ask(event: string, resultEvent: string, payload: Record<string, unknown>, source = WINDOW) {
    const since = host.mark()
    host.deliver(event, payload, source)
    await host.next(resultEvent, undefined, since)
    return answersSince(resultEvent, since)
  }

  test('associations: six loads together, answered to the window that asked', async () => {
    const [answer] = await ask(customerAssociationsTopic.requestEvent, customerAssociationsTopic.resultEvent, { customerID: customerId, replyTo: WINDOW })
    expect(answer!.to).toBe(WINDOW)
    const associations = answer!.payload.associations as Record<string, unknown[]>
    expect(answer!.payload).toMatchObject({ customerID: customerId, replyTo: WINDOW })
    expect((associations.followUps as unknown[]).length).toBeGreaterThanOrEqual(4)
    expect(Object.keys(associations).sort()).toEqual(['couponIssueRecords', 'couponUsageRecords', 'customerID', 'followUps', 'orders', 'profile', 'relatives'])
    const paths = (await standIn.requests()).map((r) => r.path)
    expect(paths).toEqual(expect.arrayContaining([`/api/customers/${customerId}/profile`, '/api/orders', '/api/coupon-records/issue', '/api/coupon-records/usage']))
  })

  test('a follow-up on a pool customer goes to the pool; the answer carries the customer', async () => {
    const poolId = String((await customerPoolApi.listCustomerPool({ per_page: 1 })).data[0]!.customer_id)
    await standIn.clearRequests()
    const [answer] = await ask(customerFollowUpTopic.requestEvent, customerFollowUpTopic.resultEvent, { customerID: poolId, replyTo: WINDOW, submission: { content: ' 电话回访 ', type: '面谈' } })
    expect(answer!.payload).toMatchObject({ customerID: poolId, customer: { customer_id: poolId } })
    const post = (await standIn.requests()).find((r) => r.method === 'POST')!
    expect(post.path).toBe(`/api/customer-pool/${poolId}/follow-ups`)
    expect(post.body).toEqual({ content: '电话回访', type: '面谈' })
  })

  test.each([
    ['a follow-up', 'customers', customerFollowUpTopic, (id: string) => ({ submission: { content: '重发的跟进', type: '面谈' }, idempotencyKey: `customer-follow-up:${id}` })],
    ['a pool follow-up', 'customer-pool', customerFollowUpTopic, (id: string) => ({ submission: { content: '重发的跟进', type: '面谈' }, idempotencyKey: `customer-follow-up:${id}` })],
    ['a relative', 'customers', customerRelativeMutationTopic, (id: string) => ({ action: 'create', relative: { name: '重发关系人', relation: 'son' }, idempotencyKey: `customer-relative:${id}` })],
  ] as const)('%s asked of main twice with its form key (the window timed out and tried again) is written once', async (_name, list, topic, request) => {
    const page = list === 'customer-pool' ? await customerPoolApi.listCustomerPool({ per_page: 1 }) : await customersApi.listCustomers({ per_page: 1 })
    const id = String(page.data[0]!.customer_id)
    const payload = { customerID: id, replyTo: WINDOW, ...request(id) }
    const [first] = await ask(topic.requestEvent, topic.resultEvent, payload)
    expect(first!.payload.error).toBeUndefined()
    const [again] = await ask(topic.requestEvent, topic.resultEvent, payload)
    expect(again!.payload.error).toBeUndefined()
    // main answers the repeat from the first: one write reaches the service
    const posts = (await standIn.requests()).filter((r) => r.method === 'POST')
    expect(posts).toHaveLength(1)
    const written = topic === customerFollowUpTopic
      ? (await customersApi.listCustomerFollowUps(id, { per_page: 500 })).data.filter((f) => f.content === '重发的跟进')
      : (await customersApi.listCustomerRelatives(id)).filter((r) => r.name === '重发关系人')
    expect(written).toHaveLength(1)
  })

  test('a gift redeemed through main once; a second time is refused without a write', async () => {
    const ids = (await customersApi.listCustomers({ per_page: 40 })).data.map((row) => String(row.customer_id))
    const issued = (await Promise.all(ids.map((id) => couponsApi.listCouponIssueRecords({ customer_id: id, per_page: 50 })))).flatMap((page) => page.data)
    const gift = issued.find((r) => r.record_type === 'gift' && r.status === 'pending')!
    await standIn.clearRequests()
    const request = { action: 'redeem-gift', customer: { customer_id: String(gift.customer_id) }, recordID: String(gift.record_id), replyTo: WINDOW }
    const [first] = await ask(customerMutationTopic.requestEvent, customerMutationTopic.resultEvent, request)
    expect(first!.payload).toMatchObject({ action: 'redeem-gift', customerID: gift.customer_id, customer: { customer_id: gift.customer_id } })
    expect((await standIn.requests()).some((r) => r.method === 'POST' && r.path === `/api/coupon-records/${String(gift.record_id)}/redeem`)).toBe(true)
    await standIn.clearRequests()
    const [again] = await ask(customerMutationTopic.requestEvent, customerMutationTopic.resultEvent, request)
    expect(typeof again!.payload.error).toBe('string')
    expect((await standIn.requests()).filter((r) => r.method === 'POST')).toEqual([])
  })

  test.each([
    ['a claim', 'customer-pool', '客户'],
    ['a gift redemption', 'gift', '客户'],
    ['a relative', 'customers', '关系人列表'],
  ] as const)('%s that went through but could not be read back answers as done, not as an error', async (_name, kind, what) => {
    let id: string
    let request: Record<string, unknown>
    let topic: typeof customerMutationTopic | typeof customerRelativeMutationTopic = customerMutationTopic
    let readPath: string
    let done: RegExp
    if (kind === 'customer-pool') {
      const row = (await customerPoolApi.listCustomerPool({ per_page: 1 })).data[0]!
      id = String(row.customer_id)
      request = { action: 'claim', customer: { customer_id: id, customer_name: String(row.customer_name) }, replyTo: WINDOW }
      readPath = `/api/customers/${id}`
      done = new RegExp(`^已领取${String(row.customer_name)}，客户刷新失败：`)
    } else if (kind === 'gift') {
      const rows = (await customersApi.listCustomers({ per_page: 40 })).data
      const issued = (await Promise.all(rows.map((row) => couponsApi.listCouponIssueRecords({ customer_id: String(row.customer_id), per_page: 50 })))).flatMap((page) => page.data)
      const gift = issued.find((r) => r.record_type === 'gift' && r.status === 'pending')!
      id = String(gift.customer_id)
      request = { action: 'redeem-gift', customer: { customer_id: id, customer_name: '甲' }, recordID: String(gift.record_id), replyTo: WINDOW }
      readPath = `/api/customers/${id}`
      done = /^甲：礼品已领取，客户刷新失败：/
    } else {
      id = customerId
      topic = customerRelativeMutationTopic
      request = { action: 'create', customerID: id, relative: { name: '读回失败', relation: 'son' }, replyTo: WINDOW }
      readPath = `/api/customers/${id}/relatives`
      done = /^关系人已添加，关系人列表刷新失败：/
    }
    await standIn.rule({ method: 'GET', path: readPath, fail: { status: 500, body: { message: '读取失败' } } })
    try {
      const [answer] = await ask(topic.requestEvent, topic.resultEvent, request)
      await expectConsole('error', new RegExp(`^GET \\S+${readPath} 500 `))
      expect(answer!.payload.error).toBeUndefined()
      expect(String(answer!.payload.refreshFailed)).toMatch(done)
      expect(String(answer!.payload.refreshFailed)).toContain(what)
    } finally {
      await standIn.clearRules()
    }
    const writes = (await standIn.requests()).filter((r) => r.method === 'POST')
    expect(writes).toHaveLength(1)
  })

  test('a follow-up whose customer cannot be read back afterwards answers as saved', async () => {
    const store = useCustomerStore()
    const row = (await customersApi.listCustomers({ per_page: 1 })).data[0]!
    const id = String(row.customer_id)
    await standIn.rule({ method: 'POST', path: `/api/customers/${id}/follow-ups`, holdUntilReleased: true, times: 1 })
    const since = host.mark()
    host.deliver(customerFollowUpTopic.requestEvent, { customerID: id, replyTo: WINDOW, submission: { content: '读回失败的跟进' } }, WINDOW)
    await waitUntil('the follow-up to be held', async () => expect((await standIn.held()).waiting).toBe(1))
    // meanwhile the list the main window holds moved on without this customer
    store.items = []
    await standIn.rule({ method: 'GET', path: `/api/customers/${id}`, fail: { status: 500, body: { message: '读取失败' } } })
    await standIn.release()
    try {
      await host.next(customerFollowUpTopic.resultEvent, undefined, since)
      await expectConsole('error', new RegExp(`^GET \\S+/api/customers/${id} 500 `))
    } finally {
      await standIn.clearRules()
    }
    const [answer] = answersSince(customerFollowUpTopic.resultEvent, since)
    expect(answer!.payload.error).toBeUndefined()
    expect(answer!.payload.refreshFailed).toBe(`${String(row.customer_name)}的跟进已保存，客户刷新失败：读取失败`)
  })

  test('rights are checked again: a save without customer.update, a claim without customer_pool.claim', async () => {
    const session = useSessionStore()
    session.user = { ...session.user!, is_root: false, role_code: 'staff', permission_codes: ['customer.view'] }
    for (const [action, extra] of [
      ['save', {}],
      ['claim', {}],
      ['assign-owner', { ownerID: 'u1' }],
    ] as const) {
      const [answer] = await ask(customerMutationTopic.requestEvent, customerMutationTopic.resultEvent, { action, customer: { customer_id: customerId }, replyTo: WINDOW, ...extra })
      expect(answer!.payload).toEqual({ action, customerID: customerId, replyTo: WINDOW, error: '当前账号无权执行此操作，请联系管理员开通权限' })
    }
    expect((await standIn.requests()).filter((r) => r.method !== 'GET')).toEqual([])
  })

  test('a relative created, then the list; a malformed customer id never reaches a path; a forged sender gets nothing', async () => {
    const [created] = await ask(customerRelativeMutationTopic.requestEvent, customerRelativeMutationTopic.resultEvent, {
      action: 'create',
      customerID: customerId,
      relative: { name: '王小明', relation: 'son', gender: 'male' },
      replyTo: SMALL,
    }, SMALL)
    expect(created!.to).toBe(SMALL)
    expect((created!.payload.relatives as Array<{ name: string }>).some((r) => r.name === '王小明')).toBe(true)

    const [refused] = await ask(customerPlaybackTopic.requestEvent, customerPlaybackTopic.resultEvent, { customerID: '../users', recordingID: 'r1', replyTo: WINDOW })
    expect(refused!.payload.error).toBe('客户标识无效')
    // a request naming another window than its sender's gets no answer: the genuine one after it is answered alone
    const strayFrom = host.mark()
    host.deliver(customerAssociationsTopic.requestEvent, { customerID: customerId, replyTo: WINDOW }, SMALL)
    const [genuine] = await ask(customerAssociationsTopic.requestEvent, customerAssociationsTopic.resultEvent, { customerID: customerId, replyTo: WINDOW })
    expect(genuine!.to).toBe(WINDOW)
    expect(answersSince(customerAssociationsTopic.resultEvent, strayFrom)).toHaveLength(1)
  })
})

describe('the detail window', () => {
  test.each([
    ['a claim: warned as done and the window closes', 'claim', true],
    ['a save: warned as done and the associations read again', 'save', false],
  ] as const)('%s when main made it but could not read it back', async (_name, action, closes) => {
    const { ElMessage } = await import('element-plus')
    const said: Array<[string, string]> = []
    for (const kind of ['success', 'warning', 'error'] as const) vi.spyOn(ElMessage, kind).mockImplementation(((m: string) => void said.push([kind, m])) as never)
    const host = new FakeHost()
    host.install(WINDOW)
    const asked: string[] = []
    host.bridge('main').listen(customerMutationTopic.requestEvent, ({ payload }) => {
      const p = payload as { action: string; replyTo: string }
      setTimeout(() => host.deliver(customerMutationTopic.resultEvent, { action: p.action, customerID: 'c1', replyTo: p.replyTo, refreshFailed: '已领取王芳，客户刷新失败：超时' }, 'main'), 0)
    })
    host.bridge('main').listen(customerAssociationsTopic.requestEvent, ({ payload }) => {
      const p = payload as { customerID: string; replyTo: string }
      asked.push(p.customerID)
      const associations = { customerID: 'c1', profile: {}, orders: [], followUps: [], relatives: [], couponIssueRecords: [], couponUsageRecords: [] }
      setTimeout(() => host.deliver(customerAssociationsTopic.resultEvent, { customerID: p.customerID, replyTo: p.replyTo, associations }, 'main'), 0)
    })
    const { createRouter, createMemoryHistory } = await import('vue-router')
    const { encodeDialogPayload } = await import('../../shell/windows/payload')
    const { mount } = await import('@vue/test-utils')
    const View = (await import('../../customers/views/CustomerDetailWindowView.vue')).default
    const CustomerDetailDialog = (await import('../../customers/detail/CustomerDetailDialog.vue')).default
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/desktop-dialog/customer-detail', component: View }] })
    await router.push({ path: '/desktop-dialog/customer-detail', query: { payload: encodeDialogPayload({ customer: { customer_id: 'c1', customer_name: '王芳' } }) } })
    await router.isReady()
    const { createPinia } = await import('pinia')
    const { WebModeDialog } = await import('../../core/ui/WebModeDialog')
    const wrapper = mount(View, { global: { plugins: [router, createPinia()], components: { ElDialog: WebModeDialog } }, attachTo: document.body })
    await waitUntil('the first associations', () => expect(wrapper.findComponent(CustomerDetailDialog).props('associations')).not.toBeNull())
    wrapper.findComponent(CustomerDetailDialog).vm.$emit(action, { customer_id: 'c1', customer_name: '王芳' })
    await waitUntil('the notice', () => expect(said).toEqual([['warning', '已领取王芳，客户刷新失败：超时']]))
    if (closes) await waitUntil('the window to close', () => expect(host.calls.some((c) => c.cmd === 'plugin:window|close')).toBe(true))
    else await waitUntil('the associations read again', () => expect(asked).toHaveLength(2))
    wrapper.unmount()
    vi.restoreAllMocks()
  })
})
