// Rules of the organisation records: what a department may hold and when it may go.
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, type Doc, type StoredRecord } from '../../records.ts';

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
  if (departmentMembers(db, department.id) > 0) throw new ApiError(400, '该部门下仍有员工，请先调整员工部门后再删除');
}

export const SWITCHES = 'enterprise-switches';

/** Test control: the department list answers as a tree (`children`) while on. */
export function departmentTreeSwitch(db: DB, body: Doc): Doc {
  deleteRecord(db, SWITCHES, 'departments-tree');
  if (body.on === true) insertRecord(db, SWITCHES, 'departments-tree', { on: true });
  return { on: body.on === true };
}

/** The listed departments nested under their parents; a department whose parent is not listed is a root. */
export function departmentTree(items: Doc[]): Doc[] {
  const byId = new Map<string, Doc>(items.map((d) => [String(d.department_id), { ...d, children: [] as Doc[] }]));
  const roots: Doc[] = [];
  for (const node of byId.values()) {
    const parent = node.parent_id ? byId.get(String(node.parent_id)) : undefined;
    if (parent && parent !== node) (parent.children as Doc[]).push(node);
    else roots.push(node);
  }
  return roots;
}

export const departmentListAnswer = (db: DB, items: Doc[]): unknown => (getRecord(db, SWITCHES, 'departments-tree') ? departmentTree(items) : items);

/** Members counted from the employee files (with or without an account), not a stored figure. */
export function departmentMembers(db: DB, id: string): number {
  const files = allRecords(db, 'employees').filter((e) => e.data.department_id === id).length;
  // before the employee files are seeded the accounts are all there is
  return files || (db.prepare('SELECT COUNT(*) AS n FROM users WHERE department_id = ?').get(id) as { n: number }).n;
}
