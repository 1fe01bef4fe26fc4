// Every field an office form lets the user edit reaches the body its save
// sends: the fields are read from each form's own template. A field the form
// hides in the case at hand (a leave's dates, a reimbursement's amount) is named.
import { describe, expect, test } from 'vitest'
import approvalCreateSource from '../../office/components/ApprovalCreateDialog.vue?raw'
import approvalTypeSource from '../../office/components/ApprovalTypeSettingDialog.vue?raw'
import geofenceSource from '../../office/components/GeofenceForm.vue?raw'
import { approvalCreateBody, freshApprovalDraft } from '../../office/approvals/rules'
import { approvalTypeBody, type ApprovalType } from '../../office/approvals/types'
import { fenceBody, fenceDraft } from '../../office/attendance/settings'
import { quotaFormPayload, quotaSaveRequest, type QuotaDraft } from '../../office/quotas/rules'
import quotaSource from '../../office/components/LeaveQuotaForm.vue?raw'
import { freshDraft, reportBody } from '../../office/reports/rules'
import workReportSource from '../../office/views/WorkReportManagementView.vue?raw'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const types: ApprovalType[] = [
  { id: 'leave', name: '请假', code: 'leave', sort: 1, enabled: true, isSystem: true },
  { id: 'leave-2', name: '调休', code: 'leave', sort: 2, enabled: true, isSystem: false },
  { id: 'expense', name: '报销', code: 'expense', sort: 3, enabled: true, isSystem: true },
  { id: 'expense-2', name: '差旅', code: 'travel', sort: 4, enabled: true, isSystem: false },
]
const approval = (typeId: string) => ({
  ...freshApprovalDraft('张伟', '13800000000'), typeId, department: '销售部', approver: '李经理', title: '申请', handover: '王芳',
  startDate: '2026-03-02', endDate: '2026-03-03', amount: 120, description: '事由',
})

type Case = { form: string; source: string; model: string; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown>; hidden?: string[] }

describe('office forms: every editable field reaches the body', () => {
  test.each<Case>([
    {
      form: '工作报表 (reportBody)',
      source: workReportSource,
      model: 'draft',
      draft: { ...freshDraft('2026-03-02'), title: '日报', work_summary: '拜访', plan: '回访', issues: '无' },
      body: (d) => reportBody(d as never, '张伟'),
      vary: { type: 'weekly', report_date: '2026-03-03' },
    },
    {
      form: '发起审批, a leave (approvalCreateBody)',
      source: approvalCreateSource,
      model: 'draft',
      draft: approval('leave'),
      body: (d) => approvalCreateBody(d as never, types, 'u1'),
      vary: { typeId: 'leave-2', leaveType: '事假' },
      hidden: ['amount'],
    },
    {
      form: '发起审批, a reimbursement (approvalCreateBody)',
      source: approvalCreateSource,
      model: 'draft',
      draft: approval('expense'),
      body: (d) => approvalCreateBody(d as never, types, 'u1'),
      vary: { typeId: 'expense-2' },
      hidden: ['leaveType', 'handover', 'contactPhone'],
    },
    {
      form: '审批类型 (approvalTypeBody)',
      source: approvalTypeSource,
      model: 'draft',
      draft: { id: '', name: '出差', code: 'trip', sort: 3, enabled: true },
      body: (d) => approvalTypeBody(d),
      vary: { code: 'tripx' },
    },
    {
      form: '电子围栏 (fenceBody)',
      source: geofenceSource,
      model: 'draft',
      draft: { ...fenceDraft(), name: '总部', store_id: 's1', address: '一路', latitude: '39.9', longitude: '116.4' },
      body: (d) => fenceBody(d as never),
      vary: { coord_type: 'gcj02' },
    },
  ])('$form', async ({ source, model, draft, body, vary, hidden = [] }) => {
    const fields = editableFields(source, model).filter((f) => !hidden.includes(f))
    expect(await fieldsMissingFromBody(fields, draft, () => body(draft), vary)).toEqual([])
  })
})

describe('leave quota form: every field shown in a mode reaches its request', () => {
  test.each(['create', 'edit', 'batch', 'generate'] as const)('%s', async (mode) => {
    const draft: QuotaDraft = { user_ids: ['u1'], year: 2026, type: 'annual', total_days: 10 }
    const payload = quotaFormPayload(mode, { user_id: 'u1', real_name: '张伟' }, 2026)
    const fields = editableFields(quotaSource, 'draft', { mode, payload, draft })
    expect(await fieldsMissingFromBody(fields, draft as never, () => quotaSaveRequest(mode, draft), { type: 'sick', user_ids: ['u2'] })).toEqual([])
  })
})
