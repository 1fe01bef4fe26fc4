// The SMS panel's rules: amounts from fen, the available balance, record rows,
// the estimate shown, and the counter that lets only the newest answer through.
import { formatYuan } from '../../core/utils/money'
import { messageTime } from '../rules'

type Row = Record<string, unknown>

const num = (v: unknown): number => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : 0
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v)
  return 0
}
const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

/** Integer fen as yuan. */
export const yuanOf = (fen: unknown): number => Math.round(num(fen)) / 100
/** What may still be spent: the balance less the frozen amount, never below 0 (compared in fen). */
export const availableYuan = (balance: number, frozen: number): number => Math.max(0, Math.round(balance * 100) - Math.round(frozen * 100)) / 100

export interface SmsAccountView {
  balance: number
  frozenBalance: number
  segmentPrice: number
  totalConsumedSegments: number
  status: string
}

export function smsAccountView(server: unknown): SmsAccountView {
  const r = (server && typeof server === 'object' ? server : {}) as Row
  return {
    balance: yuanOf(r.cash_balance_cents),
    frozenBalance: yuanOf(r.frozen_cents),
    segmentPrice: yuanOf(r.segment_price_cents),
    totalConsumedSegments: Math.max(0, Math.floor(num(r.total_consumed_segments))),
    status: str(r.status),
  }
}

export function accountLines(a: SmsAccountView): string[] {
  return [
    `可用余额：${formatYuan(availableYuan(a.balance, a.frozenBalance))}`,
    `冻结金额：${formatYuan(a.frozenBalance)}`,
    `单价：${formatYuan(a.segmentPrice)}/条`,
    `累计消耗：${a.totalConsumedSegments} 条`,
  ]
}

export interface SmsEstimate {
  segments: number
  recipientCount: number
  amount: number
}

export function smsEstimate(answer: unknown): SmsEstimate {
  const r = (answer && typeof answer === 'object' ? answer : {}) as Row
  return { segments: Math.max(0, Math.floor(num(r.segments))), recipientCount: Math.max(0, Math.floor(num(r.recipient_count))), amount: yuanOf(r.amount_cents) }
}

/** The estimate costs more than may be spent (both in fen). */
export const exceedsAvailable = (amount: number, balance: number, frozen: number): boolean => Math.round(amount * 100) > Math.round(availableYuan(balance, frozen) * 100)

export type SmsRecordStatus = '已送达' | '发送失败' | '待发送'

export interface SmsRecord {
  id: string
  recipient: string
  phone: string
  status: SmsRecordStatus
  segments: number
  amount: number
  providerRequestID: string
  content: string
  createdAt: string
}

export function smsRecord(server: Row): SmsRecord {
  const status = str(server.status)
  return {
    id: str(server.record_id) || str(server.id),
    recipient: str(server.recipient_name) || str(server.recipient_id),
    phone: str(server.recipient_phone),
    status: status === 'delivered' || status === 'sent' ? '已送达' : status === 'failed' ? '发送失败' : '待发送',
    segments: Math.max(0, Math.floor(num(server.segments))),
    amount: yuanOf(server.amount_cents),
    providerRequestID: str(server.provider_request_id),
    content: str(server.content) || str(server.content_preview),
    createdAt: messageTime(server.created_at),
  }
}
