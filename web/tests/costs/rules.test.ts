// Cost-claim rules: sums, labels, the departure form's checks in their order, voucher checks
// in the window and in the main window, the departure scan wait and ticket addresses.
import { describe, expect, test, vi } from 'vitest'
import { departureClaimBody, departureClaimProblem, newDepartureClaimForm, type DepartureClaimForm } from '../../costs/departure/form'
import {
  categoryLabel,
  claimOffers,
  claimSums,
  costClaimRights,
  decodeWindowVoucher,
  departureClaimState,
  MAX_VOUCHER_BYTES,
  openTicketAddress,
  paymentStateLabel,
  ticketAddress,
  waitDepartureScan,
  windowVoucherProblem,
  type Clock,
} from '../../costs/rules'

const texts = { type: 'TYPE', size: 'SIZE' }
const b64 = (bytes: number[]) => btoa(String.fromCharCode(...bytes))
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]
const PDF = [...'%PDF-1.4'].map((c) => c.charCodeAt(0))
const WEBP = [...'RIFF'].map((c) => c.charCodeAt(0)).concat([0, 0, 0, 0], [...'WEBP'].map((c) => c.charCodeAt(0)))

describe('row actions offered for a claim', () => {
  const all = { create: true, withdraw: true, userID: 'u1', admin: false }
  // edit (修改并提交), withdraw (撤回)
  test.each<[string, Record<string, unknown>, unknown, [boolean, boolean]]>([
    ['own pending claim', { status: 'pending_finance', applicant_id: 'u1' }, all, [false, true]],
    ['own rejected claim', { status: 'rejected', applicant_id: 'u1' }, all, [true, false]],
    ['own draft', { status: 'draft', applicant_id: 'u1' }, all, [true, false]],
    ['own approved claim', { status: 'approved', applicant_id: 'u1' }, all, [false, false]],
    ['someone else’s pending claim', { status: 'pending_finance', applicant_id: 'u2' }, all, [false, false]],
    ['someone else’s draft', { status: 'draft', applicant_id: 'u2' }, all, [false, false]],
    ['someone else’s draft, for an administrator', { status: 'draft', applicant_id: 'u2' }, { ...all, admin: true }, [true, false]],
    ['someone else’s pending claim, for an administrator', { status: 'pending_finance', applicant_id: 'u2' }, { ...all, admin: true }, [false, false]],
    ['without the right to write claims', { status: 'draft', applicant_id: 'u1' }, { ...all, create: false }, [false, false]],
    ['without the right to withdraw', { status: 'pending_finance', applicant_id: 'u1' }, { ...all, withdraw: false }, [false, false]],
    ['no rights told', { status: 'draft', applicant_id: 'u1' }, undefined, [false, false]],
    ['rights malformed', { status: 'draft', applicant_id: 'u1' }, { create: 'yes', withdraw: true, userID: 'u1', admin: false }, [false, false]],
  ])('%s', (_n, claim, rights, [edit, withdraw]) => expect(claimOffers(claim, costClaimRights(rights))).toEqual({ edit, withdraw }))
})

describe('texts and sums', () => {
  test.each<[string, Record<string, unknown>[], [number, number, number]]>([
    ['a pending claim of 1000 with 300 paid and no approved amount', [{ status: 'pending_finance', requested_amount: 1000, paid_amount: 300 }], [700, 300, 0]],
    ['an approved amount counts over the requested one', [{ status: 'approved', requested_amount: 1000, approved_amount: 800, paid_amount: 0 }], [800, 0, 0]],
    ['overpaid claims never go below 0', [{ status: 'pending_finance', requested_amount: 100, paid_amount: 150 }], [0, 150, 0]],
    ['rejected and draft claims', [{ status: 'rejected', requested_amount: 0.1 }, { status: 'rejected', requested_amount: 0.2 }, { status: 'draft', requested_amount: 50 }], [0, 0, 0.3]],
  ])('%s', (_name, claims, [pending, paid, rejected]) => expect(claimSums(claims)).toEqual({ pending, paid, rejected }))

  test('labels and tones', () => {
    expect([categoryLabel('high_speed_rail'), categoryLabel('odd'), categoryLabel('odd', '其他')]).toEqual(['动车票', 'odd', '其他'])
    expect([departureClaimState('pending_finance'), departureClaimState('approved'), departureClaimState('x')]).toEqual([
      { label: '待付款', tone: 'warning' },
      { label: '已提交', tone: 'success' },
      { label: 'x', tone: 'info' },
    ])
    expect([paymentStateLabel('confirmed'), paymentStateLabel('voided'), paymentStateLabel(''), paymentStateLabel('odd')]).toEqual(['未付款', '已作废', '-', 'odd'])
  })
})

describe('the departure form', () => {
  const valid = (): DepartureClaimForm => ({
    ...newDepartureClaimForm([{ value: 's1', label: '朝阳总店' }], '2026-12-16'),
    supplier_id: 'a1',
    requested_amount: 10,
    description: '车费',
    business_attachments: [{ file_id: 'f1', file_name: 'a.pdf', content_type: 'application/pdf', size: 3 }],
  })
  test.each<[string, Partial<DepartureClaimForm>, string]>([
    ['no store (before everything else)', { store_id: '', supplier_id: '', requested_amount: 0 }, '请选择所属门店'],
    ['a payable source without a payable', { cost_source: 'existing_payable' }, '请选择关联应付单'],
    ['a supplier payee without a supplier', { supplier_id: '' }, '请选择供应商'],
    ['a temporary payee of one character', { payee_type: 'temporary', payee_name: ' 王 ' }, '请填写临时收款方名称'],
    ['a hotel payee without contact', { payee_type: 'temporary', payee_name: '如家酒店', expense_category: 'hotel', temporary_payee_contact_person: '李' }, '请填写临时收款方联系人和联系电话'],
    ['a meal payee needs no contact', { payee_type: 'temporary', payee_name: '丽江餐厅', expense_category: 'meal' }, ''],
    ['amount 0', { requested_amount: 0 }, '申请金额必须大于 0'],
    ['no expense date', { expense_date: '' }, '请选择费用发生日期'],
    ['a one-character description', { description: ' 车 ' }, '费用说明至少填写 2 个字'],
    ['no voucher', { business_attachments: [] }, '请上传业务凭证'],
    ['a complete form', {}, ''],
  ])('%s', (_name, change, problem) => expect(departureClaimProblem({ ...valid(), ...change })).toBe(problem))

  test('the body empties fields of the other payee kind and source; the default date is the business date', () => {
    const body = departureClaimBody({ ...valid(), payable_bill_id: 'b1', temporary_payee_bank_account_no: '6222', payee_name: ' 东方车队 ' }, 'd1')
    expect(body).toMatchObject({ departure_id: 'd1', payable_bill_id: '', supplier_id: 'a1', temporary_payee_bank_account_no: '', payee_name: '东方车队' })
    // 23:30 in New York on the 15th is already the 16th in Shanghai
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2026-12-16T04:30:00Z'))
    try {
      expect(newDepartureClaimForm([]).expense_date).toBe('2026-12-16')
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('vouchers', () => {
  test.each<[string, { type: string; size: number }, string]>([
    ['a PDF of 10 MB', { type: 'application/pdf', size: MAX_VOUCHER_BYTES }, ''],
    ['10 MB and one byte', { type: 'image/png', size: MAX_VOUCHER_BYTES + 1 }, '业务凭证大小不能超过 10MB'],
    ['a GIF', { type: 'image/gif', size: 10 }, '仅支持 JPG、PNG、WebP 或 PDF 业务凭证'],
  ])('window: %s', (_name, file, problem) => expect(windowVoucherProblem(file)).toBe(problem))

  test.each<[string, { contentType: string; base64: string }, string]>([
    ['a PNG', { contentType: 'image/png', base64: b64(PNG) }, 'image/png'],
    ['a WebP declared in capitals', { contentType: ' IMAGE/WEBP ', base64: b64(WEBP) }, 'image/webp'],
    ['a PDF declared as PNG', { contentType: 'image/png', base64: b64(PDF) }, 'TYPE'],
    ['an HTML page declared as PDF', { contentType: 'application/pdf', base64: btoa('<html>') }, 'TYPE'],
    ['a type outside the list', { contentType: 'text/html', base64: b64(PDF) }, 'TYPE'],
    ['nothing', { contentType: 'application/pdf', base64: '' }, 'SIZE'],
    ['base64 longer than 10 MiB can give, refused before decoding', { contentType: 'application/pdf', base64: 'A'.repeat(Math.ceil(MAX_VOUCHER_BYTES / 3) * 4 + 2000) }, 'SIZE'],
  ])('main window: %s', (_name, upload, outcome) => {
    let got: string
    try {
      got = decodeWindowVoucher(upload, texts).type
    } catch (error) {
      got = (error as Error).message
    }
    expect(got).toBe(outcome)
  })
})

describe('the departure scan wait and tickets', () => {
  const clockFrom = () => {
    let t = 0
    const clock: Clock = { now: () => t, sleep: async (ms) => void (t += ms) }
    return clock
  }
  test.each<[string, string[], string]>([
    ['clean after two pending reads', ['pending', 'scanning', 'CLEAN'], ''],
    ['available ends the wait', ['available'], ''],
    ['infected fails at once', ['infected'], '业务凭证未通过安全扫描'],
    ['pending for more than 30 s times out', Array(40).fill('pending'), '业务凭证安全扫描超时，请稍后重试'],
    ['a word of the other path does not count (ready)', Array(40).fill('ready'), '业务凭证安全扫描超时，请稍后重试'],
  ])('%s', async (_name, states, outcome) => {
    let reads = 0
    const clock = clockFrom()
    const read = async () => ({ scan_status: states[Math.min(reads++, states.length - 1)] })
    await expect(waitDepartureScan(read, clock).then(() => '', (e: Error) => e.message)).resolves.toBe(outcome)
    if (outcome.includes('超时')) expect(clock.now()).toBeLessThanOrEqual(30_000)
  })

  test('ticket addresses in the path order; only http(s) opens, without opener and referrer', () => {
    const resolve = (v: unknown) => `R:${String(v)}`
    expect(ticketAddress({ url: 'c', download_url: 'b', access_url: 'a' }, ['access_url', 'download_url', 'url'], resolve)).toBe('R:a')
    expect(ticketAddress({ url: 'c', download_url: '' }, ['download_url', 'access_url', 'url'], resolve)).toBe('R:c')
    expect(ticketAddress({}, ['access_url'], resolve)).toBe('')
    const opened: string[][] = []
    const open = (...args: string[]) => opened.push(args)
    expect(openTicketAddress('javascript:alert(1)', open)).toBe(false)
    expect(openTicketAddress('http://127.0.0.1:8787/api/x', open)).toBe(true)
    expect(opened).toEqual([['http://127.0.0.1:8787/api/x', '_blank', 'noopener,noreferrer']])
  })
})
