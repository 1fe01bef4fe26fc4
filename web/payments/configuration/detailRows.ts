// The read-only rows of a connection, a transaction or a callback, as the
// detail window and the in-page detail dialog show them.
import {
  activationText,
  applicationStatus,
  businessSyncLabel,
  currencyLabel,
  failureCategoryLabel,
  fenText,
  matchStatus,
  merchantModeLabel,
  paymentStatus,
  plain,
  platformLabel,
  processingStatus,
  timeText,
  verificationStatus,
} from './labels'

type Doc = Record<string, unknown>
export type DetailKind = 'application' | 'transaction' | 'callback'
export interface DetailRow {
  label: string
  value: string
}

const first = (...values: unknown[]) => values.find((v) => (typeof v === 'string' ? v.trim() : v !== undefined && v !== null)) ?? ''
const newOrdersOn = (r: Doc) => (r.new_order_enabled ?? r.enable_new_orders) === true

export function receivingScene(record: Doc): string {
  return newOrdersOn(record) ? '订单收款' : '订单收款（暂未启用）'
}

export function detailRows(kind: DetailKind, r: Doc): DetailRow[] {
  if (kind === 'application') {
    return [
      { label: '接入名称', value: plain(r.display_name) === '-' ? platformLabel(r.platform_code) : plain(r.display_name) },
      { label: '支付渠道', value: platformLabel(r.platform_code) },
      { label: '商户身份', value: plain(first(r.merchant_identity_masked, r.merchant_id_masked)) },
      { label: '应用/终端标识', value: plain(first(r.app_id_masked, r.terminal_no_masked)) },
      { label: '商户模式', value: merchantModeLabel(r.merchant_mode) },
      { label: '收款场景', value: receivingScene(r) },
      { label: '入账账户', value: plain(r.receiving_account_masked) },
      { label: '凭据状态', value: r.credential_configured === true ? '已加密保存' : '未配置' },
      { label: '支持自动查单', value: r.query_supported === true ? '支持' : '暂不支持' },
      { label: '允许新订单收款', value: newOrdersOn(r) ? '允许' : '未启用' },
      { label: '状态', value: applicationStatus(r.status).text },
      { label: '激活条件', value: activationText(r.activation_eligibility) },
      { label: '最近校验结果', value: plain(r.validation_message) },
      { label: '最近更新时间', value: timeText(r.updated_at) },
    ]
  }
  if (kind === 'transaction') {
    return [
      { label: '业务单号', value: plain(r.business_no) },
      { label: '支付渠道', value: platformLabel(r.platform_code) },
      { label: '应收金额', value: fenText(r.amount_fen, r.currency) },
      { label: '币种', value: currencyLabel(r.currency) },
      { label: '渠道交易号', value: plain(r.transaction_no_masked) },
      { label: '入账账户', value: plain(r.receiving_account_masked) },
      { label: '支付状态', value: paymentStatus(r.payment_status).text },
      { label: '业务同步状态', value: businessSyncLabel(r.business_sync_status) },
      { label: '支付时间', value: timeText(r.paid_at) },
      { label: '创建时间', value: timeText(r.created_at) },
    ]
  }
  return [
    { label: '支付渠道', value: platformLabel(r.platform_code) },
    { label: '验签结果', value: verificationStatus(r.verification_status).text },
    { label: '处理状态', value: processingStatus(r.processing_status).text },
    { label: '匹配结果', value: matchStatus(r.match_status).text },
    { label: '失败类别', value: failureCategoryLabel(r.failure_category) },
    { label: '接收时间', value: timeText(r.received_at) },
  ]
}
