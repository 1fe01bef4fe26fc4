// The tenant's roles: a full collection; writes go through the rules in rules.ts.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import type { Service } from '../../http/routes.ts';
import { checkRoleDelete, prepareRole, roleBodyRules } from './rules.ts';

export function registerRoles(app: FastifyInstance, service: Service): void {
  registerCollection(app, service, {
    name: 'roles',
    idField: 'role_id',
    struct: 'RoleRequest',
    operations: { list: 'role.view', get: 'role.view', create: 'role.create', update: 'role.update', delete: 'role.delete' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name', 'code', 'description'] },
      status: { op: 'eq' },
    },
    defaultSort: [{ field: 'sort', dir: 'asc' }],
    rules: roleBodyRules,
    updateRules: { ...roleBodyRules, code: { type: 'string', required: true, max: 50 } },
    prepare: (input, ctx) => prepareRole(input, ctx.user, ctx.existing),
    beforeDelete: (rec) => checkRoleDelete(rec),
  });
}
