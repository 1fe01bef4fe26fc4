// `intent-customer-form`: the lead form window sends its form to the lead page in `main` (10 s).
import { isRecord, isText } from '../../shell/bridge/topics'
import { defineLeadBridge, nonEmptyText, type LeadResult, type LeadSubmission } from './leadBridge'
import type { LeadForm, LeadRecord } from './rules'
import { limits } from '../../core/limits'

export const FORM_STATUSES = ['新线索', '跟进中', '无效线索', '流失'] as const

export interface LeadFormPayload {
  mode: 'create' | 'edit'
  leadID?: string
  initialForm?: LeadForm
  sourceOptions: Array<{ value: string; label: string }>
}

export function isLeadForm(v: unknown): v is LeadForm {
  return (
    isRecord(v) &&
    ['customerName', 'phone', 'source', 'destination', 'travelDate', 'remark'].every((k) => isText(v[k])) &&
    typeof v.travelerCount === 'number' && Number.isFinite(v.travelerCount) &&
    (v.budget === null || (typeof v.budget === 'number' && Number.isFinite(v.budget))) &&
    (FORM_STATUSES as readonly unknown[]).includes(v.status)
  )
}

export function isLeadFormPayload(v: unknown): v is LeadFormPayload {
  if (!isRecord(v) || (v.mode !== 'create' && v.mode !== 'edit')) return false
  if (v.mode === 'edit' && !nonEmptyText(v.leadID)) return false
  if (v.initialForm !== undefined && !isLeadForm(v.initialForm)) return false
  return Array.isArray(v.sourceOptions) && v.sourceOptions.every((o) => isRecord(o) && isText(o.value) && isText(o.label))
}

export interface LeadFormSubmission extends LeadSubmission {
  leadID?: string
  form: LeadForm
}

export interface LeadFormResult extends LeadResult {
  lead?: LeadRecord
}

export function isLeadFormSubmission(v: unknown): v is LeadFormSubmission {
  return isRecord(v) && nonEmptyText(v.submissionId) && nonEmptyText(v.sourceWindowLabel) && (v.leadID === undefined || isText(v.leadID)) && isLeadForm(v.form)
}

export const intentCustomerFormBridge = defineLeadBridge<LeadFormSubmission, LeadFormResult>({
  kind: 'intent-customer-form',
  requestVerb: 'submit',
  timeoutMs: limits.intentCustomerFormMs,
  texts: {
    unavailable: '当前窗口不支持独立保存',
    timeout: '主窗口未完成本次保存，请关闭后重新打开页面核对数据',
    unsendable: '操作未能同步到主窗口，请关闭后重新打开页面',
  },
  isRequest: isLeadFormSubmission,
  // a form sent again after its time-out (the same submission) is answered once
  repeat: { key: (request) => request.submissionId, values: (request) => ({ leadID: request.leadID ?? '', form: request.form }) },
})

/** `submissionId`: the opened form's own, so a retry is the same submission (and the same create key). */
export const submitIntentCustomerForm = (body: { leadID?: string; form: LeadForm }, submissionId?: string) => intentCustomerFormBridge.request(body, submissionId)
export const answerIntentCustomerForm = intentCustomerFormBridge.answer
