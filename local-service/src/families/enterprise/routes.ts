// The tenant's organisation (roles are their own family): stores (read, and the stores the user acts for)
// and departments (a full collection with record versions).
import type { FastifyInstance } from 'fastify';
import { defaultPresent, registerCollection } from '../../collections.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { allRecords } from '../../records.ts';
import { actingStores } from '../../users.ts';
import { presentStore, registerStoreWrites } from './stores.ts';
import { checkDepartmentDelete, departmentBodyRules, departmentListAnswer, departmentMembers, prepareDepartment } from './rules.ts';

export function registerEnterprise(app: FastifyInstance, service: Service): void {
  const { db } = service;

  registerCollection(app, service, {
    name: 'stores',
    idField: 'store_id',
    struct: 'StoreRequest',
    operations: { list: 'store.view', get: 'store.view' },
    paging: 'none',
    filters: { status: { op: 'eq' }, keyword: { op: 'like', fields: ['store_name', 'store_code', 'address'] } },
    defaultSort: [{ field: 'sort', dir: 'asc' }],
    rules: {},
    present: (rec) => presentStore(db, rec),
  });
  registerStoreWrites(app, service);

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
    rules: departmentBodyRules,
    prepare: (input, ctx) => prepareDepartment(db, input, ctx.existing),
    beforeDelete: (rec) => checkDepartmentDelete(db, rec),
    present: (rec) => ({ ...defaultPresent({ idField: 'department_id', versioned: true }, rec), employee_count: departmentMembers(db, rec.id) }),
    answerAll: (items) => departmentListAnswer(db, items),
  });

  // The stores the user acts for (actingStores: all for administrators, else the own stores). A
  // store that is switched off (inactive or merged) is still listed, with the status `disabled`.
  addRoute(app, service, {
    method: 'GET',
    path: 'stores/current',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const own = user.row.store_id;
      const acting = actingStores(db, user);
      return allRecords(db, 'stores')
        .filter((s) => acting === null || acting.includes(s.id))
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
}
