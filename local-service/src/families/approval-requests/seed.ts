// Three requests: the staff member's pending reimbursement and pending
// two-day annual leave (the quota's two reserved days), and the manager's
// approved purchase.
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';
import { userByName } from '../../users.ts';
import { approvalTypeId } from '../approval-types/seed.ts';
import { quotaId } from '../leave-quotas/seed.ts';
import { historyEntry, REQUESTS } from './rules.ts';

export function seedApprovalRequests(db: DB, { nowMs }: SeedContext): void {
  const staff = userByName(db, 'staff');
  const manager = userByName(db, 'manager');
  const admin = userByName(db, 'admin');
  if (!staff || !manager || !admin) return;
  const at = (daysAgo: number) => new Date(nowMs - daysAgo * 86400000).toISOString();
  const day = (offset: number) => new Date(nowMs + 8 * 3600 * 1000 + offset * 86400000).toISOString().slice(0, 10);
  // a seeded step carries the time it was taken, not the time of the seeding
  const step = (daysAgo: number, actor: string, action: string, remark = '') => ({ ...historyEntry(actor, action, remark), time: at(daysAgo) });
  const base = (n: number, user: typeof staff, code: string, typeName: string, title: string, daysAgo: number) => ({
    request_id: seedId(`approval-request:${n}`), request_no: `SP2026${String(n).padStart(6, '0')}`, title, type_id: approvalTypeId(code), type_code: code, type_name: typeName,
    applicant_id: user.user_id, applicant_name: user.real_name, approver_name: '部门经理', approval_remark: '', created_at: at(daysAgo),
  });
  insertRecord(db, REQUESTS, seedId('approval-request:1'), {
    ...base(1, staff, 'reimbursement', '报销', '三亚团出差交通报销', 2), status: 'pending', amount: 1280,
    description: '三亚团踩线往返机票', content: { applicant_id: staff.user_id, applicant_name: staff.real_name, department: '销售部', description: '三亚团踩线往返机票', approver_name: '财务组', amount: 1280 },
    attachments: [], history: [step(2, staff.real_name, '提交审批申请')],
  });
  insertRecord(db, REQUESTS, seedId('approval-request:2'), {
    ...base(2, staff, 'leave', '请假', '年假申请', 1), status: 'pending', amount: 0, description: '家中有事',
    content: { applicant_id: staff.user_id, applicant_name: staff.real_name, department: '销售部', description: '家中有事', approver_name: '部门经理', leave_type: '年假', start_date: day(7), end_date: day(8), leave_days: 2, handover_user_name: '王海燕', contact_phone: '13800138004' },
    attachments: [], history: [step(1, staff.real_name, '提交审批申请')], reservation: { quota_id: quotaId('staff', 'annual'), days: 2 },
  });
  insertRecord(db, REQUESTS, seedId('approval-request:3'), {
    ...base(3, manager, 'purchase', '采购申请', '门店宣传物料采购', 5), status: 'approved', amount: 3600, approver_name: admin.real_name, approval_remark: '同意',
    approved_at: at(4), description: '海淀门店易拉宝与宣传册',
    content: { applicant_id: manager.user_id, applicant_name: manager.real_name, department: '运营部', description: '海淀门店易拉宝与宣传册', approver_name: '企业管理员', amount: 3600 },
    attachments: [], history: [step(5, manager.real_name, '提交审批申请'), step(4, admin.real_name, '审批通过', '同意')],
  });
}
