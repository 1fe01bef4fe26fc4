// Rules of the organisation records: what a department may hold and when it may go.
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { allRecords, getRecord, type Doc, type StoredRecord } from '../../records.ts';

export const departmentBodyRules: Rules = {
  name: { type: 'string', required: true, max: 50 },
  description: { type: 'string', max: 200 },
  status: { type: 'string', oneof: ['active', 'inactive'] },
  parent_id: { type: 'uuid', nullable: true },
  leader_id: { type: 'uuid', nullable: true },
  sort: { type: 'integer', min: 0, max: 100000 },
};

/** The department and its ancestors, nearest first (a loop in stored data ends the walk). */
export function departmentParentChain(db: DB, startId: string): string[] {
  const seen: string[] = [];
  let id: string | undefined = startId;
  while (id && !seen.includes(id)) {
    seen.push(id);
    const parent: unknown = getRecord(db, 'departments', id)?.data.parent_id;
    id = typeof parent === 'string' && parent ? parent : undefined;
  }
  return seen;
}

/** Completes a department before it is written: the parent must exist and not lie below it. */
export function prepareDepartment(db: DB, input: Doc, existing?: StoredRecord): Doc {
  const parentId = typeof input.parent_id === 'string' ? input.parent_id : '';
  let parentName = '';
  if (parentId) {
    const parent = getRecord(db, 'departments', parentId);
    if (!parent) throw new ApiError(400, '上级部门不存在或已被删除，请重新选择');
    if (existing && departmentParentChain(db, parentId).includes(existing.id)) {
      throw new ApiError(400, '上级部门不能是本部门或其下级部门');
    }
    parentName = String(parent.data.name ?? '');
  }
  const leaderId = typeof input.leader_id === 'string' ? input.leader_id : '';
  if (leaderId && !getRecord(db, 'employees', leaderId)) throw new ApiError(400, '负责人不存在或已离职，请重新选择');
  return {
    description: '',
    status: 'active',
    sort: 0,
    employee_count: 0,
    ...input,
    parent_id: parentId,
    parent_name: parentName,
    leader_id: leaderId,
    updated_at: new Date().toISOString(),
  };
}

/** A department with sub-departments or members stays. */
export function checkDepartmentDelete(db: DB, department: StoredRecord): void {
  const children = allRecords(db, 'departments').filter((d) => d.data.parent_id === department.id);
  if (children.length) throw new ApiError(400, '该部门下仍有下级部门，请先调整后再删除');
  const members = db.prepare('SELECT COUNT(*) AS n FROM users WHERE department_id = ?').get(department.id) as { n: number };
  if (members.n > 0) throw new ApiError(400, '该部门下仍有员工，请先调整员工部门后再删除');
}
