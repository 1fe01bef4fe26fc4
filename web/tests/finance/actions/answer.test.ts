// The finance page's answers to its windows against the stand-in: payload rules, the rights
// checked again in the main window, a voucher sent as base64 and a payable paid with it.
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { useSessionStore } from '../../../core/session/store'
import { financeApi } from '../../../finance/api'
import { idOf, queryOf, TEXT_NO_RIGHT } from '../../../finance/actions/answer'
import { financeActionTopic, financeUpdateNotice } from '../../../finance/actions/topic'
import { useFinanceWindows } from '../../../finance/actions/windows'
import { permits } from '../../../shell/useAccess'
import { workbenchApi } from '../../../shell/workbench/api'
import { expectConsole } from '../../helpers/console'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'
import { signInAs } from '../../helpers/signIn'
import { sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const WINDOW = 'dialog-finance-action-1700000000000-3'
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- service answers read loosely in assertions
type Loose = any

describe('payload rules', () => {
  test('a query keeps its scalar fields only; an id is trimmed and required', () => {
    expect(queryOf({ query: { page: 1, keyword: 'x', active: true, none: null, nested: { a: 1 }, list: [1] } })).toEqual({ page: 1, keyword: 'x', active: true, none: null })
    expect(queryOf({ query: 'page=1' })).toEqual({})
    expect(idOf({ billID: ' b1 ' }, 'billID', '应付单标识')).toBe('b1')
    expect(() => idOf({ billID: '  ' }, 'billID', '应付单标识')).toThrow('缺少应付单标识')
    expect(() => idOf({ billID: 7 }, 'billID', '应付单标识')).toThrow('缺少应付单标识')
  })
})

describe.skipIf(!standInAvailable)('the finance page answers its windows (stand-in)', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let updates = 0

  beforeAll(() => standIn.reset())
  // the service books a record on a store it knows: the user's own
  async function currentStore() {
    const [store] = (await workbenchApi.listCurrentStores()) as { store_id: string; store_name: string }[]
    return store ? { id: store.store_id, name: store.store_name } : null
  }
  /** The main window answering as `user`, less the codes in `without`. */
  async function answering(user: string, without: readonly string[] = []) {
    uninstallHost()
    await signInAs(user)
    host = new FakeHost()
    host.install('main')
    const session = useSessionStore()
    updates = 0
    useFinanceWindows(
      { can: (codes) => permits(session.user, codes) && ![codes].flat().some((c) => without.includes(c)), currentStore, afterCorrection: async () => undefined },
      () => (updates += 1),
    )
    await flush()
  }
  afterEach(() => uninstallHost())

  let next = 0
  async function ask(action: string, payload: Record<string, unknown>, source = WINDOW) {
    const requestID = `finance-action-test-${(next += 1)}`
    host.deliver(financeActionTopic.requestEvent, { action, requestID, replyTo: source, payload }, source)
    const sent = await host.next(financeActionTopic.resultEvent, (p) => (p as { requestID?: string }).requestID === requestID)
    return { to: sent.to, ...(sent.payload as { success: boolean; message: string; data?: Loose; action: string; replyTo: string }) }
  }

  beforeEach(() => standIn.clearRequests())

  test('a payable of a goods purchase paid by transfer with a voucher sent through the main window', async () => {
    await answering('finance')
    const bills = await ask('list-goods-suppliers', { query: { page: 1, per_page: 100, status: 'active' } })
    expect(bills).toMatchObject({ to: WINDOW, replyTo: WINDOW, action: 'list-goods-suppliers', success: true, message: '' })
    const supplier = bills.data.data.find((s: Loose) => s.name === '云南山货供应链有限公司')
    const accounts = await ask('list-goods-supplier-bank-accounts', { supplierID: supplier.supplier_id })
    const payeeAccount = accounts.data.find((a: Loose) => a.is_default)
    expect(payeeAccount.masked_account_no).not.toContain('6217000011112222333')
    const ours = (await ask('list-receiving-accounts', { query: { status: 'active' } })).data.data[0]

    const upload = await ask('upload-controlled-file', {
      file: { fileName: '回单.pdf', fileType: 'application/pdf', fileDataBase64: btoa('%PDF-1.4 receipt') },
      scene: 'finance_payable_payment',
    })
    expect(upload.success).toBe(true)
    await waitUntil('the scan to be clean', async () => expect((await ask('get-controlled-file-scan-status', { fileID: upload.data.file_id })).data.scan_status).toBe('clean'))

    const list = await ask('list-receiving-accounts', { query: {} })
    expect(list.data.data.every((a: Loose) => a.account_no === undefined)).toBe(true)
    const payables = await financeApi.listPayableBills({ per_page: 100, source_type: 'goods_purchase' })
    const bill: Loose = payables.data.find((b: Loose) => b.counterparty_name === supplier.name && b.status !== 'paid')
    const paid = await ask('create-payable-bill-payment', {
      billID: bill.bill_id,
      payment: {
        amount: 100, payment_method: 'bank_transfer', payment_account_id: ours.account_id, payee_supplier_type: 'goods_supplier',
        payee_agent_id: supplier.supplier_id, payee_account_id: payeeAccount.bank_account_id, paid_at: '2026-12-01',
        voucher_attachments: [{ file_id: upload.data.file_id, file_name: '回单.pdf', content_type: 'application/pdf', size: 16 }],
        idempotency_key: `desktop-payable-payment:${bill.bill_id}:1`,
      },
    })
    expect(paid).toMatchObject({ success: true })
    expect(paid.data.payment.voucher_attachments).toHaveLength(1)

    // an update from a finance window reloads the page; one from elsewhere does not
    host.deliver(financeUpdateNotice.event, { id: bill.bill_id }, WINDOW)
    host.deliver(financeUpdateNotice.event, { id: bill.bill_id }, 'dialog-customer-detail-1700000000000-1')
    expect(updates).toBe(1)
  })

  test('a new record asked again with its key while the first is held at the service waits for it: one write, one answer for both', async () => {
    await answering('finance')
    const draft = { type: 'income', idempotency_key: 'desktop-financial-record:retry-1', amount: 66, projectName: '', category: '其他收入', remark: '窗口重试的收入', ticketNo: '', date: '2026-12-01' }
    const [a, b] = await sentAgainWhileHeld('/api/financial-records', () => ask('create-financial-record', { draft }), () => ask('create-financial-record', { draft }))
    expect([a.success, b.success]).toEqual([true, true])
    expect(b.data).toEqual(a.data)
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/financial-records')).toHaveLength(1)
  })

  test('each action is refused without its code before any request; refusals and missing ids answer their texts', async () => {
    await answering('staff')
    await standIn.clearRequests()
    for (const [action, payload] of [
      ['create-payable-bill-payment', { billID: 'b1', payment: {} }],
      ['upload-controlled-file', { file: {}, scene: 'finance_payable_payment' }],
      ['confirm-financial-refund', { recordID: 'r1', confirmation: {} }],
      ['issue-invoice-application', { applicationID: 'a1', issue: {} }],
    ] as const) {
      expect(await ask(action, payload)).toMatchObject({ success: false, message: TEXT_NO_RIGHT })
    }
    expect((await standIn.requests()).filter((r) => r.path.startsWith('/api/') && !r.path.startsWith('/api/users'))).toEqual([])

    await answering('finance')
    expect(await ask('get-financial-record', { recordID: ' ' })).toMatchObject({ success: false, message: '缺少财务记录标识' })
    expect(await ask('upload-controlled-file', { file: { fileName: 'a.pdf' }, scene: 'finance_payable_payment' })).toMatchObject({
      success: false,
      message: '付款凭证数据不完整',
    })
  })

  test('a refund confirmation carrying a voucher needs the voucher upload right too; by the original route it does not', async () => {
    await answering('finance', ['finance.payment_voucher.upload'])
    const voucher = [{ file_id: 'f1', file_name: '回单.pdf', content_type: 'application/pdf', size: 16 }]
    for (const confirmation of [
      { payment_method: 'bank_transfer', payment_date: '2026-12-01', payment_attachments: voucher },
      { payment_method: 'original_route', payment_date: '2026-12-01', payment_attachments: voucher },
    ]) {
      expect(await ask('confirm-financial-refund', { recordID: 'r1', confirmation })).toMatchObject({ success: false, message: TEXT_NO_RIGHT })
    }
    const refundCalls = async () => (await standIn.requests()).filter((r) => r.path.endsWith('/refund-confirm'))
    expect(await refundCalls()).toEqual([])
    // the original route is the service's to judge: here the record is not found
    const original = await ask('confirm-financial-refund', { recordID: 'r1', confirmation: { payment_method: 'original_route', payment_date: '2026-12-01' } })
    await expectConsole('error', /refund-confirm 4\d\d /)
    expect(original.success).toBe(false)
    expect(original.message).not.toBe(TEXT_NO_RIGHT)
    expect(await refundCalls()).toHaveLength(1)
  })

  test('a request naming another window than its sender gets no answer', async () => {
    await answering('finance')
    host.deliver(financeActionTopic.requestEvent, { action: 'list-goods-suppliers', requestID: 'spoof', replyTo: WINDOW, payload: {} }, 'dialog-finance-action-1700000000000-9')
    // the genuine request after it is answered: by then the spoof was turned away
    await ask('list-goods-suppliers', {})
    expect(host.sent.some((s) => (s.payload as { requestID?: string }).requestID === 'spoof')).toBe(false)
  })
})
