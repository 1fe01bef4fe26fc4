// Families that are "a list of records" are declared here as data: their path, permissions,
// paging style, filters, body rules and hooks. The layer gives them list (paged and filtered),
// read, create, update with record versions (409 on a stale version) and delete (204).
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { ApiError, NO_CONTENT, notFound, validationError, type FieldViolation } from './http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from './http/routes.ts';
import { validateBody, type Rules } from './http/validate.ts';
import {
  deleteRecord,
  getRecord,
  insertRecord,
  jsonPath,
  queryRecords,
  updateRecord,
  type Condition,
  type Doc,
  type StoredRecord,
} from './records.ts';
import type { AuthUser, PermissionRule } from './users.ts';

export type Operation = 'list' | 'get' | 'create' | 'update' | 'delete';

/**
 * Paging of the list answer: `page` = ApiPage {data, total, current_page, per_page} with the query
 * fields page/per_page; `items` = ApiItemsPage {items, total, page, page_size} with page/page_size;
 * `none` = a bare array.
 */
export type Paging = 'page' | 'items' | 'none';

export interface QueryFilter {
  op: 'eq' | 'like' | 'in' | 'gte' | 'lte';
  /** Record field compared; defaults to the query name. `like` may search several. */
  field?: string;
  fields?: string[];
  /** How the query text is read before comparing (default text). */
  type?: 'string' | 'number' | 'boolean';
  /** Other spellings of a stored value (labels the pages send), read as that value. */
  aliases?: Record<string, string>;
}

export interface HookContext {
  service: Service;
  user: AuthUser;
  route: RouteContext;
}

export interface CollectionDefinition {
  /** Storage name of the records. */
  name: string;
  /** Path under /api (default: the name). */
  path?: string;
  /** The record's own id field, e.g. department_id; `id` is answered as well. */
  idField: string;
  /** Name used in validation messages, e.g. DepartmentRequest. */
  struct: string;
  operations: Partial<Record<Operation, PermissionRule>>;
  paging: Paging;
  defaultPerPage?: number;
  maxPerPage?: number;
  filters?: Record<string, QueryFilter>;
  /** Fields a client may sort by with sort=<field>&order=asc|desc. */
  sortable?: string[];
  defaultSort?: { field: string; dir: 'asc' | 'desc' }[];
  /** Body rules of create, and of update (PUT) unless updateRules is given. */
  rules: Rules;
  updateRules?: Rules;
  /** Answers carry `version`; an update that names a version must name the current one. */
  versioned?: boolean;
  /** Conditions every list of this family applies (such as hiding inactive rows). */
  scope?: (query: Record<string, unknown>, ctx: HookContext) => Condition[];
  /** Completes or checks a record before it is written; throws ApiError to refuse. */
  prepare?: (input: Doc, ctx: HookContext & { existing?: StoredRecord }) => Doc;
  /** Checks before a delete; throws ApiError to refuse. */
  beforeDelete?: (record: StoredRecord, ctx: HookContext) => void;
  /** Unpaged lists only: shapes the whole answer (a tree, say) from the presented records. */
  answerAll?: (items: Doc[], ctx: HookContext) => unknown;
  /** Shapes one record of an answer (default: its data with id, version and times). */
  present?: (record: StoredRecord, ctx: HookContext) => Doc;
}

export function defaultPresent(def: Pick<CollectionDefinition, 'idField' | 'versioned'>, rec: StoredRecord): Doc {
  return {
    id: rec.id,
    ...rec.data,
    [def.idField]: rec.id,
    ...(def.versioned ? { version: rec.version } : {}),
    created_at: rec.data.created_at ?? rec.created_at,
    updated_at: rec.updated_at,
  };
}

export function queryText(v: unknown): string | undefined {
  const s = Array.isArray(v) ? v[v.length - 1] : v;
  if (s === undefined || s === null) return undefined;
  const t = String(s).trim();
  return t === '' ? undefined : t;
}

export function intParam(
  query: Record<string, unknown>,
  name: string,
  fallback: number,
  min: number,
  max: number,
): number {
  const raw = queryText(query[name]);
  if (raw === undefined) return fallback;
  const violation = (tag: string): FieldViolation => ({ field: name, tag });
  if (!/^-?\d+$/.test(raw)) {
    throw new ApiError(400, `strconv.ParseInt: parsing "${raw}": invalid syntax`, [
      { field: name, message: `invalid ${name}` },
    ]);
  }
  const n = Number(raw);
  if (n < min) throw validationError('ListQuery', [violation('min')]);
  if (n > max) throw validationError('ListQuery', [violation('max')]);
  return n;
}

/** One ApiPage of rows a family filtered itself (page / per_page, default 20, at most 500). */
export function pageOfRows<T>(rows: readonly T[], query: Record<string, unknown>, defaultPerPage = 20, maxPerPage = 500) {
  const page = intParam(query, 'page', 1, 1, 1_000_000);
  const size = intParam(query, 'per_page', defaultPerPage, 1, maxPerPage);
  const total = rows.length;
  return {
    data: rows.slice((page - 1) * size, page * size),
    total,
    current_page: page,
    per_page: size,
    last_page: Math.max(1, Math.ceil(total / size)),
  };
}

function escapeLike(s: string): string {
  return s.replace(/[\\%_]/g, (c) => `\\${c}`);
}

function coerce(text: string, type: QueryFilter['type']): unknown {
  if (type === 'number') {
    const n = Number(text);
    if (!Number.isFinite(n)) throw new ApiError(400, `invalid number: ${text}`);
    return n;
  }
  if (type === 'boolean') return text === 'true' || text === '1' ? 1 : 0;
  return text;
}

/** The conditions a query's filter fields give (the list operation's own rule). */
export function filterConditions(filters: Record<string, QueryFilter>, query: Record<string, unknown>): Condition[] {
  const out: Condition[] = [];
  for (const [name, f] of Object.entries(filters)) {
    const given = queryText(query[name]);
    if (given === undefined) continue;
    const text = f.aliases?.[given.toLowerCase()] ?? given;
    const col = (field: string) => `json_extract(data, '${jsonPath(field)}')`;
    const field = f.field ?? name;
    switch (f.op) {
      case 'eq':
        out.push({ sql: `${col(field)} = ?`, params: [coerce(text, f.type)] });
        break;
      case 'gte':
        out.push({ sql: `${col(field)} >= ?`, params: [coerce(text, f.type)] });
        break;
      case 'lte':
        out.push({ sql: `${col(field)} <= ?`, params: [coerce(text, f.type)] });
        break;
      case 'in': {
        const values = text.split(',').map((s) => s.trim()).filter(Boolean).map((s) => coerce(s, f.type));
        if (values.length) out.push({ sql: `${col(field)} IN (${values.map(() => '?').join(', ')})`, params: values });
        break;
      }
      case 'like': {
        const fields = f.fields ?? [field];
        const pattern = `%${escapeLike(text)}%`;
        out.push({
          sql: fields.map((x) => `${col(x)} LIKE ? ESCAPE '\\'`).join(' OR '),
          params: fields.map(() => pattern),
        });
        break;
      }
    }
  }
  return out;
}

/** The version a write names: body `version` / `expected_version`, or the If-Match header. */
export function expectedVersion(route: RouteContext): number | undefined {
  const body = route.body as Record<string, unknown> | undefined;
  const candidates: unknown[] = [];
  if (body && typeof body === 'object' && !Array.isArray(body)) candidates.push(body.expected_version, body.version);
  const ifMatch = route.req.headers['if-match'];
  if (typeof ifMatch === 'string' && ifMatch.trim()) candidates.push(ifMatch.trim().replace(/^W\//, '').replace(/"/g, ''));
  for (const c of candidates) {
    if (c === undefined || c === null || c === '') continue;
    const n = typeof c === 'number' ? c : Number(c);
    if (!Number.isInteger(n) || n < 1) throw validationError('VersionRequest', [{ field: 'version', tag: 'min' }]);
    return n;
  }
  return undefined;
}

export const CONFLICT_MESSAGE = '数据已被其他操作更新，请刷新后重试';

export function registerCollection(app: FastifyInstance, service: Service, def: CollectionDefinition): void {
  const base = (def.path ?? def.name).replace(/^\/+|\/+$/g, '');
  const { db } = service;
  const hook = (route: RouteContext): HookContext => ({ service, user: requireUser(route), route });
  const present = (rec: StoredRecord, ctx: HookContext) =>
    def.present ? def.present(rec, ctx) : defaultPresent(def, rec);
  for (const f of [...(def.sortable ?? []), ...(def.defaultSort ?? []).map((s) => s.field)]) jsonPath(f);
  const load = (id: string) => {
    const rec = getRecord(db, def.name, id);
    if (!rec) throw notFound();
    return rec;
  };

  if ('list' in def.operations) {
    addRoute(app, service, {
      method: 'GET',
      path: base,
      permission: def.operations.list,
      handler: (route) => {
        const ctx = hook(route);
        const q = route.query;
        const where = [...(def.scope?.(q, ctx) ?? []), ...filterConditions(def.filters ?? {}, q)];
        let orderBy = def.defaultSort ?? [];
        const sort = queryText(q.sort);
        if (sort) {
          if (!def.sortable?.includes(sort)) throw validationError('ListQuery', [{ field: 'sort', tag: 'oneof' }]);
          const order = queryText(q.order)?.toLowerCase();
          orderBy = [{ field: sort, dir: order === 'desc' ? 'desc' : 'asc' }];
        }
        if (def.paging === 'none') {
          const items = queryRecords(db, def.name, { where, orderBy }).rows.map((r) => present(r, ctx));
          return def.answerAll ? def.answerAll(items, ctx) : items;
        }
        const sizeName = def.paging === 'page' ? 'per_page' : 'page_size';
        const page = intParam(q, 'page', 1, 1, 1_000_000);
        const size = intParam(q, sizeName, def.defaultPerPage ?? 20, 1, def.maxPerPage ?? 500);
        const { rows, total } = queryRecords(db, def.name, { where, orderBy, limit: size, offset: (page - 1) * size });
        const data = rows.map((r) => present(r, ctx));
        return def.paging === 'page'
          ? { data, total, current_page: page, per_page: size, last_page: Math.max(1, Math.ceil(total / size)) }
          : { items: data, total, page, page_size: size };
      },
    });
  }

  if ('get' in def.operations) {
    addRoute(app, service, {
      method: 'GET',
      path: `${base}/:id`,
      permission: def.operations.get,
      handler: (route) => present(load(route.params.id), hook(route)),
    });
  }

  if ('create' in def.operations) {
    addRoute(app, service, {
      method: 'POST',
      path: base,
      permission: def.operations.create,
      handler: (route) => {
        const ctx = hook(route);
        const input = validateBody(def.struct, route.body, def.rules);
        const id = crypto.randomUUID();
        const now = new Date().toISOString();
        const rec = db.transaction(() => {
          const data = def.prepare ? def.prepare(input, ctx) : input;
          return insertRecord(db, def.name, id, { ...data, [def.idField]: id, created_at: now });
        })();
        return present(rec, ctx);
      },
    });
  }

  if ('update' in def.operations) {
    addRoute(app, service, {
      method: 'PUT',
      path: `${base}/:id`,
      permission: def.operations.update,
      handler: (route) => {
        const ctx = hook(route);
        const input = validateBody(def.struct, route.body, def.updateRules ?? def.rules);
        const version = def.versioned ? expectedVersion(route) : undefined;
        const rec = db.transaction(() => {
          const existing = load(route.params.id);
          if (version !== undefined && version !== existing.version) throw new ApiError(409, CONFLICT_MESSAGE);
          const merged = { ...existing.data, ...input };
          const data = def.prepare ? def.prepare(merged, { ...ctx, existing }) : merged;
          const out = updateRecord(db, def.name, existing.id, { ...data, [def.idField]: existing.id }, existing.version);
          if (out === 'missing') throw notFound();
          if (out === 'conflict') throw new ApiError(409, CONFLICT_MESSAGE);
          return out;
        })();
        return present(rec, ctx);
      },
    });
  }

  if ('delete' in def.operations) {
    addRoute(app, service, {
      method: 'DELETE',
      path: `${base}/:id`,
      permission: def.operations.delete,
      handler: (route) => {
        const ctx = hook(route);
        const version = def.versioned ? expectedVersion(route) : undefined;
        db.transaction(() => {
          const existing = load(route.params.id);
          if (version !== undefined && version !== existing.version) throw new ApiError(409, CONFLICT_MESSAGE);
          def.beforeDelete?.(existing, ctx);
          deleteRecord(db, def.name, existing.id);
        })();
        return NO_CONTENT;
      },
    });
  }
}

// one collator for every Chinese ordering: localeCompare with a locale builds one per comparison
const ZH = new Intl.Collator('zh-CN');
/** Orders texts as Chinese readers expect (pinyin). */
export const zhCompare = (a: string, b: string): number => ZH.compare(a, b);
