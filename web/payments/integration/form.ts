// The merchant connection form's rules: its defaults, loading a connection, the reactions to a
// platform or mode change, the derived states, the checks before a submission in their order,
// the submitted values and the texts that depend on the form.
type Doc = Record<string, unknown>

export type PlatformCode = 'wechatpay' | 'alipay' | 'jialianpay'
export type MerchantMode = 'direct' | 'partner'

export const CREDENTIAL_KEYS = [
  'api_v3_key',
  'merchant_private_key_pem',
  'merchant_certificate_pem',
  'app_private_key_pem',
  'alipay_public_key_or_certificate',
  'api_key',
  'sign_private_key_pem',
  'sign_public_certificate_pem',
] as const
export type CredentialKey = (typeof CREDENTIAL_KEYS)[number]
export type Credentials = Record<CredentialKey, string>

export interface IntegrationValues {
  integration_account_id?: string
  submission_idempotency_key?: string
  activation_requested?: boolean
  platform_code: PlatformCode
  display_name: string
  merchant_mode: MerchantMode
  merchant_id: string
  app_id: string
  merchant_certificate_serial: string
  terminal_no: string
  enable_new_orders: boolean
  credentials: Credentials
}

export const PLATFORMS: ReadonlyArray<{ value: PlatformCode; label: string }> = [
  { value: 'wechatpay', label: '微信支付' },
  { value: 'alipay', label: '支付宝' },
  { value: 'jialianpay', label: '嘉联支付' },
]
export const MODE_LABELS: Record<MerchantMode, string> = { direct: '直连商户', partner: '服务商/特约商户' }

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)

export const platformName = (code: string) => PLATFORMS.find((p) => p.value === code)?.label ?? ''
const asPlatform = (v: unknown): PlatformCode => (PLATFORMS.some((p) => p.value === text(v).toLowerCase()) ? (text(v).toLowerCase() as PlatformCode) : 'wechatpay')
const asMode = (v: unknown): MerchantMode => (['partner', 'service_provider'].includes(text(v).toLowerCase()) ? 'partner' : 'direct')

export const emptyCredentials = (): Credentials => Object.fromEntries(CREDENTIAL_KEYS.map((k) => [k, ''])) as Credentials

export function blankIntegration(): IntegrationValues {
  return {
    platform_code: 'wechatpay',
    display_name: '微信支付',
    merchant_mode: 'direct',
    merchant_id: '',
    app_id: '',
    merchant_certificate_serial: '',
    terminal_no: '',
    enable_new_orders: false,
    credentials: emptyCredentials(),
  }
}

export const applicationIdOf = (app: Doc | null | undefined) => text(app?.integration_account_id) || text(app?.application_id)
export const isEditing = (app: Doc | null | undefined) => !!applicationIdOf(app)
const newOrdersOf = (app: Doc) => (app.new_order_enabled ?? app.enable_new_orders) === true

/** The form for a connection (defaults for none), and its new-order flag before editing. */
export function integrationFrom(app: Doc | null | undefined): { values: IntegrationValues; enabledBefore: boolean } {
  const values = blankIntegration()
  if (!app || !isEditing(app)) return { values, enabledBefore: false }
  values.integration_account_id = applicationIdOf(app)
  values.platform_code = asPlatform(app.platform_code)
  values.display_name = text(app.display_name) || platformName(values.platform_code)
  values.merchant_mode = values.platform_code === 'wechatpay' ? asMode(app.merchant_mode) : 'direct'
  values.enable_new_orders = newOrdersOf(app)
  return { values, enabledBefore: values.enable_new_orders }
}

export const capabilityOf = (capabilities: readonly Doc[], platform: string) =>
  capabilities.find((c) => text(c.platform_code).toLowerCase() === platform)

/** The modes a platform offers: its capability's list, partner only for WeChat Pay. */
export function offeredModes(capabilities: readonly Doc[], platform: PlatformCode): MerchantMode[] {
  const listed = capabilityOf(capabilities, platform)?.merchant_modes
  const modes = (Array.isArray(listed) ? listed.map(asMode) : ['direct' as const]).filter((m) => m === 'direct' || platform === 'wechatpay')
  const unique = [...new Set(modes)]
  return unique.length ? unique : ['direct']
}

/** Editing with an eligibility: its verdict; otherwise the platform's adapter. */
export function isReady(app: Doc | null | undefined, platform: PlatformCode, capabilities: readonly Doc[]): boolean {
  if (app && isEditing(app) && isDoc(app.activation_eligibility)) {
    const e = app.activation_eligibility
    return (e.can_activate ?? e.eligible) === true
  }
  return capabilityOf(capabilities, platform)?.runtime_adapter_available === true
}

export function isAlreadyEnabled(app: Doc | null | undefined): boolean {
  return !!app && isEditing(app) && newOrdersOf(app) && text(app.status).toLowerCase() === 'active'
}

export function clearCredentials(values: IntegrationValues): void {
  for (const key of CREDENTIAL_KEYS) values.credentials[key] = ''
}

/** A new platform (creating only): its label as the name, a mode it offers, partner without credentials. */
export function applyPlatformChange(values: IntegrationValues, capabilities: readonly Doc[]): void {
  values.display_name = platformName(values.platform_code)
  if (values.merchant_mode === 'partner' && values.platform_code !== 'wechatpay') values.merchant_mode = 'direct'
  const modes = offeredModes(capabilities, values.platform_code)
  if (!modes.includes(values.merchant_mode)) values.merchant_mode = modes[0] ?? 'direct'
  if (values.merchant_mode === 'partner') clearCredentials(values)
}

export function applyModeChange(values: IntegrationValues): void {
  if (values.merchant_mode !== 'partner') return
  values.merchant_certificate_serial = ''
  clearCredentials(values)
}

const typed = (values: IntegrationValues, ...keys: CredentialKey[]) => keys.filter((k) => text(values.credentials[k]))
const anyCredential = (values: IntegrationValues) => typed(values, ...CREDENTIAL_KEYS).length > 0

/** The platform's whole credential set missing: its message, else ''. */
function credentialSetProblem(values: IntegrationValues): string {
  const has = (...keys: CredentialKey[]) => typed(values, ...keys).length === keys.length
  if (values.platform_code === 'wechatpay' && !has('api_v3_key', 'merchant_private_key_pem', 'merchant_certificate_pem')) {
    return '请完整填写微信支付的 API v3 密钥、商户私钥和商户证书'
  }
  if (values.platform_code === 'alipay' && !has('app_private_key_pem', 'alipay_public_key_or_certificate')) return '请完整填写支付宝应用私钥和支付宝公钥或证书'
  if (values.platform_code === 'jialianpay' && !typed(values, 'api_key', 'sign_private_key_pem').length) return '请至少填写嘉联接口密钥或签名私钥'
  return ''
}

/** The first problem of the form in the checking order, '' when it may be submitted. */
export function integrationProblem(values: IntegrationValues, editing: boolean): string {
  if (!values.platform_code || !text(values.display_name)) return '请选择支付方式并填写接入名称'
  const partner = values.merchant_mode === 'partner'
  const serial = text(values.merchant_certificate_serial)
  const wechatDirect = values.platform_code === 'wechatpay' && !partner
  if (editing) {
    if (partner) return anyCredential(values) || serial ? '服务商特约商户模式不需要上传证书或密钥' : ''
    if (wechatDirect && serial && !anyCredential(values)) return '变更微信商户证书序列号时，请同时提交完整的微信凭据轮换'
    return anyCredential(values) ? credentialSetProblem(values) : ''
  }
  if (!text(values.merchant_id)) return partner ? '请填写特约商户号' : '请填写商户身份'
  if (partner) return anyCredential(values) || serial ? '服务商特约商户模式不需要上传证书或密钥' : ''
  if (values.platform_code !== 'jialianpay' && !text(values.app_id)) return '请填写应用标识'
  if (wechatDirect && !serial) return '请填写微信商户证书序列号'
  return credentialSetProblem(values)
}

/** The values handed on: the key, whether this turns new orders on, trimmed texts, credentials (none for partner). */
export function submittedValues(values: IntegrationValues, key: string, enabledBefore: boolean): IntegrationValues {
  const partner = values.merchant_mode === 'partner'
  const out: IntegrationValues = {
    ...values,
    submission_idempotency_key: key,
    activation_requested: values.enable_new_orders && !enabledBefore,
    display_name: text(values.display_name),
    merchant_id: text(values.merchant_id),
    app_id: text(values.app_id),
    terminal_no: text(values.terminal_no),
    merchant_certificate_serial: partner ? '' : text(values.merchant_certificate_serial),
    credentials: partner ? emptyCredentials() : { ...values.credentials },
  }
  if (!values.integration_account_id) delete out.integration_account_id
  return out
}

export function merchantIdLabel(values: IntegrationValues): string {
  if (values.platform_code === 'jialianpay') return '嘉联商户号'
  if (values.merchant_mode === 'partner') return '特约商户号'
  return values.platform_code === 'wechatpay' ? '微信商户号' : '商户身份'
}

export function appIdLabel(values: IntegrationValues): string {
  if (values.platform_code === 'alipay') return '支付宝应用 ID'
  return values.merchant_mode === 'partner' ? '特约商户 AppID（选填）' : '微信 AppID'
}

export function switchHint(values: IntegrationValues, app: Doc | null | undefined, ready: boolean, alreadyEnabled: boolean, capabilities: readonly Doc[]): string {
  if (alreadyEnabled) return '当前支付接入已启用新订单收款；如需停止，请返回列表使用“停用”操作。'
  if (ready) return values.merchant_mode === 'partner' ? '平台微信服务商通道已就绪，填写特约商户号后即可启用订单收款。' : '当前平台运行能力已就绪，可在保存后用于新订单收款。'
  const eligibility = app && isEditing(app) && isDoc(app.activation_eligibility) ? app.activation_eligibility : null
  return (
    (eligibility ? text(eligibility.reason) : '') ||
    text(capabilityOf(capabilities, values.platform_code)?.activation_eligibility_reason) ||
    '当前支付平台 Adapter 尚未可用，暂不能开启新订单收款。'
  )
}

export function submitText(values: IntegrationValues, enabledBefore: boolean, alreadyEnabled: boolean): string {
  if (values.enable_new_orders && !enabledBefore) return '保存并启用收款'
  return alreadyEnabled ? '保存配置' : '保存加密草稿'
}
