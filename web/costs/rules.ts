// Cost-claim rules both claim paths share: category and state texts, money, the list's
// sums, payee and option labels, voucher checks in the window and in the main window, the
// scan wait of the departure path and ticket addresses.
import { resolveApiAssetURL } from '../core/api/client'
import { realClock, type Clock } from '../core/utils/clock'
import { failureText } from '../shell/pickers/remoteSearch'

type Doc = Record<string, unknown>

export const CATEGORY_OPTIONS = [
  { value: 'tour_fee', label: '团费成本' },
  { value: 'guide', label: '导游' },
  { value: 'meal', label: '餐食' },
  { value: 'hotel', label: '住宿' },
  { value: 'vehicle', label: '车辆' },
  { value: 'flight', label: '飞机票' },
  { value: 'high_speed_rail', label: '动车票' },
  { value: 'train', label: '火车票' },
  { value: 'ticket', label: '门票' },
  { value: 'insurance', label: '保险' },
  { value: 'ground_agent', label: '地接综合' },
  { value: 'other', label: '其他' },
] as const

const CATEGORY_LABELS: Record<string, string> = Object.fromEntries(CATEGORY_OPTIONS.map((o) => [o.value, o.label]))

/** A category's label; an unknown code as it stands, or `fallback` when given. */
export const categoryLabel = (code: unknown, fallback?: string): string =>
  CATEGORY_LABELS[String(code ?? '')] ?? (fallback ?? String(code ?? ''))

export type Tone = 'info' | 'warning' | 'success' | 'danger' | 'primary'

const DEPARTURE_STATES: Record<string, [string, Tone]> = {
  draft: ['草稿', 'info'],
  pending_finance: ['待付款', 'warning'],
  approved: ['已提交', 'success'],
  rejected: ['已驳回', 'danger'],
  withdrawn: ['已撤回', 'info'],
}

/** The departure window's state tag: other values as they stand. */
export function departureClaimState(status: unknown): { label: string; tone: Tone } {
  const known = DEPARTURE_STATES[String(status ?? '')]
  return known ? { label: known[0], tone: known[1] } : { label: String(status ?? ''), tone: 'info' }
}

const PAYMENT_STATES: Record<string, string> = { confirmed: '未付款', partially_paid: '部分付款', paid: '已付款', voided: '已作废' }
export const paymentStateLabel = (status: unknown): string => {
  const text = String(status ?? '')
  return text ? PAYMENT_STATES[text] ?? text : '-'
}

export const EDITABLE_STATES = ['draft', 'rejected', 'withdrawn']
export const isEditable = (status: unknown) => EDITABLE_STATES.includes(String(status ?? ''))

export { CLAIM_WRITE_CODES } from '../core/permissions'

/** What the main window tells a claim window the user may do (with the list). */
export interface CostClaimRights {
  create: boolean
  withdraw: boolean
  /** The signed-in user: only a claim's applicant withdraws it, and edits it unless an administrator. */
  userID: string
  admin: boolean
}

/** The rights as a window reads them from the main window's answer; anything malformed is none. */
export function costClaimRights(v: unknown): CostClaimRights | null {
  if (!v || typeof v !== 'object') return null
  const r = v as Record<string, unknown>
  if (typeof r.create !== 'boolean' || typeof r.withdraw !== 'boolean' || typeof r.userID !== 'string' || typeof r.admin !== 'boolean') return null
  return { create: r.create, withdraw: r.withdraw, userID: r.userID, admin: r.admin }
}

/** The row actions the service takes for this user on the claim in its state. */
export function claimOffers(claim: Doc, rights: CostClaimRights | null | undefined): { edit: boolean; withdraw: boolean } {
  if (!rights) return { edit: false, withdraw: false }
  const own = String(claim.applicant_id ?? '') === rights.userID
  return {
    edit: rights.create && isEditable(claim.status) && (own || rights.admin),
    withdraw: rights.withdraw && claim.status === 'pending_finance' && own,
  }
}

/**
 * A claim saved (created, or its draft updated) whose submission then failed exists with what
 * was saved: the user is told so, not that the whole save failed, and a retry submits it.
 */
export function claimSubmitFailedText(reason: unknown): string {
  return `成本报账已保存，提交至应付管理失败：${failureText(reason, '请重新提交')}`
}

/** Cents of a yuan amount (number or text); NaN and blanks count 0. */
export function cents(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(String(value ?? '').trim())
  return Number.isFinite(n) ? Math.round(n * 100) : 0
}

/**
 * The list's three sums in yuan: 待付款 over pending and submitted claims (approved amount, else
 * requested, less what is paid, never below 0), 已付款 over all, 已驳回 of rejected claims.
 */
export function claimSums(claims: readonly Doc[]): { pending: number; paid: number; rejected: number } {
  let pending = 0
  let paid = 0
  let rejected = 0
  for (const claim of claims) {
    const status = String(claim.status ?? '')
    const due = cents(claim.approved_amount) || cents(claim.requested_amount)
    if (status === 'pending_finance' || status === 'approved') pending += Math.max(0, due - cents(claim.paid_amount))
    paid += cents(claim.paid_amount)
    if (status === 'rejected') rejected += cents(claim.requested_amount)
  }
  return { pending: pending / 100, paid: paid / 100, rejected: rejected / 100 }
}

/** Temporary payees of these categories name a contact and a phone. */
export const CONTACT_CATEGORIES = ['guide', 'hotel', 'vehicle', 'ground_agent']
export const needsContact = (category: unknown) => CONTACT_CATEGORIES.includes(String(category ?? ''))

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')

export interface PayableOption {
  billId: string
  label: string
  storeId: string
  storeName: string
}
export function payableOption(raw: Doc): PayableOption {
  return {
    billId: text(raw.bill_id) || text(raw.id),
    label: `${text(raw.counterparty_name) || '未命名对手方'} · 可申请 ${text(raw.outstanding_amount) || '0'}`,
    storeId: text(raw.store_id),
    storeName: text(raw.store_name_snapshot) || text(raw.store_name),
  }
}

export interface NamedOption {
  value: string
  label: string
}
export const storeOption = (raw: Doc): NamedOption => ({ value: text(raw.store_id) || text(raw.id), label: text(raw.store_name) || text(raw.name) || '未命名门店' })
export const supplierOption = (raw: Doc): NamedOption => ({
  value: text(raw.agent_id) || text(raw.id),
  label: text(raw.name) || text(raw.agent_name) || text(raw.company_name) || '未命名供应商',
})

// ---- vouchers ----

export const VOUCHER_TYPES = ['image/jpeg', 'image/png', 'image/webp', 'application/pdf'] as const
export const VOUCHER_ACCEPT = VOUCHER_TYPES.join(',')
export const MAX_VOUCHER_BYTES = 10 * 1024 * 1024
export const TEXT_VOUCHER_TYPE = '仅支持 JPG、PNG、WebP 或 PDF 业务凭证'

export interface Voucher {
  file_id: string
  file_name: string
  content_type: string
  size: number
}

/** Vouchers as a claim carries them: entries without a file id are dropped. */
export function claimVouchers(raw: unknown): Voucher[] {
  if (!Array.isArray(raw)) return []
  return raw
    .filter((a): a is Doc => !!a && typeof a === 'object' && text((a as Doc).file_id) !== '')
    .map((a) => ({ file_id: text(a.file_id), file_name: text(a.file_name) || text(a.original_name), content_type: text(a.content_type), size: Number(a.size) || 0 }))
}

/** The departure window's check of a chosen file, '' when it may be sent. */
export function windowVoucherProblem(file: { type: string; size: number }): string {
  if (!(VOUCHER_TYPES as readonly string[]).includes(file.type.trim().toLowerCase())) return TEXT_VOUCHER_TYPE
  if (file.size > MAX_VOUCHER_BYTES) return '业务凭证大小不能超过 10MB'
  return ''
}

/** The type the first bytes show, or '' for none of the voucher types. */
export function sniffVoucherType(bytes: Uint8Array): string {
  const at = (i: number, ...values: number[]) => values.every((v, k) => bytes[i + k] === v)
  if (at(0, 0xff, 0xd8, 0xff)) return 'image/jpeg'
  if (at(0, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return 'image/png'
  if (at(0, 0x52, 0x49, 0x46, 0x46) && at(8, 0x57, 0x45, 0x42, 0x50)) return 'image/webp'
  if (at(0, 0x25, 0x50, 0x44, 0x46, 0x2d)) return 'application/pdf'
  return ''
}

/** Longest base64 text a 10 MiB file gives (with padding and a little room for line breaks). */
const MAX_BASE64_CHARS = Math.ceil(MAX_VOUCHER_BYTES / 3) * 4 + 1024

export interface VoucherTexts {
  type: string
  size: string
}

/**
 * The main window's check of a window's voucher: the base64 length before decoding, then the
 * decoded size and the declared type, which must be allowed and match the first bytes.
 */
export function decodeWindowVoucher(upload: { contentType: string; base64: string }, texts: VoucherTexts): { bytes: Uint8Array<ArrayBuffer>; type: string } {
  const type = upload.contentType.trim().toLowerCase()
  if (!(VOUCHER_TYPES as readonly string[]).includes(type)) throw new Error(texts.type)
  if (upload.base64.length === 0 || upload.base64.length > MAX_BASE64_CHARS) throw new Error(texts.size)
  let binary: string
  try {
    binary = atob(upload.base64.replace(/\s+/g, ''))
  } catch {
    throw new Error('业务凭证内容无法读取')
  }
  if (binary.length === 0 || binary.length > MAX_VOUCHER_BYTES) throw new Error(texts.size)
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0))
  if (sniffVoucherType(bytes) !== type) throw new Error(texts.type)
  return { bytes, type }
}

/** The file's bytes as base64 (for a window's upload request). */
export async function fileBase64(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer())
  let binary = ''
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  return btoa(binary)
}

// ---- scans and tickets ----

export { realClock, type Clock }

const DEPARTURE_PASSED = ['passed', 'clean', 'approved', 'available']
const DEPARTURE_FAILED = ['rejected', 'failed', 'infected', 'blocked']

/** The departure path's wait: reads a second apart until a verdict or 30 s from its start. */
export async function waitDepartureScan(read: () => Promise<Doc>, clock: Clock = realClock): Promise<void> {
  const deadline = clock.now() + 30_000
  for (;;) {
    const state = text((await read()).scan_status).toLowerCase()
    if (DEPARTURE_PASSED.includes(state)) return
    if (DEPARTURE_FAILED.includes(state)) throw new Error('业务凭证未通过安全扫描')
    if (clock.now() + 1000 > deadline) throw new Error('业务凭证安全扫描超时，请稍后重试')
    await clock.sleep(1000)
  }
}

/** A ticket's address in the order the path reads them, made absolute; '' without one. */
export function ticketAddress(ticket: Doc, order: readonly string[], resolve: (v: unknown) => string = resolveApiAssetURL): string {
  for (const field of order) {
    const url = text(ticket[field]).trim()
    if (url) return resolve(url)
  }
  return ''
}

/** Opens an http(s) address in a new window without opener and referrer; false otherwise. */
export function openTicketAddress(url: string, open: (url: string, target: string, features: string) => unknown = (u, t, f) => window.open(u, t, f)): boolean {
  let parsed: URL
  try {
    parsed = new URL(url)
  } catch {
    return false
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return false
  open(parsed.href, '_blank', 'noopener,noreferrer')
  return true
}

// ---- the claim form both paths fill ----

export interface ClaimFormBase {
  store_id: string
  store_name_snapshot: string
  expense_category: string
  cost_source: 'additional_cost' | 'existing_payable'
  payable_bill_id: string
  payee_type: 'supplier' | 'temporary'
  supplier_id: string
  payee_name: string
  temporary_payee_contact_person: string
  temporary_payee_contact_phone: string
  temporary_payee_bank_name: string
  temporary_payee_bank_account_no: string
  requested_amount: number
  expense_date: string
  expected_payment_date: string
  description: string
  remark: string
  business_attachments: Voucher[]
}

/** A fresh form: 团费成本, a new cost for a supplier, amount 0, the given store and day. */
export function blankClaimForm(store: NamedOption | undefined, today: string): ClaimFormBase {
  return {
    store_id: store?.value ?? '',
    store_name_snapshot: store?.label ?? '',
    expense_category: 'tour_fee',
    cost_source: 'additional_cost',
    payable_bill_id: '',
    payee_type: 'supplier',
    supplier_id: '',
    payee_name: '',
    temporary_payee_contact_person: '',
    temporary_payee_contact_phone: '',
    temporary_payee_bank_name: '',
    temporary_payee_bank_account_no: '',
    requested_amount: 0,
    expense_date: today,
    expected_payment_date: '',
    description: '',
    remark: '',
    business_attachments: [],
  }
}

/** The form's fields as a claim holds them. */
export function claimFormFields(claim: Doc): ClaimFormBase {
  return {
    store_id: text(claim.store_id),
    store_name_snapshot: text(claim.store_name_snapshot),
    expense_category: text(claim.expense_category) || 'tour_fee',
    cost_source: claim.cost_source === 'existing_payable' ? 'existing_payable' : 'additional_cost',
    payable_bill_id: text(claim.payable_bill_id),
    payee_type: claim.payee_type === 'temporary' ? 'temporary' : 'supplier',
    supplier_id: text(claim.supplier_id),
    payee_name: text(claim.payee_name_snapshot) || text(claim.payee_name),
    temporary_payee_contact_person: text(claim.temporary_payee_contact_person),
    temporary_payee_contact_phone: text(claim.temporary_payee_contact_phone),
    temporary_payee_bank_name: text(claim.temporary_payee_bank_name),
    temporary_payee_bank_account_no: text(claim.temporary_payee_bank_account_no),
    requested_amount: cents(claim.requested_amount) / 100,
    expense_date: text(claim.expense_date).slice(0, 10),
    expected_payment_date: text(claim.expected_payment_date).slice(0, 10),
    description: text(claim.description),
    remark: text(claim.remark),
    business_attachments: claimVouchers(claim.business_attachments),
  }
}

/** A chosen file as base64 for an upload request; "读取业务凭证失败" when it cannot be read. */
export async function readVoucherBase64(file: Blob): Promise<string> {
  try {
    return await fileBase64(file)
  } catch {
    throw new Error('读取业务凭证失败')
  }
}
