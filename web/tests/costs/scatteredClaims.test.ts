// The scattered-tour claim path: its checks and scan wait by count, and the main window's
// save and submit against the stand-in (a failed submission's draft remembered per order for
// the sign-in, one save per order at a time, the suspected-duplicate acknowledgement).
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { scatteredPlansApi } from '../../departures/scattered/api'
import { costClaimsApi } from '../../costs/api'
import { answerScatteredClaims, scatteredClaimTopic, windowScatteredOperations, type ScatteredClaimBody, type ScatteredClaimRequest, type ScatteredClaimResult } from '../../costs/scatteredTourCostClaimBridge'
import { useScatteredClaimMemory } from '../../costs/scattered/memory'
import { scatteredOperations, TEXT_SAVE_RUNNING } from '../../costs/scattered/operations'
import { newScatteredForm, scatteredClaimProblem, scatteredSaveRequest, waitScatteredScan, type ScatteredClaimForm, type ScatteredPermissions } from '../../costs/scattered/rules'
import { useScatteredWorkspace } from '../../costs/scattered/useScatteredWorkspace'
import type { ScatteredOperations } from '../../costs/scattered/operations'
import { useSessionStore } from '../../core/session/store'
import { control } from '../../../local-service/testing/start.mjs'
import { expectConsole } from '../helpers/console'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { freshStores, signInAs } from '../helpers/signIn'
import { currentStandInUrl, sentAgainWhileHeld, standIn, useStandIn } from '../helpers/standIn'

const PDF = '%PDF-1.4 scattered'
const family = (op: string, body: Record<string, unknown>) => control(currentStandInUrl()).family('tour-cost-claims', op, body)

describe('rules', () => {
  const valid = (): ScatteredClaimForm => ({
    ...newScatteredForm('o1', [{ value: 's2', label: '海淀店' }, { value: 's1', label: '朝阳总店', primary: true }], '2026-12-16'),
    supplier_id: 'a1',
    requested_amount: 10,
    description: '门票',
    business_attachments: [{ file_id: 'f', file_name: 'a.pdf', content_type: 'application/pdf', size: 1 }],
  })
  test('the primary store is the default', () => expect(valid().store_id).toBe('s1'))
  test.each<[string, Partial<ScatteredClaimForm>, { uploading?: boolean; acknowledging?: boolean }, string]>([
    ['no store', { store_id: '' }, {}, '当前账号暂无可用门店，不能新增报账'],
    ['an upload running comes before the amount', { requested_amount: 0 }, { uploading: true }, '业务凭证正在安全扫描，请稍候'],
    ['amount 0', { requested_amount: 0 }, {}, '请填写申请金额'],
    ['short description before the date', { description: '票', expense_date: '' }, {}, '费用说明至少填写2个字'],
    ['no voucher comes before the payee', { business_attachments: [], supplier_id: '' }, {}, '请上传业务凭证'],
    ['a temporary payee without contact is fine', { payee_type: 'temporary', payee_name: '如家酒店', expense_category: 'hotel' }, {}, ''],
    ['a 4-character reason', { duplicate_warning_reason: '四个字符' }, { acknowledging: true }, '请填写至少5个字的重复确认原因'],
    ['a 5-character reason', { duplicate_warning_reason: '五个字原因' }, { acknowledging: true }, ''],
  ])('%s', (_n, change, state, problem) =>
    expect(scatteredClaimProblem({ ...valid(), ...change }, { uploading: false, acknowledging: false, ...state })).toBe(problem))

  test.each<[string, Record<string, string>[], string, number]>([
    ['status ready without scan_status', [{ status: 'pending' }, { status: 'ready' }], '', 2],
    ['malicious fails at once', [{ scan_status: 'malicious' }], '业务凭证安全扫描未通过', 1],
    ['pending after 30 reads', [{ scan_status: 'pending' }], '业务凭证仍在安全扫描，请稍后重试', 30],
  ])('scan: %s', async (_n, answers, outcome, expectedReads) => {
    let reads = 0
    const clock = { now: () => 0, sleep: async () => undefined }
    const read = async () => answers[Math.min(reads++, answers.length - 1)]!
    await expect(waitScatteredScan(read, clock).then(() => '', (e: Error) => e.message)).resolves.toBe(outcome)
    expect(reads).toBe(expectedReads)
  })
})

describe('row actions of the workspace', () => {
  const all = { canView: true, canCreate: true, canWithdraw: true, canUpload: true }
  // the service withdraws only its applicant's claim, and takes an edit from the applicant or an administrator
  test.each<[string, Record<string, unknown>, { role?: string; perms?: Partial<typeof all> }, { edit: boolean; withdraw: boolean }]>([
    ['own pending claim', { status: 'pending_finance', applicant_id: 'u1' }, {}, { edit: false, withdraw: true }],
    ['another’s pending claim', { status: 'pending_finance', applicant_id: 'u2' }, {}, { edit: false, withdraw: false }],
    ['own rejected claim', { status: 'rejected', applicant_id: 'u1' }, {}, { edit: true, withdraw: false }],
    ['another’s rejected claim', { status: 'rejected', applicant_id: 'u2' }, {}, { edit: false, withdraw: false }],
    ['another’s rejected claim, for an administrator', { status: 'rejected', applicant_id: 'u2' }, { role: 'admin' }, { edit: true, withdraw: false }],
    ['own draft without the right to write', { status: 'draft', applicant_id: 'u1' }, { perms: { canCreate: false } }, { edit: false, withdraw: false }],
  ])('%s', async (_n, claim, who, offered) => {
    freshStores()
    const session = useSessionStore()
    session.user = { ...session.user, user_id: 'u1', is_root: false, role_code: who.role ?? 'planner', permission_codes: [] }
    const calls: string[] = []
    const operations = { withdraw: async () => (calls.push('withdraw'), {}), getDetail: async () => (calls.push('get'), claim) } as unknown as ScatteredOperations
    const toast = { success: () => undefined, warning: () => undefined, error: () => undefined }
    const w = useScatteredWorkspace({ orderId: () => 'o1', permissions: () => ({ ...all, ...who.perms }), operations: () => operations, changed: () => undefined, toast, confirm: async () => true })
    expect(w.offers(claim)).toEqual(offered)
    // a stale button does not reach the service either
    await w.withdraw({ ...claim, claim_id: 'c1' })
    await w.openEdit({ ...claim, claim_id: 'c1' })
    expect(calls).toEqual([...(offered.withdraw ? ['withdraw'] : []), ...(offered.edit ? ['get'] : [])])
  })
})

describe('save and submit in the main window', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let orderId = ''
  beforeEach(async () => {
    await standIn.reset()
    await signInAs('planner')
    const plans = await scatteredPlansApi.listScatteredPlans({ per_page: 1 })
    orderId = String(plans.data[0]!.order_id)
  })

  async function filled() {
    const ops = scatteredOperations(orderId, { canCreate: true, clock: { now: () => 0, sleep: async () => undefined } })
    const context = await ops.load()
    await family('scan-script', { states: ['pending', 'ready'], field: 'status' })
    const voucher = await ops.upload({ file_name: '门票.pdf', file_type: 'application/pdf', file_data_base64: btoa(PDF), size: PDF.length })
    const stores = context.stores.map((s) => ({ value: String(s.store_id), label: String(s.store_name), primary: s.is_primary === true }))
    const form = { ...newScatteredForm(orderId, stores), payee_type: 'temporary' as const, payee_name: '景区售票处', requested_amount: 360, description: '景区门票', business_attachments: [voucher as never] }
    return { ops, context, form }
  }
  const creates = async () => (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/tour-cost-claims').length

  test('a failed submission’s draft is updated by the next attempt, from another window too; the memory ends with the sign-in', async () => {
    const { ops, context, form } = await filled()
    expect(context.stores.length).toBeGreaterThan(0)
    await standIn.rule({ method: 'POST', path: '/api/tour-cost-claims/*', fail: { status: 500, body: { code: 500, message: '服务暂不可用' } }, times: 1 })
    // the claim was made: said so, not as a failed save
    await expect(ops.saveAndSubmit(scatteredSaveRequest(form, null, false, ''))).rejects.toThrow('成本报账已保存，提交至应付管理失败：服务暂不可用')
    await expectConsole('error', /submit 500/)
    expect((await costClaimsApi.listCostClaims({ order_id: orderId })).map((c) => c.status)).toEqual(['draft'])
    // a newly opened window asks through fresh operations; the memory is the main window's
    const again = scatteredOperations(orderId, { canCreate: true })
    const claim = await again.saveAndSubmit(scatteredSaveRequest(form, null, false, ''))
    expect(claim.status).toBe('pending_finance')
    expect(await creates()).toBe(1)
    expect((await costClaimsApi.listCostClaims({ order_id: orderId })).length).toBe(1)

    await standIn.rule({ method: 'POST', path: '/api/tour-cost-claims/*', fail: { status: 500, body: { code: 500, message: '服务暂不可用' } }, times: 1 })
    await expect(again.saveAndSubmit(scatteredSaveRequest({ ...form, requested_amount: 99 }, null, false, ''))).rejects.toThrow()
    await expectConsole('error', /submit 500/)
    expect(Object.keys(useScatteredClaimMemory().drafts)).toEqual([orderId])
    await signInAs('planner')
    expect(useScatteredClaimMemory().drafts).toEqual({})
  })

  test('an edited claim whose submission failed is submitted by the retry under its new version', async () => {
    const { ops, form } = await filled()
    const first = await ops.saveAndSubmit(scatteredSaveRequest(form, null, false, ''))
    const rejected = (await family('reject', { claim_id: first.claim_id })) as Record<string, unknown>
    await standIn.rule({ method: 'POST', path: '/api/tour-cost-claims/*', fail: { status: 500, body: { code: 500, message: '服务暂不可用' } }, times: 1 })
    const edit = scatteredSaveRequest({ ...form, requested_amount: 300 }, rejected, false, '')
    await expect(ops.saveAndSubmit(edit)).rejects.toThrow('成本报账已保存，提交至应付管理失败：服务暂不可用')
    await expectConsole('error', /submit 500/)
    // the window resends what it sent: the claim's old version
    const claim = await ops.saveAndSubmit(edit)
    expect([claim.claim_id, claim.status, claim.requested_amount]).toEqual([first.claim_id, 'pending_finance', 300])
    expect(await creates()).toBe(1)
    expect(useScatteredClaimMemory().drafts).toEqual({})
  })

  test('one save per order at a time; a suspected duplicate needs the acknowledgement', async () => {
    const { ops, form } = await filled()
    const first = ops.saveAndSubmit(scatteredSaveRequest(form, null, false, ''))
    await expect(ops.saveAndSubmit(scatteredSaveRequest(form, null, false, ''))).rejects.toThrow(TEXT_SAVE_RUNNING)
    await first
    await expect(ops.saveAndSubmit(scatteredSaveRequest(form, null, false, ''))).rejects.toThrow(/疑似重复/)
    await expectConsole('error', /tour-cost-claims 400/)
    const acknowledged = await ops.saveAndSubmit(scatteredSaveRequest({ ...form, duplicate_warning_reason: '同日两次购票' }, null, true, ''))
    expect(acknowledged.duplicate_warning_acknowledged).toBe(true)
    expect((await costClaimsApi.listCostClaims({ order_id: orderId })).length).toBe(2)
  })
})

describe('save and submit from the claim window', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const WINDOW = 'dialog-scattered-tour-cost-claim-1-1'
  afterEach(() => uninstallHost())

  test('a save sent again after the window gave up waiting gets the first one\'s claim: one claim, and the next save has a new key', async () => {
    await standIn.reset()
    await signInAs('planner')
    const orderId = String((await scatteredPlansApi.listScatteredPlans({ per_page: 1 })).data[0]!.order_id)
    const host = new FakeHost()
    host.install('main')
    const permissions: ScatteredPermissions = { canView: true, canCreate: true, canWithdraw: true, canUpload: true }
    const stop = answerScatteredClaims({ permissions: () => permissions, operations: (id) => scatteredOperations(id, { canCreate: true }) })
    await flush()
    let n = 0
    const sent: ScatteredClaimRequest[] = []
    const ask = async (body: ScatteredClaimBody): Promise<ScatteredClaimResult> => {
      const request = { ...body, requestID: `r${++n}`, replyTo: WINDOW } as ScatteredClaimRequest
      sent.push(request)
      const since = host.mark()
      host.deliver(scatteredClaimTopic.requestEvent, request, WINDOW)
      return (await host.next(scatteredClaimTopic.resultEvent, (p) => (p as ScatteredClaimResult).requestID === request.requestID, since)).payload as ScatteredClaimResult
    }
    const ops = windowScatteredOperations(orderId, ask)
    const context = await ops.load()
    await family('scan-script', { states: ['ready'], field: 'status' })
    const voucher = await ops.upload({ file_name: '门票.pdf', file_type: 'application/pdf', file_data_base64: btoa(PDF), size: PDF.length })
    const stores = context.stores.map((st) => ({ value: String(st.store_id), label: String(st.store_name), primary: st.is_primary === true }))
    const form = { ...newScatteredForm(orderId, stores), payee_type: 'temporary' as const, payee_name: '景区售票处', requested_amount: 360, description: '景区门票', business_attachments: [voucher as never] }
    const save = scatteredSaveRequest(form, null, false, '')
    // the window's time-out: the same form is sent again while the first is still at the service
    const [claim, repeat] = await sentAgainWhileHeld('/api/tour-cost-claims', () => ops.saveAndSubmit(save), () => ask({ action: 'save-and-submit', orderID: orderId, saveRequest: save, formKey: sent.at(-1)!.formKey }))
    expect(claim.status).toBe('pending_finance')
    expect(repeat).toMatchObject({ success: true, claim: { claim_id: claim.claim_id } })
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/tour-cost-claims')).toHaveLength(1)
    expect((await costClaimsApi.listCostClaims({ order_id: orderId })).length).toBe(1)
    // the next claim of the same window is a new save, not a repeat of the first
    await expect(ops.saveAndSubmit(save)).rejects.toThrow(/疑似重复/)
    await expectConsole('error', /tour-cost-claims 400/)
    const saves = sent.filter((r) => r.action === 'save-and-submit')
    expect(saves[0]!.formKey).toBeTruthy()
    expect(saves.at(-1)!.formKey).not.toBe(saves[0]!.formKey)
    stop()
  })
})

