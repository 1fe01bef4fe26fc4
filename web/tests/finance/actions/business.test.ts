// The business actions: the form from the row, the checks in order, the body of each mode,
// the keys kept across retries, voucher checks, the scan wait and the window topic.
import { afterEach, describe, expect, test, vi } from 'vitest'
import {
  departureOption,
  formFromRow,
  payableCreateBody,
  paymentProblem,
  refundBody,
  receivablePaymentBody,
  type ActionForm,
  type BusinessMode,
} from '../../../finance/actions/business'
import type { FinanceOps } from '../../../finance/actions/ops'
import { submitBusinessAction, type DialogMemory } from '../../../finance/actions/submit'
import {
  TEXT_NOT_DESKTOP,
  TEXT_TIMEOUT,
  financeActionTopic,
  isFinanceActionRequest,
  isFinanceActionResult,
  requestFinanceAction,
} from '../../../finance/actions/topic'
import {
  TEXT_SCAN_FAILED,
  TEXT_SCAN_TIMEOUT,
  TEXT_VOUCHER_SIZE,
  TEXT_VOUCHER_TYPE,
  VOUCHER_MAX_BASE64,
  attachmentOf,
  signatureType,
  voucherFileProblem,
  voucherFromBridge,
  waitForScan,
} from '../../../finance/actions/voucher'
import type { FinanceRow } from '../../../finance/rows'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'

const row = (fields: Partial<FinanceRow> = {}): FinanceRow => ({
  id: 'r1', recordKind: 'payable-bill', date: '2026-03-01', title: '地接应付', subtitle: '', amount: 800, status: 'pending', tone: 'warn', ...fields,
})
const form = (fields: Partial<ActionForm> = {}): ActionForm => ({ ...formFromRow(row(), '2026-03-05'), ...fields })
const PDF = new TextEncoder().encode('%PDF-1.7 voucher')
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2])

/** Ops that record their calls; each may be given an answer or a failure. */
function fakeOps(overrides: Partial<Record<keyof FinanceOps, (...args: never[]) => Promise<unknown>>> = {}) {
  const calls: [string, unknown[]][] = []
  const ops = new Proxy({} as FinanceOps, {
    get: (_t, name: string) => async (...args: unknown[]) => {
      calls.push([name, args])
      const given = overrides[name as keyof FinanceOps] as ((...a: unknown[]) => Promise<unknown>) | undefined
      if (given) return given(...args)
      if (name === 'uploadControlledFile') return { file_id: 'f1', file_name: 'v.pdf', content_type: 'application/pdf', size: 16 }
      if (name === 'getControlledFileScanStatus') return { scan_status: 'clean' }
      return { ok: true }
    },
  })
  return { ops, calls, names: () => calls.map(([n]) => n) }
}
const memory = (): DialogMemory => ({ key: 'k-1', payableKey: '', approvedID: '' })
const voucherFile = () => new File([PDF], 'v.pdf', { type: 'application/pdf' })

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('the form and its checks', () => {
  test('opening fills the form from the row; dates from the default, else today in Shanghai', () => {
    const f = formFromRow(row({ customerName: '王敏', ticketNo: 'T9', orderNo: 'O1', departureID: 'd1', counterpartyName: '云南地接' }), '2026-04-01')
    expect(f).toMatchObject({
      amount: 800, paymentMethod: 'bank_transfer', payerName: '王敏', invoiceTitle: '王敏', receiptNo: 'T9', taxNo: 'T9', invoiceNo: 'T9',
      orderNo: 'O1', departureID: 'd1', counterpartyName: '云南地接', paymentDate: '2026-04-01', dueDate: '2026-04-01', issueDate: '2026-04-01',
      sourceType: 'manual', costCategory: 'other', invoiceType: 'ordinary',
    })
    vi.useFakeTimers({ now: Date.parse('2026-04-30T17:00:00Z') })
    expect(formFromRow({ ...row(), amount: Number.NaN }).paymentDate).toBe('2026-05-01')
    expect(formFromRow({ ...row(), amount: Number.NaN }).amount).toBe(0)
  })

  test.each<[string, BusinessMode, FinanceRow | null, Partial<ActionForm>, string]>([
    ['no row', 'payable-payment', null, {}, '未找到业务单据'],
    ['amount 0', 'payable-payment', row(), { amount: 0 }, '请输入大于 0 的金额'],
    ['no date', 'payable-payment', row(), { paymentDate: '' }, '请选择付款日期'],
    ['no method', 'payable-payment', row(), { paymentMethod: '' }, '请选择支付方式'],
    ['a transfer without account (receivable)', 'receivable-payment', row(), {}, '请选择实际入账账户'],
    ['a transfer without account', 'refund-confirm', row(), {}, '请选择实际付款账户'],
    ['cash needs no account', 'payable-payment', row(), { paymentMethod: 'cash' }, ''],
  ])('payment check: %s', (_name, mode, r, change, message) => expect(paymentProblem(mode, r, form(change))).toBe(message))
})

describe('the body of each mode', () => {
  test('a receivable payment sends its key in the body, the account only by bank transfer', () => {
    const bank = receivablePaymentBody(form({ paymentAccountID: 'a1', amount: 100.456, payerName: ' 王敏 ' }), 'desktop-order-payment:x')
    expect(bank).toMatchObject({ amount: 100.46, receiving_account_id: 'a1', payer_name: '王敏', attachments: [], idempotency_key: 'desktop-order-payment:x' })
    expect(receivablePaymentBody(form({ paymentMethod: 'cash', paymentAccountID: 'a1' }), 'k')).not.toHaveProperty('receiving_account_id')
  })

  test('a refund by the original route sends neither account nor ticket nor vouchers', () => {
    const original = refundBody(form({ paymentMethod: 'original_route', paymentAccountID: 'a1', receiptNo: 'T1' }), [{ file_id: 'f' }])
    expect(original).toEqual({ payment_method: 'original_route', payment_date: '2026-03-05', payment_attachments: [], audit_remark: '' })
    const bank = refundBody(form({ paymentAccountID: 'a1', receiptNo: ' T1 ' }), [{ file_id: 'f' }])
    expect(bank).toMatchObject({ payment_account_id: 'a1', ticket_no: 'T1', payment_attachments: [{ file_id: 'f' }] })
  })

  test("a manual payable's source id is its dialog's, the same on every retry; other sources none", () => {
    const key = 'desktop-finance-payable-create:0b9e8a52-6f0e-4c1e-9d4b-2f1c3e5a7b90'
    const body = payableCreateBody(form({ departureID: 'd1', counterpartyName: '导游' }), key)
    expect(body).toMatchObject({
      source_type: 'manual', source_id: 'desktop-manual-0b9e8a52-6f0e-4c1e-9d4b-2f1c3e5a7b90', counterparty_type: 'manual', planned_amount: 800, confirmed_amount: 800, status: 'confirmed',
    })
    expect(payableCreateBody(form({ departureID: 'd1', counterpartyName: '导游' }), key)).toEqual(body)
    expect(payableCreateBody(form({ sourceType: 'vehicle_assignment' }), key)).toMatchObject({ source_id: '', counterparty_type: '' })
  })

  test('a cash payable payment needs no payee but still its voucher; a transfer names a goods supplier', async () => {
    const { ops, calls } = fakeOps()
    await expect(submitBusinessAction('payable-payment', row(), form({ paymentMethod: 'cash' }), { ops, file: null, memory: memory(), applicantName: '' })).rejects.toThrow(
      '请上传付款凭证',
    )
    await submitBusinessAction('payable-payment', row(), form({ paymentMethod: 'cash' }), { ops, file: voucherFile(), memory: memory(), applicantName: '' })
    const cash = calls.find(([n]) => n === 'createPayableBillPayment')![1][1] as Record<string, unknown>
    expect(cash).not.toHaveProperty('payee_agent_id')
    expect(cash.voucher_attachments).toEqual([{ file_id: 'f1', file_name: 'v.pdf', content_type: 'application/pdf', size: 16 }])

    const goods = row({ sourceType: 'goods_purchase' })
    const noPayee = form({ paymentAccountID: 'a1' })
    await expect(submitBusinessAction('payable-payment', goods, noPayee, { ops, file: voucherFile(), memory: memory(), applicantName: '' })).rejects.toThrow('请选择商品供应商')
    await expect(
      submitBusinessAction('payable-payment', goods, { ...noPayee, payeeAgentID: 's1' }, { ops, file: voucherFile(), memory: memory(), applicantName: '' }),
    ).rejects.toThrow('请选择商品供应商收款账户')
    calls.length = 0
    await submitBusinessAction('payable-payment', goods, { ...noPayee, payeeAgentID: 's1', payeeAccountID: 'b1' }, { ops, file: voucherFile(), memory: memory(), applicantName: '' })
    expect(calls.find(([n]) => n === 'createPayableBillPayment')![1][1]).toMatchObject({ payee_supplier_type: 'goods_supplier', payee_agent_id: 's1', payee_account_id: 'b1', payment_account_id: 'a1' })
  })

  test('a payable payment keeps its key across a failed attempt and makes a new one after a success', async () => {
    let fail = true
    const { ops, calls } = fakeOps({ createPayableBillPayment: async () => (fail ? Promise.reject(new Error('网络中断')) : { ok: true }) })
    const m = memory()
    const ctx = { ops, file: voucherFile(), memory: m, applicantName: '' }
    const keys = () => calls.filter(([n]) => n === 'createPayableBillPayment').map(([, a]) => (a[1] as { idempotency_key: string }).idempotency_key)
    await expect(submitBusinessAction('payable-payment', row(), form({ paymentMethod: 'cash' }), ctx)).rejects.toThrow('网络中断')
    fail = false
    await submitBusinessAction('payable-payment', row(), form({ paymentMethod: 'cash' }), ctx)
    expect(keys()[0]).toMatch(/^desktop-payable-payment:r1:\d+$/)
    expect(keys()[1]).toBe(keys()[0])
    expect(m.payableKey).toBe('')
    // the voucher went up once: the retry sends the attachment already scanned
    expect(calls.filter(([n]) => n === 'uploadControlledFile')).toHaveLength(1)
  })

  test('a manual payable retried later sends the same body with the same key, so the service gives the first answer', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2026-03-05T10:00:00+08:00'))
    let fail = true
    const { ops, calls } = fakeOps({ createPayableBill: async () => (fail ? Promise.reject(new Error('网络中断')) : { ok: true }) })
    const ctx = { ops, file: null, memory: memory(), applicantName: '' }
    const draft = form({ departureID: 'd1', counterpartyName: '导游', sourceType: 'manual' })
    await expect(submitBusinessAction('payable-create', null, draft, ctx)).rejects.toThrow('网络中断')
    fail = false
    vi.setSystemTime(new Date('2026-03-05T10:00:31+08:00'))
    await submitBusinessAction('payable-create', null, draft, ctx)
    const sent = calls.filter(([n]) => n === 'createPayableBill').map(([, a]) => a)
    expect(sent).toHaveLength(2)
    expect(sent[1]).toEqual(sent[0])
  })

  test('issuing a pending invoice approves it first, once: a retry goes straight to issuing', async () => {
    let issueFails = true
    const { ops, names, calls } = fakeOps({ issueInvoiceApplication: async () => (issueFails ? Promise.reject(new Error('超时')) : { ok: true }) })
    const m = memory()
    const pending = row({ recordKind: 'invoice', status: 'pending' })
    const f = form({ invoiceNo: ' FP1 ', issueDate: '2026-03-06' })
    await expect(submitBusinessAction('invoice-issue', pending, f, { ops, file: null, memory: m, applicantName: '' })).rejects.toThrow('发票申请已审批，开具失败：超时')
    issueFails = false
    await submitBusinessAction('invoice-issue', pending, f, { ops, file: null, memory: m, applicantName: '' })
    expect(names()).toEqual(['approveInvoiceApplication', 'issueInvoiceApplication', 'issueInvoiceApplication'])
    expect(calls[0]![1][1]).toEqual({ remark: '桌面端确认开具' })
    expect(calls[2]![1]).toEqual(['r1', { invoice_no: 'FP1', issue_date: '2026-03-06T00:00:00+08:00', remark: '' }, 'k-1'])
  })

  test.each<[BusinessMode, FinanceRow | null, Partial<ActionForm>, string]>([
    ['receivable-payment', row(), { paymentMethod: 'cash' }, '该回款节点缺少订单标识，请刷新后重试'],
    ['payable-create', null, { departureID: '' }, '请选择关联团期'],
    ['payable-create', null, { departureID: 'd', counterpartyName: ' ' }, '请填写对手方'],
    ['payable-create', null, { departureID: 'd', counterpartyName: 'x', amount: 0 }, '应付金额必须大于 0'],
    ['refund-confirm', row({ id: '' }), { paymentMethod: 'cash' }, '缺少退款财务记录'],
    ['invoice-create', null, { invoiceTitle: ' ' }, '请填写购方名称'],
    ['invoice-create', null, { invoiceTitle: 'x', amount: -1 }, '开票金额必须大于 0'],
    ['invoice-issue', row(), { invoiceNo: '' }, '请填写发票号码'],
    ['invoice-issue', row(), { invoiceNo: 'x', issueDate: '' }, '请选择开票日期'],
    ['invoice-void', row(), { reason: '  ' }, '请填写作废原因'],
  ])('%s refuses: %s', async (mode, r, change, message) => {
    const { ops, calls } = fakeOps()
    await expect(submitBusinessAction(mode, r, form(change), { ops, file: null, memory: memory(), applicantName: '' })).rejects.toThrow(message)
    expect(calls).toEqual([])
  })
})

describe('vouchers', () => {
  test.each<[string, Uint8Array, string]>([
    ['jpeg', new Uint8Array([0xff, 0xd8, 0xff, 0xe0]), 'image/jpeg'],
    ['png', PNG, 'image/png'],
    ['webp', new TextEncoder().encode('RIFF\0\0\0\0WEBPVP8 '), 'image/webp'],
    ['pdf', PDF, 'application/pdf'],
    ['text', new TextEncoder().encode('hello'), ''],
    ['empty', new Uint8Array(), ''],
  ])('signature of %s', (_name, bytes, type) => expect(signatureType(bytes)).toBe(type))

  test.each<[string, File, string]>([
    ['a pdf', new File([PDF], 'a.pdf', { type: 'application/pdf' }), ''],
    ['a gif', new File([PDF], 'a.gif', { type: 'image/gif' }), TEXT_VOUCHER_TYPE],
    ['text named png', new File(['hello'], 'a.png', { type: 'image/png' }), TEXT_VOUCHER_TYPE],
    ['over 10 MiB', new File([new Uint8Array(10 * 1024 * 1024 + 1)], 'big.pdf', { type: 'application/pdf' }), TEXT_VOUCHER_SIZE],
  ])('choosing %s', async (_name, file, message) => expect(await voucherFileProblem(file)).toBe(message))

  test.each<[string, unknown, string]>([
    ['a name missing', { fileType: 'application/pdf', fileDataBase64: btoa('%PDF-') }, '付款凭证数据不完整'],
    ['text that is not base64', { fileName: 'a.pdf', fileType: 'application/pdf', fileDataBase64: '@@@@' }, '付款凭证数据无效'],
    ['too long, refused before decoding', { fileName: 'a.pdf', fileType: 'application/pdf', fileDataBase64: 'A'.repeat(VOUCHER_MAX_BASE64 + 4) }, TEXT_VOUCHER_SIZE],
    ['a png declared as pdf', { fileName: 'a.pdf', fileType: 'application/pdf', fileDataBase64: btoa(String.fromCharCode(...PNG)) }, TEXT_VOUCHER_TYPE],
  ])('a voucher over the bridge: %s', (_name, value, message) => expect(() => voucherFromBridge(value)).toThrow(message))

  test('a voucher over the bridge comes back as the same file', async () => {
    const file = voucherFromBridge({ fileName: 'v.pdf', fileType: 'application/pdf', fileDataBase64: btoa('%PDF-1.7 voucher') })
    expect([file.name, file.type, file.size]).toEqual(['v.pdf', 'application/pdf', 16])
    expect(new TextDecoder().decode(await file.arrayBuffer())).toBe('%PDF-1.7 voucher')
  })

  test('the upload answer must name the file; its name, type and size fall back to the file', () => {
    const file = { name: 'v.pdf', type: 'application/pdf', size: 9 }
    expect(attachmentOf({ file_id: 'f', original_name: 'x.pdf' }, file)).toEqual({ file_id: 'f', file_name: 'x.pdf', content_type: 'application/pdf', size: 9 })
    expect(() => attachmentOf({ file_name: 'x' }, file)).toThrow('付款凭证上传返回不完整')
  })

  test.each<[string, unknown[], string | null, number]>([
    ['Clean with a capital', [{ scan_status: 'Clean' }], null, 1],
    ['pending, then passed', [{ scan_status: 'pending' }, { scan_status: 'passed' }], null, 2],
    ['infected', [{ scan_status: 'pending' }, { scan_status: 'infected' }], TEXT_SCAN_FAILED, 2],
    ['an unlisted status for 30 s', [{ scan_status: 'queued' }], TEXT_SCAN_TIMEOUT, 30],
  ])('the scan wait: %s', async (_name, answers, message, reads) => {
    vi.useFakeTimers()
    let n = 0
    const read = async () => answers[Math.min(n++, answers.length - 1)]
    const wait = waitForScan(read)
    const outcome = wait.then(
      () => null,
      (e: Error) => e.message,
    )
    await vi.advanceTimersByTimeAsync(31_000)
    expect(await outcome).toBe(message)
    expect(n).toBe(reads)
  })
})

describe('the finance-action topic', () => {
  const WINDOW = 'dialog-finance-action-1700000000000-1'
  test.each<[string, unknown, boolean]>([
    ['a request', { action: 'list-goods-suppliers', requestID: 'x', replyTo: WINDOW, payload: {} }, true],
    ['an unknown action', { action: 'drop-table', requestID: 'x', replyTo: WINDOW, payload: {} }, false],
    ['a payload that is a list', { action: 'list-goods-suppliers', requestID: 'x', replyTo: WINDOW, payload: [] }, false],
    ['no request id', { action: 'list-goods-suppliers', requestID: '', replyTo: WINDOW, payload: {} }, false],
  ])('request guard: %s', (_name, value, ok) => expect(isFinanceActionRequest(value)).toBe(ok))

  test('a window waits 45 s for the main window, then fails with its text; outside the desktop it cannot ask', async () => {
    await expect(requestFinanceAction('list-goods-suppliers', {})).rejects.toThrow(TEXT_NOT_DESKTOP)
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    const asked = requestFinanceAction('list-goods-suppliers', { query: {} }).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(0)
    const sent = host.sent.find((s) => s.event === financeActionTopic.requestEvent)!
    expect(sent.to).toBe('main')
    expect((sent.payload as { requestID: string }).requestID).toMatch(/^finance-action-[0-9a-z]+-[0-9a-z]{6}$/)
    await vi.advanceTimersByTimeAsync(44_900)
    host.deliver(financeActionTopic.resultEvent, { action: 'list-goods-suppliers', requestID: 'other', replyTo: WINDOW, success: true, message: '' }, 'main')
    await vi.advanceTimersByTimeAsync(200)
    expect(await asked).toBe(TEXT_TIMEOUT)
    expect(isFinanceActionResult({ action: 'list-goods-suppliers', requestID: 'a', replyTo: WINDOW, success: 'yes', message: '' })).toBe(false)
  })
})

test.each<[string, Record<string, unknown>, string]>([
  ['two departures of one route tell apart by day and code', { departure_id: 'd1', product_name: '苏州园林 2 日游', tour_code: 'SZ1220', departure_date: '2026-12-20' }, '苏州园林 2 日游 · 2026-12-20 · SZ1220'],
  ['without a code, the day', { departure_id: 'd2', product_name: '苏州园林 2 日游', departure_date: '2026-12-27T00:00:00+08:00' }, '苏州园林 2 日游 · 2026-12-27'],
  ['nothing to show: the id', { departure_id: 'd3' }, 'd3'],
])('a departure option: %s', (_name, departure, label) => {
  expect(departureOption(departure).label).toBe(label)
})
