// The tenant's organisation as far as the demo data needs it: roles (read), stores (read,
// the stores of the user) and departments (full collection). Later work grows these.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../collections.ts';
import { ApiError } from '../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../http/routes.ts';
import { allRecords, getRecord, type Doc } from '../records.ts';

export function registerEnterprise(app: FastifyInstance, service: Service): void {
  const { db } = service;

  registerCollection(app, service, {
    name: 'roles',
    idField: 'role_id',
    struct: 'RoleRequest',
    operations: { list: 'role.view', get: 'role.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name', 'code', 'description'] },
      status: { op: 'eq' },
    },
    defaultSort: [{ field: 'sort', dir: 'asc' }],
    rules: {},
  });

  // The stores the user acts for: all for administrators, else the own store. A store that is
  // switched off (inactive or merged) is still listed, with the status `disabled`.
  addRoute(app, service, {
    method: 'GET',
    path: 'stores/current',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const own = user.row.store_id;
      return allRecords(db, 'stores')
        .filter((s) => user.isAdmin || s.id === own)
        .map((s) => ({
          store_id: s.id,
          id: s.id,
          store_name: s.data.store_name,
          name: s.data.store_name,
          status: s.data.status === 'active' ? 'active' : 'disabled',
          is_primary: s.data.is_primary === true,
          is_current_user_primary: s.id === own,
          sort: s.data.sort,
        }));
    },
  });

  registerCollection(app, service, {
    name: 'stores',
    idField: 'store_id',
    struct: 'StoreRequest',
    operations: { list: 'store.view', get: 'store.view' },
    paging: 'none',
    filters: { status: { op: 'eq' }, keyword: { op: 'like', fields: ['store_name', 'store_code', 'address'] } },
    defaultSort: [{ field: 'sort', dir: 'asc' }],
    rules: {},
  });

  const departmentParentChain = (startId: string): string[] => {
    const seen: string[] = [];
    let id: string | undefined = startId;
    while (id && !seen.includes(id)) {
      seen.push(id);
      const parent: unknown = getRecord(db, 'departments', id)?.data.parent_id;
      id = typeof parent === 'string' && parent ? parent : undefined;
    }
    return seen;
  };

  registerCollection(app, service, {
    name: 'departments',
    idField: 'department_id',
    struct: 'DepartmentRequest',
    operations: {
      list: 'department.view',
      get: 'department.view',
      create: 'department.create',
      update: 'department.update',
      delete: 'department.delete',
    },
    paging: 'none',
    versioned: true,
    filters: {
      keyword: { op: 'like', fields: ['name', 'description'] },
      status: { op: 'eq' },
      parent_id: { op: 'eq' },
    },
    scope: (q) => {
      const all = String(q.include_inactive ?? '').toLowerCase();
      return all === 'true' || all === '1' ? [] : [{ sql: "IFNULL(json_extract(data, '$.status'), '') <> 'inactive'", params: [] }];
    },
    defaultSort: [{ field: 'sort', dir: 'asc' }],
    rules: {
      name: { type: 'string', required: true, max: 50 },
      description: { type: 'string', max: 200 },
      status: { type: 'string', oneof: ['active', 'inactive'] },
      parent_id: { type: 'uuid', nullable: true },
      leader_id: { type: 'uuid', nullable: true },
      sort: { type: 'integer', min: 0, max: 100000 },
    },
    prepare: (input, ctx) => {
      const parentId = typeof input.parent_id === 'string' ? input.parent_id : '';
      let parentName = '';
      if (parentId) {
        const parent = getRecord(db, 'departments', parentId);
        if (!parent) throw new ApiError(400, '上级部门不存在或已被删除，请重新选择');
        if (ctx.existing && departmentParentChain(parentId).includes(ctx.existing.id)) {
          throw new ApiError(400, '上级部门不能是本部门或其下级部门');
        }
        parentName = String(parent.data.name ?? '');
      }
      const leaderId = typeof input.leader_id === 'string' ? input.leader_id : '';
      if (leaderId && !getRecord(db, 'employees', leaderId)) throw new ApiError(400, '负责人不存在或已离职，请重新选择');
      const data: Doc = {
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
      return data;
    },
    beforeDelete: (rec) => {
      const children = allRecords(db, 'departments').filter((d) => d.data.parent_id === rec.id);
      if (children.length) throw new ApiError(400, '该部门下仍有下级部门，请先调整后再删除');
      const members = db.prepare('SELECT COUNT(*) AS n FROM users WHERE department_id = ?').get(rec.id) as { n: number };
      if (members.n > 0) throw new ApiError(400, '该部门下仍有员工，请先调整员工部门后再删除');
    },
  });
}
