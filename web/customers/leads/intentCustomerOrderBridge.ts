// `intent-customer-order`: the order window of a lead sends the finished
// order to the lead page in `main`, which creates it for the lead (60 s).
import { isRecord } from '../../shell/bridge/topics'
import { defineLeadBridge, nonEmptyText, type LeadResult, type LeadSubmission } from './leadBridge'
import type { LeadRecord } from './rules'

export interface LeadOrderPayload {
  lead: LeadRecord
  references: { stores: unknown[]; products: unknown[]; departures: unknown[]; employees: unknown[]; paymentChannels: unknown[] }
}

export function isLeadOrderPayload(v: unknown): v is LeadOrderPayload {
  if (!isRecord(v) || !isRecord(v.lead) || !nonEmptyText(v.lead.id) || !isRecord(v.references)) return false
  const r = v.references
  return ['stores', 'products', 'departures', 'employees', 'paymentChannels'].every((k) => Array.isArray(r[k]))
}

export interface LeadOrderSubmission extends LeadSubmission {
  intentCustomerID: string
  record: Record<string, unknown>
}

export interface LeadOrderResult extends LeadResult {
  record?: Record<string, unknown>
}

export function isLeadOrderSubmission(v: unknown): v is LeadOrderSubmission {
  return isRecord(v) && nonEmptyText(v.submissionId) && nonEmptyText(v.sourceWindowLabel) && nonEmptyText(v.intentCustomerID) && isRecord(v.record)
}

export const intentCustomerOrderBridge = defineLeadBridge<LeadOrderSubmission, LeadOrderResult>({
  kind: 'intent-customer-order',
  requestVerb: 'submit',
  timeoutMs: 60_000,
  texts: {
    unavailable: '当前窗口不支持独立下单',
    timeout: '主窗口未完成本次下单，请检查网络后使用原表单重试',
    unsendable: '下单未能同步到主窗口，请检查连接后使用原表单重试',
  },
  isRequest: isLeadOrderSubmission,
  // the same order form sent again after the window gave up waiting (its order key) waits for
  // the first one and gets its answer: one order
  repeat: {
    key: (request) => {
      const key = isRecord(request.record) ? request.record.idempotency_key : ''
      return nonEmptyText(key) ? `${request.intentCustomerID}\n${key}` : ''
    },
    values: (request) => ({ intentCustomerID: request.intentCustomerID, record: request.record }),
  },
})

export const submitIntentCustomerOrder = (body: { intentCustomerID: string; record: Record<string, unknown> }) => intentCustomerOrderBridge.request(body)
export const answerIntentCustomerOrder = intentCustomerOrderBridge.answer
