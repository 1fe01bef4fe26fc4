// `intent-customer-detail`: the lead detail window's assign, follow-up and
// convert, performed by the lead page in `main` (10 s each).
import { isRecord, isText } from '../../shell/bridge/topics'
import type { LeadFollowUp } from './leadState'
import { defineLeadBridge, nonEmptyText, type LeadResult, type LeadSubmission } from './leadBridge'
import type { LeadRecord } from './rules'

export const FOLLOW_WAYS = ['电话', '微信', '到店', '其他'] as const

export interface LeadDetailPayload {
  lead: LeadRecord
  ownerOptions: Array<{ value: string; label: string }>
  followUps: LeadFollowUp[]
  permissions: { canAssign: boolean; canFollowUp: boolean; canConvert: boolean }
}

export function isLeadDetailPayload(v: unknown): v is LeadDetailPayload {
  if (!isRecord(v) || !isRecord(v.lead) || !nonEmptyText(v.lead.id)) return false
  const p = v.permissions
  return (
    Array.isArray(v.ownerOptions) && v.ownerOptions.every((o) => isRecord(o) && isText(o.value) && isText(o.label)) &&
    Array.isArray(v.followUps) && v.followUps.every(isRecord) &&
    isRecord(p) && typeof p.canAssign === 'boolean' && typeof p.canFollowUp === 'boolean' && typeof p.canConvert === 'boolean'
  )
}

export type LeadDetailAction =
  | { action: 'assign'; ownerID: string }
  | { action: 'follow'; followUp: { content: string; type: (typeof FOLLOW_WAYS)[number]; nextFollowAt: string; idempotencyKey?: string } }
  | { action: 'convert' }

export type LeadDetailSubmission = LeadSubmission & LeadDetailAction & { leadID: string }

export interface LeadDetailResult extends LeadResult {
  lead?: LeadRecord
  followUp?: LeadFollowUp
}

function isAction(v: Record<string, unknown>): boolean {
  if (v.action === 'assign') return isText(v.ownerID)
  if (v.action === 'convert') return true
  const f = v.followUp
  return v.action === 'follow' && isRecord(f) && isText(f.content) && (FOLLOW_WAYS as readonly unknown[]).includes(f.type) && isText(f.nextFollowAt)
}

export function isLeadDetailSubmission(v: unknown): v is LeadDetailSubmission {
  return isRecord(v) && nonEmptyText(v.submissionId) && nonEmptyText(v.sourceWindowLabel) && nonEmptyText(v.leadID) && isAction(v)
}

export const intentCustomerDetailBridge = defineLeadBridge<LeadDetailSubmission, LeadDetailResult>({
  kind: 'intent-customer-detail',
  requestVerb: 'action',
  timeoutMs: 10_000,
  texts: {
    unavailable: '当前窗口不支持独立操作',
    timeout: '主窗口未完成本次操作，请关闭后重新打开页面核对数据',
    unsendable: '操作未能同步到主窗口，请关闭后重新打开页面',
  },
  isRequest: isLeadDetailSubmission,
  // a follow-up sent again with its form's key (the window timed out) is written once;
  // assigning and converting need none (the second finds it done)
  repeat: {
    key: (request) => (request.action === 'follow' && nonEmptyText(request.followUp.idempotencyKey) ? `${request.leadID}\n${request.followUp.idempotencyKey}` : ''),
    values: (request) => (request.action === 'follow' ? { leadID: request.leadID, followUp: request.followUp } : {}),
  },
})

export const submitIntentCustomerAction = (body: LeadDetailAction & { leadID: string }) => intentCustomerDetailBridge.request(body as never)
export const answerIntentCustomerAction = intentCustomerDetailBridge.answer
