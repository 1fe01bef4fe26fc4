// The departure cost-claim window against the departure page's answers and the stand-in,
// through a fake host: a voucher through main, a create with its key, a retried submission
// that failed after the create (one claim), the same retry after finance moved the claim on,
// the store list for a claimant without store.view, and rights checked in main.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { permits, type Codes } from '../../shell/useAccess'
import { useSessionStore } from '../../core/session/store'
import { costClaimsApi } from '../../costs/api'
import { departuresApi } from '../../departures/api'
import { costClaimTopic, createCostClaimClient, TEXT_TIMEOUT, type CostClaimRequest } from '../../costs/costClaimStateBridge'
import { answerDepartureCostClaims } from '../../costs/departure/answers'
import { useDepartureClaimWindow } from '../../costs/departure/useDepartureClaimWindow'
import { control } from '../../../local-service/testing/start.mjs'
import { expectConsole } from '../helpers/console'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { currentStandInUrl, standIn, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

const WINDOW = 'dialog-tour-cost-claim-1700000000000-1'
const PDF = new Uint8Array([...'%PDF-1.4 voucher'].map((c) => c.charCodeAt(0)))

useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))

let host: FakeHost
let stop: () => void = () => undefined
let departureID = ''
const family = (op: string, body: Record<string, unknown>) => control(currentStandInUrl()).family('tour-cost-claims', op, body)

async function signedIn(username: string, without: readonly string[] = []) {
  await standIn.reset()
  await signInAs('planner')
  const page = await departuresApi.listDepartures({ per_page: 1 })
  departureID = String(page.data?.[0]?.departure_id ?? '')
  const session = username === 'planner' ? useSessionStore() : await signInAs(username)
  host = new FakeHost()
  host.install('main')
  const user = () => useSessionStore().user
  // `without`: rights the user is taken to lack
  const can = (codes: Codes) => permits(user(), codes) && !(typeof codes === 'string' ? [codes] : codes).some((c) => without.includes(c))
  stop = answerDepartureCostClaims({ can, user: () => ({ userID: String(user().user_id), admin: false }) })
  return session
}

function windowClient(timeoutMs?: number) {
  return createCostClaimClient({
    label: WINDOW,
    departureID,
    timeoutMs,
    // sent as the window would: the host stamps the window's label as sender
    send: (request: CostClaimRequest) => host.bridge(WINDOW).emitTo('main', costClaimTopic.requestEvent, request).then(() => true),
  })
}

function openWindow() {
  let client = windowClient()
  const toasts: string[] = []
  const notices: number[] = []
  const w = useDepartureClaimWindow({
    departureID,
    request: (body) => client.request(body),
    notify: () => notices.push(1),
    toast: { success: (t) => toasts.push(`ok:${t}`), warning: (t) => toasts.push(`warn:${t}`), error: (t) => toasts.push(`error:${t}`) },
  })
  // a client with a shorter wait from now on (its requests go to the same main)
  const shortenWait = (timeoutMs: number) => {
    client.close()
    client = windowClient(timeoutMs)
    return client.ready
  }
  return { client, w, toasts, notices, shortenWait }
}

async function filledForm(w: ReturnType<typeof openWindow>['w']) {
  await w.openCreate()
  w.chooseSupplier(w.suppliers.value[0]!.value)
  w.form.requested_amount = 1200
  w.form.description = '地接车费'
  await family('scan-script', { states: ['pending', 'passed'] })
  await w.upload(new File([PDF], '车费发票.pdf', { type: 'application/pdf' }))
}

afterEach(() => {
  stop()
  uninstallHost()
})

describe('departure cost claims through the main window', () => {
  beforeEach(async () => {
    await signedIn('planner')
    expect(departureID).not.toBe('')
  })

  test('a submission that failed after the create is retried as an update of that draft: one claim, the ledger told', async () => {
    const { w, toasts, notices, client } = openWindow()
    await client.ready
    await filledForm(w)
    expect(w.form.business_attachments.map((v) => v.file_name)).toEqual(['车费发票.pdf'])
    await standIn.rule({ method: 'POST', path: '/api/tour-cost-claims/*', fail: { status: 500, body: { code: 500, message: '服务暂不可用' } }, times: 1 })
    await w.submit()
    await expectConsole('error', /submit 500/)
    // the claim was made: said so, not as a failed save
    expect(toasts.at(-1)).toBe('error:成本报账已保存，提交至应付管理失败：服务暂不可用')
    expect(w.view.value).toBe('form')
    expect((await costClaimsApi.listCostClaims({ departure_id: departureID })).map((c) => c.status)).toEqual(['draft'])
    await w.submit()
    expect(toasts.at(-1)).toBe('ok:成本报账已提交至应付管理')
    const claims = await costClaimsApi.listCostClaims({ departure_id: departureID })
    expect(claims.map((c) => c.status)).toEqual(['pending_finance'])
    expect(w.claims.value.map((c) => c.claim_id)).toEqual([claims[0]!.claim_id])
    expect(notices.length).toBe(1)
    const creates = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/tour-cost-claims')
    expect(creates.length).toBe(1)
  })

  test("a create the window sent again after its time-out waits for the first one at the service and gets its claim: one claim, submitted", async () => {
    const { w, toasts, notices, client, shortenWait } = openWindow()
    await client.ready
    await filledForm(w)
    await shortenWait(300)
    await standIn.clearRequests()
    await standIn.rule({ method: 'POST', path: '/api/tour-cost-claims', holdUntilReleased: true, times: 1 })
    try {
      const first = w.submit()
      await waitUntil('the first creation held', async () => expect(await standIn.held()).toEqual({ waiting: 1 }))
      // the window gives up waiting; 提交 is pressed again while the first is still at the service
      await first
      expect(toasts.at(-1)).toBe(`error:${TEXT_TIMEOUT}`)
      const again = w.submit()
      const creates = () => host.sent.filter((s) => s.event === costClaimTopic.requestEvent && (s.payload as CostClaimRequest).action === 'create')
      await waitUntil('the repeat sent to main', () => expect(creates()).toHaveLength(2))
      await flush()
      await standIn.release()
      await again
    } finally {
      await standIn.clearRules()
      await standIn.release()
    }
    expect(toasts.at(-1)).toBe('ok:成本报账已提交至应付管理')
    expect(notices.length).toBe(1)
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/tour-cost-claims')).toHaveLength(1)
    expect((await costClaimsApi.listCostClaims({ departure_id: departureID })).map((c) => c.status)).toEqual(['pending_finance'])
  })

  test('the same retry after finance moved the claim on shows it and writes nothing', async () => {
    const { w, toasts, client } = openWindow()
    await client.ready
    await filledForm(w)
    await standIn.rule({ method: 'POST', path: '/api/tour-cost-claims/*', fail: { status: 500, body: { code: 500, message: '服务暂不可用' } }, times: 1 })
    await w.submit()
    await expectConsole('error', /submit 500/)
    const [claim] = await costClaimsApi.listCostClaims({ departure_id: departureID })
    await family('approve', { claim_id: claim!.claim_id })
    await standIn.clearRequests()
    await w.submit()
    expect(toasts.at(-1)).toBe('warn:报账状态已更新，请核对当前详情；本次未重复提交')
    expect(w.view.value).toBe('detail')
    expect((await standIn.requests()).filter((r) => r.method !== 'GET').length).toBe(0)
  })

  test('a voucher whose bytes are not its declared type is refused in main before upload', async () => {
    const { client } = openWindow()
    await client.ready
    await standIn.clearRequests()
    const png = btoa(String.fromCharCode(...PDF))
    await expect(client.request({ action: 'upload-attachment', upload: { fileName: 'a.png', contentType: 'image/png', base64: png } })).rejects.toThrow('仅支持 JPG、PNG、WebP 或 PDF 业务凭证')
    expect((await standIn.requests()).some((r) => r.path.startsWith('/api/files'))).toBe(false)
  })

  test('without store.view the context lists the user’s own stores', async () => {
    const { client } = openWindow()
    await client.ready
    await standIn.rule({ method: 'GET', path: '/api/stores', fail: { status: 403, body: { code: 403, message: '权限不足' } }, times: 1 })
    const context = (await client.request({ action: 'load-context' })).context!
    await expectConsole('error', /api\/stores 403/)
    expect(context.stores.length).toBeGreaterThan(0)
    expect(context.stores.every((s) => 'is_current_user_primary' in s)).toBe(true)
    expect(context.suppliers.length).toBeGreaterThan(0)
  })
})

// what the window offers follows what main tells with the list, and main refuses the same
test.each<[string, string[], { create: boolean; withdraw: boolean }]>([
  ['every right', [], { create: true, withdraw: true }],
  ['no file.create: no voucher, so no claim', ['file.create'], { create: false, withdraw: true }],
  ['no tour_cost_claim.create', ['tour_cost_claim.create'], { create: false, withdraw: true }],
  ['no withdraw', ['tour_cost_claim.withdraw'], { create: true, withdraw: false }],
])('window offers with %s', async (_n, without, offered) => {
  await signedIn('planner', without)
  const { w, client } = openWindow()
  await client.ready
  await w.loadList()
  expect(w.mayCreate.value).toBe(offered.create)
  const own = { status: 'pending_finance', applicant_id: String(useSessionStore().user.user_id) }
  expect(w.offers(own).withdraw).toBe(offered.withdraw)
  expect(w.offers({ ...own, status: 'draft' }).edit).toBe(offered.create)
  if (!offered.create) {
    await expect(client.request({ action: 'create', payload: { idempotency_key: 'k' } })).rejects.toThrow('当前账号暂无提交成本报账权限')
    await expect(client.request({ action: 'load-context' })).rejects.toThrow('当前账号暂无提交成本报账权限')
  }
})

test('main re-checks the rights and the sender', async () => {
  await signedIn('finance')
  const { client } = openWindow()
  await client.ready
  await expect(client.request({ action: 'create', payload: { idempotency_key: 'k' } })).rejects.toThrow('当前账号暂无提交成本报账权限')
  // a request naming this window but sent by another gets no answer
  await host.bridge('dialog-tour-cost-claim-1700000000000-2').emitTo('main', costClaimTopic.requestEvent, { action: 'list', departureID, replyTo: WINDOW })
  // the genuine request after it is answered (refused): by then the stray was turned away unanswered
  await expect(client.request({ action: 'create', payload: { idempotency_key: 'k2' } })).rejects.toThrow('当前账号暂无提交成本报账权限')
  expect(host.sent.filter((s) => s.event === costClaimTopic.resultEvent).length).toBe(2)
})
