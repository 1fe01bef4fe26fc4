// The application form's rules: its steps, the reactions of the subject type and of a WeChat
// binding's type and relation, new list entries, the placeholder of a stored sensitive field,
// and the page's readiness notice and times.
import { businessDateTime } from '../../core/utils/dates'
import { isMarker, type MerchantDraft } from './draft'

type Doc = Record<string, unknown>

export const STEPS = ['主体', '证件', '受益人', '经营', '载体', '结算', '管理员', '声明'] as const
export const STORED_PLACEHOLDER = '已保存，留空可保持不变'

export const SUBJECT_TYPES = [
  { value: 'enterprise', label: '企业' },
  { value: 'individual_business', label: '个体工商户' },
] as const
export const subjectTypeLabel = (v: unknown) => SUBJECT_TYPES.find((s) => s.value === v)?.label ?? (typeof v === 'string' && v ? v : '-')

/** Choosing the subject type sets the settlement rule and the account type that go with it. */
export function withSubjectType(draft: MerchantDraft, type: MerchantDraft['subject_type']): MerchantDraft {
  const individual = type === 'individual_business'
  return {
    ...draft,
    subject_type: type,
    settlement_info: { ...draft.settlement_info, settlement_id: individual ? '719' : '716' },
    bank_account_info: { ...draft.bank_account_info, bank_account_type: individual ? 'personal' : 'corporate' },
  }
}

export const SETTLEMENTS = [
  { value: '716', label: '一般行业（企业）', subject: 'enterprise' },
  { value: '719', label: '一般行业（个体工商户）', subject: 'individual_business' },
] as const
export const QUALIFICATIONS = [
  { value: '休闲娱乐/旅游服务', label: '休闲娱乐/旅游服务（推荐）' },
  { value: '居民生活服务', label: '居民生活服务' },
  { value: '咨询/娱乐票务', label: '咨询/娱乐票务' },
  { value: '旅行社', label: '旅行社' },
] as const
export const ACCOUNT_TYPES = [
  { value: 'corporate', label: '对公银行账户', individualOnly: false },
  { value: 'personal', label: '经营者个人银行卡（仅个体户）', individualOnly: true },
] as const
export const SALES_SCENES = [
  { value: 'ONLINE', label: '线上交易' },
  { value: 'OFFLINE', label: '线下门店' },
  { value: 'BOTH', label: '线上与线下' },
] as const
export const CONTACT_TYPES = [
  { value: 'LEGAL', label: '法定代表人/经营者本人' },
  { value: 'SUPER', label: '经办人' },
] as const
export const APP_TYPES = [
  { value: 'official_account', label: '公众号' },
  { value: 'mini_program', label: '小程序' },
  { value: 'app', label: '移动应用' },
  { value: 'website', label: '网站' },
] as const
export const RELATIONS = [
  { value: 'same_subject', label: '同主体' },
  { value: 'related_subject', label: '关联主体' },
] as const
export const ACCOUNT_KINDS = [
  { value: 'subscription', label: '订阅号' },
  { value: 'service', label: '服务号' },
] as const
export const JOINT_STATES = [
  { value: 'needs_review', label: '待平台确认' },
  { value: 'confirmed', label: '已按要求准备' },
] as const
export const PLATFORMS = [
  { value: 'ios', label: 'iOS' },
  { value: 'android', label: 'Android' },
] as const

export const sceneHasStore = (scene: unknown) => scene === 'OFFLINE' || scene === 'BOTH'
export const sceneHasWeb = (scene: unknown) => scene === 'ONLINE' || scene === 'BOTH'

/** The condition a binding starts with for its type and relation. */
export function bindingCondition(appType: unknown, relation: unknown): Doc {
  if (appType === 'official_account') return { account_type: 'subscription' }
  if (appType === 'mini_program') return { joint_operation_status: relation === 'related_subject' ? 'needs_review' : 'not_applicable' }
  if (appType === 'app') return { platforms: ['ios'] }
  if (appType === 'website') return { domain: '' }
  return {}
}

export function newBinding(now = Date.now()): Doc {
  return { client_key: `binding_${now}`, app_type: 'official_account', app_id: '', subject_relation: 'same_subject', condition_payload: bindingCondition('official_account', 'same_subject') }
}

export function newBeneficialOwner(now = Date.now()): Doc {
  return { client_key: `ubo_${now}`, ubo_id_doc_name: '', ubo_id_doc_number: '', ubo_id_doc_address: '' }
}

/** A binding with a changed field; a new type or relation starts its condition over. */
export function changedBinding(binding: Doc, field: string, value: unknown): Doc {
  const next = { ...binding, [field]: value }
  if ((field === 'app_type' || field === 'subject_relation') && value !== binding[field]) {
    next.condition_payload = bindingCondition(next.app_type, next.subject_relation)
  }
  return next
}

/** What a text field shows: a stored value (its marker) shows empty with the stored placeholder. */
export function fieldView(value: unknown, placeholder: string): { value: string; placeholder: string } {
  if (isMarker(value)) return { value: '', placeholder: STORED_PLACEHOLDER }
  return { value: typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '', placeholder }
}

export interface Notice {
  kind: 'success' | 'warning' | 'info' | 'error'
  title: string
  description: string
}
const READINESS: Record<string, Notice> = {
  native_authorization_pending: { kind: 'warning', title: '待完成微信 Native 支付授权', description: '进件完成不等于可收款，请由商户管理员在微信支付商户平台确认服务商 Native 支付邀请。' },
  native_authorization_confirmed: { kind: 'success', title: '已确认 Native 支付授权', description: '可在支付配置中启用收款；首次生成二维码时仍会由微信进行最终校验。' },
  native_authorization_blocked: { kind: 'error', title: '微信 Native 支付授权未生效', description: '微信已拒绝服务商下单，请完成授权后重新确认。' },
  configured: { kind: 'info', title: '已自动添加至支付配置', description: '请完成微信 Native 支付授权并确认后，再启用收款。' },
  ready: { kind: 'success', title: '支付能力已核验', description: '当前商户已满足支付配置要求。' },
  configuration_failed: { kind: 'error', title: '支付配置自动添加未完成', description: '请联系平台运维检查后重试。' },
}
const PENDING_SETUP: Notice = { kind: 'info', title: '正在自动添加至支付配置', description: '进件已完成，系统正在创建支付接入配置。' }

export function readinessNotice(readiness: unknown, detail: unknown): Notice {
  const notice = (typeof readiness === 'string' && READINESS[readiness]) || PENDING_SETUP
  const own = typeof detail === 'string' ? detail.trim() : ''
  return { ...notice, description: own || notice.description }
}

/** Readiness values that still wait for the merchant's confirmation of the Native authorization. */
export const awaitsNativeConfirmation = (readiness: unknown) =>
  readiness === 'configured' || readiness === 'native_authorization_pending' || readiness === 'native_authorization_blocked'

/** A time in the agency's clock, `YYYY-MM-DD HH:mm:ss`; "-" when empty or invalid. */
export function timeText(value: unknown): string {
  return businessDateTime(typeof value === 'number' ? new Date(value) : value, { other: '-' })
}
