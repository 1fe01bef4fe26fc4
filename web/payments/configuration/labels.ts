// The payment configuration page's label tables (codes compared trimmed and
// in lower case), tag tones, the activation text of a connection, formats and
// the idempotency keys of its writes.
import { businessDateTime } from '../../core/utils/dates'
import { formatCents, formatYuan, moneyNumber } from '../../core/utils/money'

type Doc = Record<string, unknown>
export type Tone = 'success' | 'info' | 'warn' | 'danger' | 'muted'
export interface Label {
  text: string
  tone: Tone
}

const code = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : typeof value === 'number' ? String(value) : '')
const raw = (value: unknown) => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')

function lookup(table: Record<string, string>, value: unknown, otherwise: string): string {
  return table[code(value)] ?? otherwise
}

export function platformLabel(value: unknown): string {
  return lookup({ wechatpay: '微信支付', wechat: '微信支付', alipay: '支付宝', jialianpay: '嘉联支付', jialian: '嘉联支付', fakepay: '本地测试支付' }, value, '其它支付渠道')
}

export function merchantModeLabel(value: unknown): string {
  return ['partner', 'service_provider'].includes(code(value)) ? '服务商/特约商户' : '直连商户'
}

export function applicationStatus(value: unknown): Label {
  const c = code(value)
  const t = raw(value)
  if (['active', 'enabled'].includes(c) || t === '已启用') return { text: '已启用', tone: 'success' }
  if (c === 'draft') return { text: '草稿', tone: 'warn' }
  if (['waiting_adapter', 'adapter_unavailable'].includes(c)) return { text: '等待平台 Adapter', tone: 'warn' }
  if (['pending', 'pending_validation', 'validating'].includes(c) || t === '待验证') return { text: '待校验', tone: 'warn' }
  if (['validation_failed', 'failed'].includes(c)) return { text: '校验失败', tone: 'danger' }
  if (c === 'rejected') return { text: '已驳回', tone: 'danger' }
  if (['disabled', 'blocked'].includes(c) || t === '已停用') return { text: '已停用', tone: 'muted' }
  return { text: '状态未知', tone: 'muted' }
}

const PAYMENT_STATUS: Record<string, string> = {
  initiating: '创建中', pending: '待支付', created: '已创建', processing: '支付处理中', provider_paid: '渠道已支付',
  business_sync_pending: '业务同步中', succeeded: '已完成', paid: '已完成', closed: '已关闭', replaced: '已替换',
  failed: '处理失败', manual_review: '待人工处置',
}
const PAYMENT_TONES: Record<string, Tone> = {
  created: 'info', processing: 'info', provider_paid: 'info', business_sync_pending: 'warn', manual_review: 'warn',
  succeeded: 'success', paid: 'success', failed: 'danger',
}

export function paymentStatus(value: unknown): Label {
  const c = code(value)
  return { text: PAYMENT_STATUS[c] ?? '状态未知', tone: PAYMENT_TONES[c] ?? 'muted' }
}

/** The 支付状态 filter's choices. */
export const TRANSACTION_STATUS_FILTER = ['initiating', 'created', 'pending', 'processing', 'provider_paid', 'paid', 'closed', 'replaced', 'failed'].map(
  (value) => ({ value, label: PAYMENT_STATUS[value] ?? value }),
)

export function businessSyncLabel(value: unknown): string {
  return lookup({ not_required: '无需同步', pending: '等待同步', processing: '同步中', succeeded: '已同步', failed: '同步失败', manual_review: '待人工处置' }, value, '状态未知')
}

export function verificationStatus(value: unknown): Label {
  const c = code(value)
  if (c === 'verified') return { text: '验签通过', tone: 'success' }
  if (c === 'failed' || c === 'rejected') return { text: '验签失败', tone: 'danger' }
  if (c === 'ambiguous') return { text: '验签无法确认', tone: 'warn' }
  if (c === 'pending') return { text: '等待验签', tone: 'warn' }
  return { text: '验签状态未知', tone: 'danger' }
}

const PROCESSING: Record<string, [string, Tone]> = {
  received: ['已接收', 'info'], pending: ['待处理', 'warn'], processing: ['处理中', 'info'], succeeded: ['已处理', 'success'],
  retry_wait: ['等待重试', 'warn'], dead_letter: ['待人工处置', 'danger'], manual_review: ['待人工处置', 'warn'], failed: ['处理失败', 'danger'],
}

export function processingStatus(value: unknown): Label {
  const hit = PROCESSING[code(value)]
  return hit ? { text: hit[0], tone: hit[1] } : { text: '状态未知', tone: 'muted' }
}

const MATCH: Record<string, [string, Tone]> = {
  matched: ['已匹配', 'success'], pending: ['待匹配', 'warn'], manual_review: ['待人工处置', 'warn'],
  unmatched: ['未匹配', 'danger'], mismatch: ['匹配异常', 'danger'], failed: ['匹配失败', 'danger'],
}

export function matchStatus(value: unknown): Label {
  const hit = MATCH[code(value)]
  return hit ? { text: hit[0], tone: hit[1] } : { text: '状态未知', tone: 'muted' }
}

export function failureCategoryLabel(value: unknown): string {
  if (!code(value)) return '-'
  return lookup(
    {
      invalid_signature: '签名校验失败', invalid_payload: '通知内容无效', account_ambiguous: '收款账户无法确认', account_mismatch: '收款账户不匹配',
      amount_mismatch: '金额不匹配', currency_mismatch: '币种不匹配', unmatched: '未关联支付订单', duplicate_transaction_id: '渠道交易号冲突',
      terminal_conflict: '订单状态冲突', consumer_conflict: '业务同步冲突',
    },
    value,
    '其它异常',
  )
}

export function currencyLabel(value: unknown): string {
  return lookup({ cny: '人民币', usd: '美元', hkd: '港币' }, value, '其它币种')
}

const texts = (value: unknown) => (Array.isArray(value) ? value.map(raw).filter(Boolean) : [])

/** What the 校验状态 column says below the tag. */
export function activationText(eligibility: unknown): string {
  if (!eligibility || typeof eligibility !== 'object' || Array.isArray(eligibility)) return '等待服务端核验'
  const e = eligibility as Doc
  if (e.can_activate === true || e.eligible === true) return '满足启用条件'
  const parts = [...texts(e.reasons), ...texts(e.missing_fields).map((field) => `缺少${field}`)]
  if (parts.length) return parts.join('；')
  if (['waiting_for_adapter', 'pending_runtime_adapter'].includes(code(e.status))) return raw(e.reason) || raw(e.message) || '等待平台 Adapter'
  return raw(e.reason) || raw(e.message) || '尚未满足启用条件'
}

export function timeText(value: unknown): string {
  return businessDateTime(value)
}

// a dollar amount is no yuan: it keeps its own sign in front of the same digits
// eslint-disable-next-line no-restricted-syntax -- US$ and HK$, not yuan
const grouped = new Intl.NumberFormat('zh-CN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })
const DOLLAR_SIGNS = new Map([['usd', 'US$'], ['hkd', 'HK$']])

/** Fen as yuan in the client's money format, or as US$ and HK$; "-" when not a number. */
export function fenText(fen: unknown, currency?: unknown): string {
  const n = moneyNumber(fen)
  if (n === null) return '-'
  const sign = DOLLAR_SIGNS.get(code(currency))
  if (sign) return `${sign}${grouped.format(n / 100)}`
  return Number.isSafeInteger(n) ? formatCents(n) : formatYuan(n / 100)
}

export function plain(value: unknown): string {
  return raw(value) || '-'
}

/** "payment-configuration-<word>-<uuid>", the word cleaned and at most 32 characters, the whole at most 128. */
export function configurationKey(action = 'save'): string {
  const word = (action.replace(/[^A-Za-z0-9_-]/g, '-').slice(0, 32) || 'save')
  let tail = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : ''
  if (!tail) {
    let random = ''
    while (random.length < 8) random += Math.random().toString(36).slice(2)
    tail = `${Date.now().toString(36)}-${random.slice(0, 8)}`
  }
  return `payment-configuration-${word}-${tail}`.slice(0, 128)
}
