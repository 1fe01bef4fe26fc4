// Approval types: read by everyone who sees approvals, written with the type
// setting right. System types keep their code and cannot be deleted; codes are unique.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Service } from '../../http/routes.ts';
import { allRecords, type Doc } from '../../records.ts';
import { SYSTEM_CODES, toggleRules, TYPE_SETTING, typeCode, typeRules, TYPES } from './rules.ts';

export function registerApprovalTypes(app: FastifyInstance, service: Service): void {
  const { db } = service;
  registerCollection(app, service, {
    name: TYPES,
    idField: 'type_id',
    struct: 'ApprovalTypeRequest',
    operations: { list: 'approval.view', get: 'approval.view', create: TYPE_SETTING, update: TYPE_SETTING, delete: TYPE_SETTING },
    paging: 'none',
    defaultSort: [{ field: 'sort', dir: 'asc' }],
    rules: typeRules,
    updateRules: toggleRules,
    prepare: (input, ctx) => {
      const old: Doc = ctx.existing?.data ?? { is_enabled: true, is_system: false, sort: 0, code: '' };
      const system = old.is_system === true;
      const code = 'code' in input ? typeCode(input.code) : String(old.code ?? '');
      if (system && code !== old.code) throw new ApiError(400, '系统审批类型的编码不能修改');
      if (code && allRecords(db, TYPES).some((t) => t.id !== ctx.existing?.id && t.data.code === code)) {
        throw new ApiError(409, '类型编码已存在');
      }
      const name = typeof input.name === 'string' ? input.name.trim() : String(old.name ?? '');
      if (!name) throw new ApiError(400, '请输入审批类型名称');
      return {
        ...old,
        name,
        code,
        sort: typeof input.sort === 'number' ? input.sort : old.sort,
        is_enabled: typeof input.is_enabled === 'boolean' ? input.is_enabled : old.is_enabled,
        is_system: system,
      };
    },
    beforeDelete: (record) => {
      if (record.data.is_system === true || SYSTEM_CODES.includes(record.data.code as never)) throw new ApiError(400, '系统审批类型不能删除');
    },
  });
}
