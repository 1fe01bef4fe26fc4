// The scattered-tour claim path's own rules: state tags, options, the form's reset and checks
// in their order, the save request, the voucher checks and the scan wait by count.
import { businessDate } from '../../core/utils/dates'
import { blankClaimForm, cents, claimFormFields, type ClaimFormBase, type Clock, realClock, VOUCHER_TYPES, MAX_VOUCHER_BYTES } from '../rules'

type Doc = Record<string, unknown>
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')

export interface ScatteredPermissions {
  canView: boolean
  canCreate: boolean
  canWithdraw: boolean
  canUpload: boolean
}
export const NO_PERMISSIONS: ScatteredPermissions = { canView: false, canCreate: false, canWithdraw: false, canUpload: false }
export function readPermissions(v: unknown): ScatteredPermissions {
  const p = v && typeof v === 'object' ? (v as Doc) : {}
  return { canView: p.canView === true, canCreate: p.canCreate === true, canWithdraw: p.canWithdraw === true, canUpload: p.canUpload === true }
}

const TAGS: Record<string, [string, 'info' | 'warning' | 'primary' | 'success' | 'danger']> = {
  draft: ['草稿', 'info'],
  pending_finance: ['待付款', 'warning'],
  approved: ['已提交', 'primary'],
  paid: ['已付款', 'success'],
  partially_paid: ['部分付款', 'warning'],
  rejected: ['已驳回', 'danger'],
  withdrawn: ['已撤回', 'info'],
}
export function scatteredClaimTag(status: unknown): { label: string; tone: 'info' | 'warning' | 'primary' | 'success' | 'danger' } {
  const known = TAGS[text(status)]
  return known ? { label: known[0], tone: known[1] } : { label: '未知状态', tone: 'info' }
}
const PAYMENT: Record<string, string> = { paid: '已付款', partially_paid: '部分付款', pending: '待付款' }
export const scatteredPaymentLabel = (status: unknown) => PAYMENT[text(status)] ?? '未付款'

export interface Option {
  value: string
  label: string
  primary?: boolean
}
export const scatteredStoreOption = (s: Doc): Option => ({
  value: text(s.store_id),
  label: text(s.store_name) || text(s.name) || text(s.store_name_snapshot) || text(s.store_id),
  primary: s.is_primary === true,
})
export const scatteredSupplierOption = (s: Doc): Option => ({ value: text(s.agent_id), label: text(s.name) || text(s.agent_name) || text(s.company_name) || text(s.agent_id) })
/** Active accounts only: "<alias or 收款账户> · <bank or -> · <masked number, else the number, else ->". */
export function accountOptions(list: readonly Doc[]): Option[] {
  return list
    .filter((a) => text(a.status || 'active') === 'active')
    .map((a) => ({
      value: text(a.account_id),
      label: `${text(a.account_alias) || text(a.alias) || '收款账户'} · ${text(a.bank_name) || '-'} · ${text(a.masked_account_no) || text(a.account_no) || '-'}`,
    }))
}

export interface ScatteredClaimForm extends ClaimFormBase {
  order_id: string
  requested_account_id: string
  duplicate_warning_acknowledged: boolean
  duplicate_warning_reason: string
}

/** The default store: the primary one, else the first. */
export const defaultStore = (stores: readonly Option[]) => stores.find((s) => s.primary) ?? stores[0]

const orderFields = (orderId: string, accountId = '') => ({ order_id: orderId, requested_account_id: accountId, duplicate_warning_acknowledged: false, duplicate_warning_reason: '' })

export function newScatteredForm(orderId: string, stores: readonly Option[], today = businessDate()): ScatteredClaimForm {
  return { ...blankClaimForm(defaultStore(stores), today), ...orderFields(orderId) }
}

export function scatteredFormFrom(orderId: string, claim: Doc): ScatteredClaimForm {
  return { ...claimFormFields(claim), ...orderFields(orderId, text(claim.requested_account_id)) }
}

/** The first problem in the path's order, '' when the form may be sent. */
export function scatteredClaimProblem(form: ScatteredClaimForm, state: { uploading: boolean; acknowledging: boolean }): string {
  if (!form.store_id) return '当前账号暂无可用门店，不能新增报账'
  if (state.uploading) return '业务凭证正在安全扫描，请稍候'
  if (!(cents(form.requested_amount) > 0)) return '请填写申请金额'
  if (form.description.trim().length < 2) return '费用说明至少填写2个字'
  if (!form.expense_date) return '请选择费用发生日期'
  if (form.business_attachments.length === 0) return '请上传业务凭证'
  if (form.cost_source === 'existing_payable' && !form.payable_bill_id) return '请选择关联应付单'
  if (form.payee_type === 'supplier' && !form.supplier_id) return '请选择供应商'
  if (form.payee_type === 'temporary' && form.payee_name.trim().length < 2) return '请填写临时收款方名称'
  if (state.acknowledging && [...form.duplicate_warning_reason.trim()].length < 5) return '请填写至少5个字的重复确认原因'
  return ''
}

export interface SaveRequest extends Record<string, unknown> {
  claim_id?: string
  version?: number
  payload: Doc
}

export function scatteredSaveRequest(form: ScatteredClaimForm, editing: Doc | null, acknowledging: boolean, supplierLabel: string): SaveRequest {
  const supplier = form.payee_type === 'supplier'
  const temporary = !supplier
  const payload: Doc = {
    ...form,
    payee_name: supplier ? supplierLabel : form.payee_name.trim(),
    supplier_id: supplier ? form.supplier_id : '',
    requested_account_id: supplier ? form.requested_account_id : '',
    temporary_payee_contact_person: temporary ? form.temporary_payee_contact_person.trim() : '',
    temporary_payee_contact_phone: temporary ? form.temporary_payee_contact_phone.trim() : '',
    temporary_payee_bank_name: temporary ? form.temporary_payee_bank_name.trim() : '',
    temporary_payee_bank_account_no: temporary ? form.temporary_payee_bank_account_no.trim() : '',
    payable_bill_id: form.cost_source === 'existing_payable' ? form.payable_bill_id : '',
    requested_amount: cents(form.requested_amount) / 100,
    description: form.description.trim(),
    remark: form.remark.trim(),
    duplicate_warning_acknowledged: acknowledging,
    duplicate_warning_reason: acknowledging ? form.duplicate_warning_reason.trim() : '',
    business_attachments: form.business_attachments.map((v) => ({ ...v })),
  }
  const request: SaveRequest = { payload }
  const id = text(editing?.claim_id)
  const version = Number(editing?.version) || 0
  if (id) request.claim_id = id
  if (id && version) request.version = version
  return request
}

export const SCATTERED_TYPE_TEXT = '仅支持 JPG、PNG、WEBP 或 PDF 格式的业务凭证'
export function scatteredVoucherProblem(file: { type: string; size: number }, canUpload: boolean): string {
  if (!canUpload) return '当前账号暂无上传业务凭证权限'
  if (!(VOUCHER_TYPES as readonly string[]).includes(file.type.trim().toLowerCase())) return SCATTERED_TYPE_TEXT
  if (file.size > MAX_VOUCHER_BYTES) return '业务凭证大小不能超过 10MB'
  return ''
}

const PASSED = ['clean', 'passed', 'safe', 'completed', 'ready']
const FAILED = ['failed', 'blocked', 'rejected', 'malicious', 'infected']

/** The scattered path's wait: at most 30 reads a second apart (`scan_status`, else `status`). */
export async function waitScatteredScan(read: () => Promise<Doc>, clock: Clock = realClock): Promise<void> {
  for (let i = 0; i < 30; i++) {
    if (i > 0) await clock.sleep(1000)
    const answer = await read()
    const state = (text(answer.scan_status) || text(answer.status)).toLowerCase()
    if (PASSED.includes(state)) return
    if (FAILED.includes(state)) throw new Error('业务凭证安全扫描未通过')
  }
  throw new Error('业务凭证仍在安全扫描，请稍后重试')
}

