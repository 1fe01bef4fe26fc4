// The merchant application's draft: its defaults, reading a server draft over them (stored
// sensitive fields stay as their markers), the statuses with their labels, and the body of a
// draft write.
type Doc = Record<string, unknown>

export const SCHEMA_VERSION = 'v20260730'
export const CONSENT_VERSION = 'wechat-merchant-onboarding-v20260730'

export interface MerchantDraft {
  subject_type: 'enterprise' | 'individual_business'
  merchant_shortname: unknown
  identity_info: Doc
  ubo_info_list: Doc[]
  business_info: Doc
  app_bindings: Doc[]
  settlement_info: Doc
  bank_account_info: Doc
  contact_info: Doc
  declaration_confirmed: boolean
}

export function defaultDraft(): MerchantDraft {
  return {
    subject_type: 'enterprise',
    merchant_shortname: '',
    identity_info: { merchant_name: '', license_number: '', legal_person_name: '', legal_person_id_number: '', id_card_address: '', id_card_valid_time_begin: '', id_card_valid_time: '' },
    ubo_info_list: [],
    business_info: { service_phone: '', sales_scenes_type: '', store_name: '', store_address_code: '', store_street: '', web_domain: '' },
    app_bindings: [],
    settlement_info: { settlement_id: '716', qualification_type: '休闲娱乐/旅游服务' },
    bank_account_info: { bank_account_type: 'corporate', account_bank: '', bank_address_code: '', account_name: '', account_number: '' },
    contact_info: { contact_type: 'LEGAL', contact_name: '', contact_id_number: '', mobile_phone: '', contact_email: '', contact_period_begin: '', contact_period_end: '' },
    declaration_confirmed: false,
  }
}

// drafts are plain JSON; reactive proxies cannot go through structuredClone
const clone = <T>(v: T): T => (v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T))
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)
/** A stored sensitive value the server answers in its place. */
export const isMarker = (v: unknown): boolean => isDoc(v) && v.has_value === true
const GROUPS = ['identity_info', 'business_info', 'settlement_info', 'bank_account_info', 'contact_info'] as const

/** A server draft over the defaults, group by group; lists deep copies; the declaration only when truthy. */
export function readDraft(value: unknown): MerchantDraft {
  const draft = defaultDraft()
  if (!isDoc(value)) return draft
  if (value.subject_type === 'individual_business' || value.subject_type === 'enterprise') draft.subject_type = value.subject_type
  if (value.merchant_shortname !== undefined) draft.merchant_shortname = clone(value.merchant_shortname)
  for (const group of GROUPS) {
    if (isDoc(value[group])) draft[group] = { ...draft[group], ...clone(value[group]) }
  }
  for (const list of ['ubo_info_list', 'app_bindings'] as const) {
    if (Array.isArray(value[list])) draft[list] = clone(value[list].filter(isDoc))
  }
  draft.declaration_confirmed = !!value.declaration_confirmed
  return draft
}

const blank = (v: unknown) => typeof v !== 'string' || !v.trim()

/** A first save needs something to recognise the applicant by. */
export function canCreate(draft: MerchantDraft): boolean {
  return !blank(draft.merchant_shortname) || !blank(draft.contact_info.contact_name) || !blank(draft.contact_info.mobile_phone) || !blank(draft.identity_info.legal_person_name)
}

export function draftBody(draft: MerchantDraft, version: number): Doc {
  return { schema_version: SCHEMA_VERSION, payload: clone(draft), consent_version: draft.declaration_confirmed ? CONSENT_VERSION : '', version }
}

export const STATUS_LABELS: Record<string, string> = {
  draft: '草稿待完善',
  pending_platform_review: '平台审核中',
  platform_rejected: '平台已驳回',
  platform_approved: '待提交微信',
  queued_for_wechat: '已进入微信队列',
  submitting_wechat: '正在提交微信',
  wechat_submit_failed: '提交微信失败',
  wechat_submitted: '微信处理中',
  wechat_editting: '微信要求修改',
  wechat_auditing: '微信审核中',
  wechat_rejected: '微信已驳回',
  wechat_to_be_confirmed: '待账户验证',
  wechat_to_be_signed: '待签约',
  wechat_signing: '签约开通中',
  wechat_finished: '进件已完成',
  wechat_canceled: '微信已作废',
  platform_canceled: '平台已取消',
  wechat_unknown: '微信状态待人工处理',
}
export const EDITABLE_STATUSES = ['draft', 'platform_rejected', 'wechat_submit_failed', 'wechat_editting', 'wechat_rejected']

export const isEditableStatus = (status: unknown) => typeof status === 'string' && EDITABLE_STATUSES.includes(status)
export const statusLabel = (status: unknown) => (typeof status === 'string' && STATUS_LABELS[status]) || (status ? String(status) : '暂无申请')

const EVENT_LABELS: Record<string, string> = {
  draft_created: '创建进件草稿',
  submitted_for_platform_review: '提交平台审核',
  platform_review_withdrawn: '撤回平台审核',
  native_authorization_confirmed: '已确认 Native 支付授权',
}
/** A timeline event's label; a status move names the new status; a code without a label is a plain "状态更新". */
export function eventLabel(type: unknown): string {
  const code = typeof type === 'string' ? type.trim() : ''
  if (EVENT_LABELS[code]) return EVENT_LABELS[code]
  const moved = /^status_(.+)$/.exec(code)?.[1]
  return moved && STATUS_LABELS[moved] ? `状态更新：${STATUS_LABELS[moved]}` : '状态更新'
}

export function statusTone(status: unknown): 'success' | 'danger' | 'warn' | 'muted' {
  const s = typeof status === 'string' ? status : ''
  if (s === 'wechat_finished') return 'success'
  if (s.includes('rejected') || s.includes('failed') || s === 'wechat_unknown') return 'danger'
  if (s.includes('pending') || s.includes('wechat_')) return 'warn'
  return 'muted'
}
