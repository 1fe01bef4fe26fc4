// Batch maintenance of goods: a preview checks each item against the goods as stored and
// answers the revision it saw; an apply writes all items or none, and only while every
// revision still holds. Stock rows are never touched: quantities change through documents.
import type { FastifyInstance } from 'fastify';
import crypto from 'node:crypto';
import { ApiError, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { cents, yuanText } from './money.ts';

export const MAX_BATCH_ITEMS = 100;
export const TEXT_REVISION_MOVED = '商品资料已被其他操作修改，请重新预检后再提交';
const PERMISSION = 'goods.batch.update';
const STATUSES = ['draft', 'active', 'inactive'];
const GOODS_FIELDS = ['name', 'category_id', 'cover_url', 'description', 'status'] as const;
const SKU_FIELDS = ['barcode', 'sale_price', 'points_price', 'min_cash_amount'] as const;

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const list = (v: unknown) => (Array.isArray(v) ? v : []) as Doc[];
const isObject = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v);
const present = (rec: StoredRecord): Doc => ({ ...rec.data, id: rec.id, goods_id: rec.id, updated_at: rec.updated_at });

interface Checked {
  goods?: StoredRecord;
  after?: Doc;
  error: string;
}

/** Finds the goods of an item, by id or by the code of one of its SKUs. */
function goodsOf(db: DB, item: Doc): { goods?: StoredRecord; skuIndex: number; error: string } {
  const id = text(item.goods_id);
  const code = text(item.sku_code);
  if (!id && !code) return { skuIndex: 0, error: '缺少商品或系统SKU' };
  if (id) {
    const goods = getRecord(db, 'goods', id);
    if (!goods) return { skuIndex: 0, error: '商品不存在' };
    const at = code ? list(goods.data.skus).findIndex((s) => text(s.sku_code) === code) : 0;
    if (at < 0) return { goods, skuIndex: 0, error: `系统SKU ${code} 不属于该商品` };
    return { goods, skuIndex: at, error: '' };
  }
  for (const goods of allRecords(db, 'goods')) {
    const at = list(goods.data.skus).findIndex((s) => text(s.sku_code) === code);
    if (at >= 0) return { goods, skuIndex: at, error: '' };
  }
  return { skuIndex: 0, error: `系统SKU ${code} 不存在` };
}

/** The goods after the item's fields; an absent field keeps its value. */
function applyItem(db: DB, goods: StoredRecord, skuIndex: number, item: Doc): { after?: Doc; error: string } {
  const next: Doc = { ...goods.data };
  for (const field of GOODS_FIELDS) {
    if (!(field in item) || item[field] === undefined || item[field] === null) continue;
    const value = text(item[field]);
    if (field === 'name' && !value) return { error: '商品名称不能为空' };
    if (field === 'category_id' && value && !getRecord(db, 'goods-categories', value)) return { error: '分类不存在' };
    if (field === 'status' && !STATUSES.includes(value)) return { error: '状态只能是草稿、上架、下架' };
    next[field] = value;
  }
  const skus = list(goods.data.skus).map((s) => ({ ...s }));
  const sku = skus[skuIndex];
  const touchesSku = SKU_FIELDS.some((f) => item[f] !== undefined && item[f] !== null);
  if (touchesSku && !sku) return { error: '商品没有可维护的SKU' };
  if (sku) {
    for (const field of SKU_FIELDS) {
      const raw = item[field];
      if (raw === undefined || raw === null) continue;
      if (field === 'points_price') {
        if (typeof raw !== 'number' || !Number.isSafeInteger(raw) || raw < 0) return { error: '积分价必须为非负整数' };
        sku[field] = raw;
      } else if (field === 'barcode') {
        sku[field] = text(raw);
      } else {
        const c = cents(raw);
        if (c === null) return { error: field === 'sale_price' ? '售价需为最多两位小数的金额' : '最低现金需为最多两位小数的金额' };
        sku[field] = yuanText(c);
      }
    }
  }
  next.skus = skus;
  return { after: { ...next, id: goods.id, goods_id: goods.id }, error: '' };
}

function checkItems(db: DB, items: Doc[]): Checked[] {
  const seen = new Set<string>();
  return items.map((item) => {
    const found = goodsOf(db, item);
    if (!found.goods) return { error: found.error };
    if (found.error) return { goods: found.goods, error: found.error };
    if (seen.has(found.goods.id)) return { goods: found.goods, error: '同一商品在本批中重复出现' };
    seen.add(found.goods.id);
    const { after, error } = applyItem(db, found.goods, found.skuIndex, item);
    return { goods: found.goods, after, error };
  });
}

function itemsOf(body: unknown, struct: string): Doc[] {
  const items = isObject(body) ? body.items : undefined;
  if (!Array.isArray(items) || items.length < 1 || items.length > MAX_BATCH_ITEMS) {
    throw validationError(struct, [{ field: 'items', tag: items === undefined ? 'required' : 'max' }]);
  }
  if (!items.every(isObject)) throw validationError(struct, [{ field: 'items', tag: 'dive' }]);
  return items as Doc[];
}

export function registerGoodsBatch(app: FastifyInstance, service: Service): void {
  const { db } = service;
  addRoute(app, service, {
    method: 'POST',
    path: 'goods/batch/preview',
    permission: PERMISSION,
    // a preview changes nothing: a repeated one is checked again
    idempotent: false,
    handler: (ctx) => {
      const checked = checkItems(db, itemsOf(ctx.body, 'GoodsBatchPreviewRequest'));
      return {
        can_submit: checked.every((c) => !c.error),
        items: checked.map((c) => ({
          goods_id: c.goods?.id ?? '',
          revision: c.goods?.version ?? 0,
          before: c.goods ? present(c.goods) : null,
          after: c.after ?? null,
          error: c.error,
        })),
      };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'goods/batch/apply',
    permission: PERMISSION,
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = isObject(ctx.body) ? ctx.body : {};
      const key = text(body.idempotency_key);
      if (!key) throw validationError('GoodsBatchApplyRequest', [{ field: 'idempotency_key', tag: 'required' }]);
      const items = itemsOf(body, 'GoodsBatchApplyRequest');
      if (!items.every((i) => text(i.goods_id) && Number.isSafeInteger(i.revision))) {
        throw validationError('GoodsBatchApplyRequest', [{ field: 'items.revision', tag: 'required' }]);
      }
      return db.transaction(() => {
        const checked = checkItems(db, items);
        if (checked.some((c, i) => c.goods?.id !== text(items[i]!.goods_id) || c.goods?.version !== items[i]!.revision)) {
          throw new ApiError(409, TEXT_REVISION_MOVED);
        }
        const refused = checked.findIndex((c) => c.error);
        if (refused >= 0) throw new ApiError(422, `第 ${refused + 1} 件商品：${checked[refused]!.error}`);
        const batchId = `GB${Date.now()}${crypto.randomBytes(2).toString('hex').toUpperCase()}`;
        const written = checked.map((c) => {
          const { id: _id, goods_id: _goodsId, ...data } = c.after!;
          const out = updateRecord(db, 'goods', c.goods!.id, data, c.goods!.version);
          if (typeof out === 'string') throw new ApiError(409, TEXT_REVISION_MOVED);
          return { goods_id: out.id, before: present(c.goods!), after: present(out), revision: out.version };
        });
        const createdAt = new Date().toISOString();
        insertRecord(db, 'goods-batches', batchId, {
          batch_id: batchId, operator_id: user.row.user_id, created_at: createdAt,
          items: written.map((w, i) => ({ goods_id: w.goods_id, from_revision: items[i]!.revision, to_revision: w.revision })),
        });
        return { batch_id: batchId, created_at: createdAt, updated_count: written.length, items: written };
      })();
    },
  });
}
