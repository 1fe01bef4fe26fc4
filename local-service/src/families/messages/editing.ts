// Writes of the tenant's message types and templates: unique codes, built-in types and
// templates kept, a type in use by templates kept. Repeats with one idempotency key replay.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import type { DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { addRoute, type Service } from '../../http/routes.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, valueTaken, type Doc, type StoredRecord } from '../../records.ts';
import { TEMPLATES, TYPES } from './routes.ts';

export const TYPE_CODE = /^[a-z][a-z0-9_]{1,47}$/;
const TEMPLATE_CODE = /^[a-z][a-z0-9_]{1,63}$/;
export const CHANNELS = ['internal', 'wechat', 'sms', 'email'] as const;

/** A channel list from the body: known codes only ("inbox" read as "internal"), each once, at least one. */
export function channelsOf(struct: string, field: string, value: unknown): string[] {
  const list = Array.isArray(value) ? value : [];
  const out: string[] = [];
  for (const v of list) {
    const c = v === 'inbox' ? 'internal' : v;
    if (typeof c !== 'string' || !(CHANNELS as readonly string[]).includes(c)) throw validationError(struct, [{ field, tag: 'oneof' }]);
    if (!out.includes(c)) out.push(c);
  }
  if (out.length === 0) throw validationError(struct, [{ field, tag: 'min' }]);
  return out;
}

const presentType = (r: StoredRecord): Doc => ({ id: r.id, ...r.data, type_id: r.id });
const presentTemplate = (r: StoredRecord): Doc => ({ id: r.id, ...r.data, template_id: r.id, updated_at: r.data.updated_at ?? r.updated_at });

function found(db: DB, collection: string, id: string, what: string): StoredRecord {
  const rec = isUuid(id) ? getRecord(db, collection, id) : undefined;
  if (!rec) throw new ApiError(404, `${what}不存在`);
  return rec;
}

function typeInput(body: unknown) {
  const input = validateBody('MessageTypeRequest', body, {
    type_name: { type: 'string', required: true, max: 50 },
    type_code: { type: 'string', required: true, max: 64 },
    default_channels: { type: 'array', required: true, max: 4 },
  });
  const name = String(input.type_name).trim();
  const code = String(input.type_code).trim().toLowerCase();
  if (!name) throw validationError('MessageTypeRequest', [{ field: 'type_name', tag: 'required' }]);
  if (!TYPE_CODE.test(code)) throw new ApiError(400, '类型编码需以英文小写字母开头，仅支持小写字母、数字和下划线', [{ field: 'type_code', message: '类型编码格式不正确' }]);
  return { type_name: name, type_code: code, default_channels: channelsOf('MessageTypeRequest', 'default_channels', input.default_channels) };
}

function templateInput(db: DB, body: unknown) {
  const input = validateBody('MessageTemplateRequest', body, {
    type_id: { type: 'uuid', required: true },
    template_name: { type: 'string', required: true, max: 100 },
    template_code: { type: 'string', required: true, max: 64 },
    title_template: { type: 'string', max: 200 },
    content_template: { type: 'string', required: true, max: 2000 },
    channels: { type: 'array', required: true, max: 4 },
    status: { type: 'string', required: true, oneof: ['active', 'inactive'] },
  });
  const name = String(input.template_name).trim();
  const content = String(input.content_template).trim();
  const code = String(input.template_code).trim().toLowerCase();
  if (!name) throw validationError('MessageTemplateRequest', [{ field: 'template_name', tag: 'required' }]);
  if (!content) throw validationError('MessageTemplateRequest', [{ field: 'content_template', tag: 'required' }]);
  if (!TEMPLATE_CODE.test(code)) throw new ApiError(400, '模板编码格式不正确', [{ field: 'template_code', message: '模板编码格式不正确' }]);
  const type = getRecord(db, TYPES, String(input.type_id));
  if (!type) throw new ApiError(400, '消息类型不存在', [{ field: 'type_id', message: '消息类型不存在' }]);
  return {
    type_id: type.id,
    type_name: type.data.type_name,
    template_name: name,
    template_code: code,
    title_template: String(input.title_template ?? name).trim() || name,
    content_template: content,
    channels: channelsOf('MessageTemplateRequest', 'channels', input.channels),
    status: input.status as string,
  };
}

export function registerMessageEditing(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'POST',
    path: 'messages/types',
    permission: 'message.type.create',
    handler: (ctx) => {
      const input = typeInput(ctx.body);
      if (valueTaken(db, TYPES, 'type_code', input.type_code)) throw new ApiError(409, '类型编码已存在');
      const id = crypto.randomUUID();
      const now = new Date().toISOString();
      return presentType(insertRecord(db, TYPES, id, { ...input, type_id: id, description: '', is_system: false, owner: ctx.user?.row.real_name ?? '', created_at: now, updated_at: now }));
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'messages/types/:id',
    permission: 'message.type.update',
    handler: (ctx) => {
      const rec = found(db, TYPES, ctx.params.id, '消息类型');
      const input = typeInput(ctx.body);
      // templates and rules refer to a built-in type by its code
      if (rec.data.is_system === true && input.type_code !== rec.data.type_code) throw new ApiError(400, '系统内置消息类型的编码不能修改');
      if (valueTaken(db, TYPES, 'type_code', input.type_code, rec.id)) throw new ApiError(409, '类型编码已存在');
      const out = updateRecord(db, TYPES, rec.id, { ...rec.data, ...input, updated_at: new Date().toISOString() });
      if (typeof out === 'string') throw new ApiError(404, '消息类型不存在');
      for (const t of allRecords(db, TEMPLATES).filter((x) => x.data.type_id === rec.id)) updateRecord(db, TEMPLATES, t.id, { ...t.data, type_name: input.type_name });
      return presentType(out);
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'messages/types/:id',
    permission: 'message.type.delete',
    handler: (ctx) => {
      const rec = found(db, TYPES, ctx.params.id, '消息类型');
      if (rec.data.is_system === true) throw new ApiError(400, '系统内置消息类型不能删除');
      if (allRecords(db, TEMPLATES).some((t) => t.data.type_id === rec.id)) throw new ApiError(409, '该消息类型下仍有消息模板，不能删除');
      deleteRecord(db, TYPES, rec.id);
      return { deleted: true };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'messages/templates',
    permission: 'message.template.create',
    handler: (ctx) => {
      const input = templateInput(db, ctx.body);
      if (valueTaken(db, TEMPLATES, 'template_code', input.template_code)) throw new ApiError(409, '模板编码已存在');
      const id = crypto.randomUUID();
      const now = new Date().toISOString();
      return presentTemplate(insertRecord(db, TEMPLATES, id, { ...input, template_id: id, is_system: false, created_at: now, updated_at: now }));
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'messages/templates/:id',
    permission: 'message.template.update',
    handler: (ctx) => {
      const rec = found(db, TEMPLATES, ctx.params.id, '消息模板');
      const input = templateInput(db, ctx.body);
      if (valueTaken(db, TEMPLATES, 'template_code', input.template_code, rec.id)) throw new ApiError(409, '模板编码已存在');
      const out = updateRecord(db, TEMPLATES, rec.id, { ...rec.data, ...input, updated_at: new Date().toISOString() });
      if (typeof out === 'string') throw new ApiError(404, '消息模板不存在');
      return presentTemplate(out);
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'messages/templates/:id',
    permission: 'message.template.delete',
    handler: (ctx) => {
      const rec = found(db, TEMPLATES, ctx.params.id, '消息模板');
      if (rec.data.is_system === true) throw new ApiError(400, '系统内置消息模板不能删除');
      deleteRecord(db, TEMPLATES, rec.id);
      return { deleted: true };
    },
  });
}
