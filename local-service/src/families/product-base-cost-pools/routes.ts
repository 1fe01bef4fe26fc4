// Route base-cost pools: versioned drafts of cost items, a preview over the product's valid
// orders with a fingerprint of that set and a token bound to version and fingerprint, confirm
// and re-allocate against all three (409 when any moved on), runs V1, V2, ..., `stale` once the
// set changes, and a settlement reference that refuses re-allocation and voiding.
import { validateBody, validateItems, type Rules } from '../../http/validate.ts';
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { isUuid } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { DB } from '../../db.ts';
import { SETTLEMENTS } from '../order-settlements/rules.ts';
import { allocate, cents, fingerprint, itemsTotal, money, validOrders, type Item } from './rules.ts';
import { heldBy, nextNumber } from '../../numbers.ts';

export const POOLS = 'product-base-cost-pools';
export const PREVIEWS = 'product-base-cost-previews';
const base = 'product-base-cost-pools';
const VIEW = 'finance.product_base_cost.view';
const MANAGE = 'finance.product_base_cost.manage';
const STALE_WRITE = '线路基础成本单已被更新或订单集合已变化';
const REFERENCED = '当前成本单已被最终结算引用，需要结算修订后才能处理';

const str = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v);

const DRAFT_RULES: Rules = { product_id: { type: 'string', max: 64 }, items: { type: 'array', max: 200 }, remark: { type: 'string', max: 500 }, version: { type: 'integer' } };
const ITEM_RULES: Rules = { category_name: { type: 'string' }, amount: { type: 'any' }, remark: { type: 'string' } };

function draftItems(body: Doc): Item[] {
  if (!Array.isArray(body.items) || body.items.length === 0) throw new ApiError(400, '请至少保留一条成本项');
  return validateItems('ProductBaseCostItemRequest', 'items', body.items, ITEM_RULES).map((item, i) => {
    const name = str(item.category_name);
    if (!name || name.length > 100) throw new ApiError(400, `第 ${i + 1} 条成本项名称不正确`);
    const c = cents(item.amount);
    if (c === null || c <= 0n) throw new ApiError(400, `第 ${i + 1} 条成本项金额必须为正数，且最多保留两位小数`);
    const remark = str(item.remark);
    if (remark.length > 500) throw new ApiError(400, `第 ${i + 1} 条成本项备注过长`);
    return { item_id: crypto.randomUUID(), category_name: name, amount: money(c), ...(remark ? { remark } : {}), sort: i + 1 };
  });
}

/** Why the pool may no longer move: a test-control reference, or a final settlement of one of its current run's orders. */
function settledReference(db: DB, pool: StoredRecord): string {
  if (str(pool.data.settlement_reference)) return str(pool.data.settlement_reference);
  const runs = (pool.data.runs as Doc[] | undefined) ?? [];
  const current = runs.find((r) => r.run_no === pool.data.current_run_no);
  const ids = new Set(((current?.allocations as Doc[] | undefined) ?? []).map((a) => a.order_id));
  // a final settlement made after the run read its allocation
  const since = str(current?.confirmed_at);
  const settled = since ? allRecords(db, SETTLEMENTS).find((s) => ids.has(s.data.order_id) && s.data.status === 'settled' && str(s.data.settled_at || s.updated_at) >= since) : undefined;
  return settled ? `订单 ${str(settled.data.order_no) || str(settled.data.order_id)} 的最终结算已引用该成本单` : '';
}

export function registerProductBaseCostPools(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const load = (id: string): StoredRecord => {
    const rec = isUuid(id) ? getRecord(db, POOLS, id) : undefined;
    if (!rec) throw notFound('线路基础成本单不存在');
    return refreshStale(rec);
  };
  /** An active pool whose order set has changed since its run is stale. */
  function refreshStale(rec: StoredRecord): StoredRecord {
    if (rec.data.status !== 'active') return rec;
    if (fingerprint(validOrders(db, str(rec.data.product_id))) === rec.data.order_fingerprint) return rec;
    const out = updateRecord(db, POOLS, rec.id, { ...rec.data, status: 'stale' }, rec.version);
    return typeof out === 'string' ? rec : out;
  }
  const write = (rec: StoredRecord, data: Doc): StoredRecord => {
    const out = updateRecord(db, POOLS, rec.id, data, rec.version);
    if (typeof out === 'string') throw new ApiError(409, STALE_WRITE);
    return out;
  };
  const page = (ctx: RouteContext) => ctx.query as Record<string, unknown>;
  function present(rec: StoredRecord, query: Record<string, unknown> = {}): Doc {
    const d = rec.data;
    const items = (d.items as Item[]) ?? [];
    const itemPage = pageOfRows(items, query, 10, 100);
    const runs = ((d.runs as Doc[]) ?? []).map(({ allocations: _a, ...run }) => run);
    const reference = settledReference(db, rec);
    return {
      pool_id: rec.id, pool_no: d.pool_no, product_id: d.product_id, status: d.status, version: rec.version, remark: d.remark ?? '',
      items: itemPage.data, items_total: items.length, item_count: items.length, total_amount: money(itemsTotal(items)),
      current_run_no: d.current_run_no ?? 0, current_order_count: d.current_order_count ?? 0, confirmed_at: d.confirmed_at ?? '',
      runs, is_settlement_referenced: !!reference, created_by_name: d.created_by_name, created_at: d.created_at ?? rec.created_at,
    };
  }
  const draftBody = (ctx: RouteContext): Doc => {
    if (!isDoc(ctx.body)) throw new ApiError(400, '缺少基础成本草稿');
    return validateBody('ProductBaseCostDraftRequest', ctx.body, DRAFT_RULES);
  };
  const versionOf = (body: unknown) => (isDoc(body) && Number.isInteger(body.version) ? (body.version as number) : -1);
  const confirmation = (ctx: RouteContext) => {
    const b = isDoc(ctx.body) ? ctx.body : {};
    return { version: versionOf(b), fingerprint: str(b.order_fingerprint), token: str(b.preview_token) };
  };

  function issuePreview(pool: StoredRecord, kind: 'confirm' | 'reallocate'): { token: string; fingerprint: string; allocations: Doc[]; orders: number } {
    const orders = validOrders(db, str(pool.data.product_id));
    const fp = fingerprint(orders);
    const allocations = allocate(orders, (pool.data.items as Item[]) ?? []);
    const token = crypto.randomBytes(18).toString('base64url');
    insertRecord(db, PREVIEWS, token, { pool_id: pool.id, version: pool.version, fingerprint: fp, kind, allocations, created_at: new Date().toISOString() });
    return { token, fingerprint: fp, allocations, orders: orders.length };
  }
  /** The stored preview when version, fingerprint and token all still hold; else 409. */
  function checkedPreview(pool: StoredRecord, c: { version: number; fingerprint: string; token: string }, kind: string): Doc {
    const preview = c.token ? getRecord(db, PREVIEWS, c.token) : undefined;
    const current = fingerprint(validOrders(db, str(pool.data.product_id)));
    if (!preview || preview.data.pool_id !== pool.id || preview.data.kind !== kind || c.version !== pool.version || preview.data.version !== pool.version || c.fingerprint !== preview.data.fingerprint || current !== c.fingerprint) {
      throw new ApiError(409, STALE_WRITE);
    }
    return preview.data;
  }
  function run(pool: StoredRecord, preview: Doc, user: ReturnType<typeof requireUser>): StoredRecord {
    const runs: Doc[] = ((pool.data.runs as Doc[]) ?? []).map((r) => ({ ...r, status: 'superseded' }));
    const allocations = preview.allocations as Doc[];
    const runNo = runs.length + 1;
    const total = itemsTotal((pool.data.items as Item[]) ?? []);
    const allocated = allocations.reduce((s, a) => s + ((a.item_allocations as Doc[]).reduce((t, i) => t + (cents(i.allocated_amount) ?? 0n), 0n)), 0n);
    const now = new Date().toISOString();
    runs.push({ run_no: runNo, status: 'active', order_count: allocations.length, total_amount: money(total), allocated_total: money(allocated), order_fingerprint: preview.fingerprint, confirmed_at: now, confirmed_by: user.row.user_id, allocations });
    return write(pool, { ...pool.data, status: 'active', runs, current_run_no: runNo, current_order_count: allocations.length, order_fingerprint: preview.fingerprint, confirmed_at: now });
  }
  const refuseReferenced = (pool: StoredRecord) => {
    const reference = settledReference(db, pool);
    if (reference) throw new ApiError(400, reference || REFERENCED);
  };

  addRoute(app, service, {
    method: 'GET', path: base, permission: VIEW,
    handler: (ctx) => {
      const product = str(page(ctx).product_id);
      if (!product) throw new ApiError(400, '缺少线路编号');
      const pools = allRecords(db, POOLS).filter((p) => p.data.product_id === product).map(refreshStale)
        .sort((a, b) => str(b.data.created_at).localeCompare(str(a.data.created_at)) || str(b.data.pool_no).localeCompare(str(a.data.pool_no)));
      const out = pageOfRows(pools, page(ctx), 10, 100);
      return { ...out, data: out.data.map((p) => present(p)) };
    },
  });

  addRoute(app, service, { method: 'GET', path: `${base}/:id`, permission: VIEW, handler: (ctx) => present(load(ctx.params.id), page(ctx)) });

  addRoute(app, service, {
    method: 'POST', path: base, permission: MANAGE, message: '基础成本草稿已保存',
    handler: (ctx) => {
      const body = draftBody(ctx);
      const product = str(body.product_id);
      if (!isUuid(product) || !getRecord(db, 'products', product)) throw new ApiError(400, '线路不存在或已删除');
      const items = draftItems(body);
      const user = requireUser(ctx);
      const id = crypto.randomUUID();
      const rec = insertRecord(db, POOLS, id, {
        pool_no: nextNumber(db, 'CB', { taken: heldBy(allRecords(db, POOLS), 'pool_no') }), product_id: product, status: 'draft',
        items, remark: str(body.remark), runs: [], created_by_name: user.row.real_name || user.row.username, created_at: new Date().toISOString(),
      });
      return present(rec);
    },
  });

  addRoute(app, service, {
    method: 'PUT', path: `${base}/:id/draft`, permission: MANAGE, message: '基础成本草稿已保存',
    handler: (ctx) => {
      const pool = load(ctx.params.id);
      const body = draftBody(ctx);
      if (versionOf(body) !== pool.version) throw new ApiError(409, STALE_WRITE);
      if (pool.data.status !== 'draft') throw new ApiError(400, '只有草稿可以修改成本项');
      return present(write(pool, { ...pool.data, items: draftItems(body), remark: str(body.remark) }));
    },
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/preview`, permission: MANAGE,
    handler: (ctx) => {
      const pool = load(ctx.params.id);
      if (pool.data.status !== 'draft') throw new ApiError(400, '只有草稿可以预览分摊');
      const p = issuePreview(pool, 'confirm');
      return {
        version: pool.version, order_fingerprint: p.fingerprint, preview_token: p.token, eligible_order_count: p.orders,
        total_amount: money(itemsTotal((pool.data.items as Item[]) ?? [])), allocation_page: pageOfRows(p.allocations, page(ctx), 10, 100),
      };
    },
  });

  addRoute(app, service, {
    method: 'GET', path: `${base}/:id/preview-allocations`, permission: MANAGE,
    handler: (ctx) => {
      const pool = load(ctx.params.id);
      const preview = getRecord(db, PREVIEWS, str(page(ctx).preview_token));
      if (!preview || preview.data.pool_id !== pool.id) throw new ApiError(409, STALE_WRITE);
      return pageOfRows(preview.data.allocations as Doc[], page(ctx), 10, 100);
    },
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/confirm`, permission: MANAGE, message: '线路基础成本已确认并完成分摊',
    handler: (ctx) => db.transaction(() => {
      const pool = load(ctx.params.id);
      if (pool.data.status !== 'draft') throw new ApiError(409, STALE_WRITE);
      const preview = checkedPreview(pool, confirmation(ctx), 'confirm');
      if ((preview.allocations as Doc[]).length === 0) throw new ApiError(400, '当前线路没有可参与分摊的有效订单，不能确认分摊');
      return present(run(pool, preview, requireUser(ctx)));
    })(),
  });

  addRoute(app, service, {
    method: 'GET', path: `${base}/:id/allocations`, permission: VIEW,
    handler: (ctx) => {
      const pool = load(ctx.params.id);
      const current = ((pool.data.runs as Doc[]) ?? []).find((r) => r.run_no === pool.data.current_run_no);
      return pageOfRows(pool.data.status === 'voided' ? [] : ((current?.allocations as Doc[]) ?? []), page(ctx), 10, 100);
    },
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/reallocation-preview`, permission: 'finance.product_base_cost.reallocate',
    handler: (ctx) => {
      const pool = load(ctx.params.id);
      if (pool.data.status !== 'active' && pool.data.status !== 'stale') throw new ApiError(400, '当前成本单不能重新分摊');
      const p = issuePreview(pool, 'reallocate');
      return { is_stale: p.fingerprint !== pool.data.order_fingerprint, order_fingerprint: p.fingerprint, preview_token: p.token, version: pool.version, current_order_count: pool.data.current_order_count ?? 0, eligible_order_count: p.orders };
    },
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/reallocate`, permission: 'finance.product_base_cost.reallocate', message: '已生成新的线路基础成本分摊版本',
    handler: (ctx) => db.transaction(() => {
      const pool = load(ctx.params.id);
      if (pool.data.status !== 'active' && pool.data.status !== 'stale') throw new ApiError(400, '当前成本单不能重新分摊');
      refuseReferenced(pool);
      const preview = checkedPreview(pool, confirmation(ctx), 'reallocate');
      if ((preview.allocations as Doc[]).length === 0) throw new ApiError(400, '当前线路没有可参与分摊的有效订单，不能确认分摊');
      return present(run(pool, preview, requireUser(ctx)));
    })(),
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/void`, permission: 'finance.product_base_cost.void', message: '线路基础成本单已作废',
    handler: (ctx) => db.transaction(() => {
      const input = validateBody('ProductBaseCostVoidRequest', isDoc(ctx.body) ? ctx.body : {}, { reason: { type: 'string', max: 500 } });
      const reason = str(input.reason);
      if (!reason) throw new ApiError(400, '必须填写作废原因');
      const pool = load(ctx.params.id);
      if (pool.data.status === 'voided' || pool.data.status === 'draft') throw new ApiError(400, '当前成本单不能作废');
      refuseReferenced(pool);
      return present(write(pool, { ...pool.data, status: 'voided', void_reason: reason, voided_at: new Date().toISOString() }));
    })(),
  });

  addRoute(app, service, {
    method: 'GET', path: `${base}/:id/settlement-impact`, permission: VIEW,
    handler: (ctx) => {
      const reason = settledReference(db, load(ctx.params.id));
      return { has_settled_impact: !!reason, reason };
    },
  });
}

/** Test control: marks the product's newest non-draft pool as referenced by a final settlement (`reason`), or clears it. */
export function referencePool(db: DB, body: Doc): Doc {
  const pool = allRecords(db, POOLS).filter((p) => p.data.product_id === str(body.product_id) && p.data.status !== 'draft').at(-1);
  if (!pool) throw new ApiError(404, 'no confirmed pool');
  updateRecord(db, POOLS, pool.id, { ...pool.data, settlement_reference: str(body.reason) });
  return { pool_id: pool.id };
}
