// The goods look-ups the other subsystems read: categories, goods, sellable SKUs with the
// availability of one store, stock rows, goods suppliers with their bank accounts (answered
// masked, never the full number) and purchases. Writes of the goods pages come with them.
import type { FastifyInstance } from 'fastify';
import { pageOfRows, queryText, zhCompare } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { untilChanged, type DB } from '../../db.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { requireStoreWrite, type PermissionRule } from '../../users.ts';
import crypto from 'node:crypto';
import { registerGoodsSuppliers } from './suppliers.ts';
import { cents, yuanText } from './money.ts';
import { lineNames, receiveIntoStock, registerGoodsDocuments } from './documents.ts';
import { goodsOrderControl, registerGoodsOrders } from './orders.ts';

const GOODS_READ = { any: ['goods.view', 'goods.purchase.view', 'goods.inventory.view', 'goods_order.view', 'goods_order.create'] };
const PURCHASE_READ = { any: ['goods.purchase.view', 'finance.payable.view'] };
export { BANK_ACCOUNTS_OFF } from './suppliers.ts';

const text = (v: unknown) => (typeof v === 'string' ? v : v == null ? '' : String(v));
const flag = (v: unknown) => ['true', '1'].includes(text(queryText(v)).toLowerCase());
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export { cents, yuanText } from './money.ts';

function keywordMatch(query: Record<string, unknown>, ...fields: unknown[]): boolean {
  const keyword = queryText(query.keyword)?.toLowerCase();
  return !keyword || fields.some((f) => text(f).toLowerCase().includes(keyword));
}

function stockOf(db: DB, storeId: string, skuId: string): Doc {
  const row = getRecord(db, 'goods-inventory', `${storeId}:${skuId}`)?.data;
  const onHand = num(row?.on_hand);
  const reserved = num(row?.reserved);
  const frozen = num(row?.frozen);
  return { on_hand: onHand, reserved, frozen, available: Math.max(0, onHand - reserved - frozen) };
}

function skuRows(db: DB, query: Record<string, unknown>): Doc[] {
  const storeId = queryText(query.store_id);
  const scan = queryText(query.scan_code);
  const status = queryText(query.status);
  const goodsStatus = queryText(query.goods_status);
  const availableOnly = flag(query.available_only);
  const rows: Doc[] = [];
  for (const g of allRecords(db, 'goods')) {
    for (const sku of (Array.isArray(g.data.skus) ? g.data.skus : []) as Doc[]) {
      const track = sku.track_stock !== false;
      const row: Doc = {
        sku_id: sku.sku_id,
        goods_id: g.id,
        sku_code: sku.sku_code,
        barcode: sku.barcode,
        goods_name: g.data.name,
        cover_url: g.data.cover_url,
        sale_price: sku.sale_price,
        points_price: sku.points_price,
        min_cash_amount: sku.min_cash_amount,
        track_stock: track,
        safety_stock: sku.safety_stock,
        status: sku.status,
        goods_status: g.data.status,
        ...(storeId && track ? { available: stockOf(db, storeId, text(sku.sku_id)).available } : {}),
      };
      if (scan && scan !== text(sku.barcode) && scan !== text(sku.sku_code)) continue;
      if (!scan && !keywordMatch(query, g.data.name, sku.sku_code, sku.barcode)) continue;
      if (status && row.status !== status) continue;
      if (goodsStatus && row.goods_status !== goodsStatus) continue;
      if (availableOnly && (row.status !== 'active' || row.goods_status !== 'active' || (track && num(row.available) <= 0))) continue;
      rows.push(row);
    }
  }
  return rows;
}

const byName = (a: Doc, b: Doc) => zhCompare(text(a.name ?? a.goods_name), text(b.name ?? b.goods_name));

function purchaseAnswer(db: DB, rec: StoredRecord): Doc {
  const items = (Array.isArray(rec.data.items) ? rec.data.items : []) as Doc[];
  const total = items.reduce((sum, item) => sum + (cents(item.unit_price) ?? 0) * num(item.qty), 0);
  const supplier = getRecord(db, 'goods-suppliers', text(rec.data.supplier_id))?.data;
  return {
    ...rec.data,
    items: items.map((i) => ({ ...i, ...lineNames(db, text(i.sku_id)) })),
    id: rec.id,
    goods_supplier_id: rec.data.supplier_id,
    supplier_name: text(supplier?.name),
    total_amount: yuanText(total),
    payable_amount: yuanText(total),
  };
}

export const goodsControl = {
  /** `{ enabled: false }` makes the bank-account listing answer that the feature is off. */
  'bank-accounts': (db: DB, body: Doc) => {
    deleteRecord(db, 'goods-settings', 'bank-accounts');
    insertRecord(db, 'goods-settings', 'bank-accounts', { enabled: body.enabled !== false });
    return { ok: true };
  },
  ...goodsOrderControl,
};

const IDLE_DAYS = 30;
const GOODS_STATUSES = ['draft', 'active', 'inactive'];

/** Whether a sale took stock of the SKU out of the store within the last days. */
function soldSince(db: DB, storeId: string, skuId: string, days: number): boolean {
  const since = Date.now() - days * 24 * 3600 * 1000;
  return allRecords(db, 'goods-movements').some(
    (m) => m.data.store_id === storeId && m.data.sku_id === skuId && m.data.movement_type === 'sale_out' && Date.parse(text(m.data.created_at)) >= since,
  );
}

/** Sold in the last 30 days, the turnover over the average stock (the start read back from movements) and the last sale. */
function salesFigures(db: DB, storeId: string, skuId: string, onHand: number): Doc {
  const since = Date.now() - IDLE_DAYS * 24 * 3600 * 1000;
  const moves = allRecords(db, 'goods-movements').map((m) => m.data).filter((m) => m.store_id === storeId && m.sku_id === skuId);
  const recent = moves.filter((m) => Date.parse(text(m.created_at)) >= since);
  const sales = moves.filter((m) => m.movement_type === 'sale_out');
  const sold = recent.filter((m) => m.movement_type === 'sale_out').reduce((a, m) => a - num(m.qty), 0);
  const onHandMoves = recent.filter((m) => !['freeze', 'unfreeze', 'reserve', 'release'].includes(text(m.movement_type)));
  const start = onHand - onHandMoves.reduce((a, m) => a + num(m.qty), 0);
  const average = (start + onHand) / 2;
  const last = sales.map((m) => text(m.created_at)).sort().at(-1) ?? '';
  return { sold_qty_30: sold, turnover_30: average > 0 ? Math.round((sold / average) * 100) / 100 : null, last_sale_at: last };
}

export function registerGoods(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const page = (rows: Doc[], query: Record<string, unknown>) => pageOfRows(rows, query);
  /** A paged list and a read by id of one stored collection. */
  const readRoutes = (
    path: string,
    collection: string,
    permission: PermissionRule,
    missing: string,
    present: (rec: StoredRecord) => Doc,
    select: (rows: Doc[], query: Record<string, unknown>) => Doc[],
  ) => {
    addRoute(app, service, {
      method: 'GET',
      path,
      permission,
      // presented once until the database next changes: a page of 10,000 goods read them all
      handler: (ctx) => page(select(untilChanged(db, `read:${path}`, () => Object.freeze(allRecords(db, collection).map((r) => Object.freeze(present(r))))) as Doc[], ctx.query), ctx.query),
    });
    addRoute(app, service, {
      method: 'GET',
      path: `${path}/:id`,
      permission,
      handler: (ctx) => {
        const rec = getRecord(db, collection, ctx.params.id!);
        if (!rec) throw notFound(missing);
        return present(rec);
      },
    });
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'goods/categories',
    permission: GOODS_READ,
    handler: (ctx) =>
      page(
        allRecords(db, 'goods-categories')
          .map((r): Doc => ({ ...r.data, id: r.id }))
          .sort((a, b) => num(a.sort) - num(b.sort)),
        ctx.query,
      ),
  });
  addRoute(app, service, {
    method: 'POST',
    path: 'goods/categories',
    permission: 'goods.create',
    handler: (ctx) => {
      const body = validateBody('GoodsCategoryRequest', ctx.body ?? {}, { name: { type: 'string', required: true, max: 50 }, sort: { type: 'integer', min: 0, max: 100000 } });
      const name = text(body.name);
      if (allRecords(db, 'goods-categories').some((c) => c.data.name === name)) throw new ApiError(409, '分类名称已存在');
      const id = crypto.randomUUID();
      return insertRecord(db, 'goods-categories', id, { category_id: id, name, sort: Number.isInteger(body.sort) ? body.sort : 0 }).data;
    },
  });
  addRoute(app, service, {
    method: 'DELETE',
    path: 'goods/categories/:id',
    permission: 'goods.delete',
    handler: (ctx) => {
      const id = ctx.params.id!;
      if (!getRecord(db, 'goods-categories', id)) throw notFound('分类不存在');
      // its goods stay, uncategorised
      for (const g of allRecords(db, 'goods').filter((r) => r.data.category_id === id)) {
        updateRecord(db, 'goods', g.id, { ...g.data, category_id: '' });
      }
      deleteRecord(db, 'goods-categories', id);
      return NO_CONTENT;
    },
  });

  readRoutes('goods', 'goods', GOODS_READ, '商品不存在', (r) => ({ ...r.data, id: r.id, updated_at: r.updated_at }), (rows, query) => {
    const status = queryText(query.status);
    const category = queryText(query.category_id);
    return rows
      .filter((g) => keywordMatch(query, g.name, ...((g.skus as Doc[]) ?? []).flatMap((s) => [s.sku_code, s.barcode])))
      .filter((g) => (!status || g.status === status) && (!category || g.category_id === category))
      .sort(byName);
  });
  addRoute(app, service, {
    method: 'POST',
    path: 'goods/:id/status',
    permission: 'goods.update',
    handler: (ctx) => {
      const rec = getRecord(db, 'goods', ctx.params.id!);
      if (!rec) throw notFound('商品不存在');
      const status = text(validateBody('GoodsStatusRequest', ctx.body ?? {}, { status: { type: 'string', required: true, max: 20 } }).status);
      if (!GOODS_STATUSES.includes(status)) throw validationError('GoodsStatusRequest', [{ field: 'status', tag: 'oneof' }]);
      const out = updateRecord(db, 'goods', rec.id, { ...rec.data, status });
      if (typeof out === 'string') throw notFound('商品不存在');
      return { ...out.data, id: out.id, updated_at: out.updated_at };
    },
  });
  addRoute(app, service, {
    method: 'GET',
    path: 'goods-skus',
    permission: GOODS_READ,
    handler: (ctx) => page(skuRows(db, ctx.query).sort(byName), ctx.query),
  });
  addRoute(app, service, {
    method: 'GET',
    path: 'goods-inventory',
    permission: 'goods.inventory.view',
    handler: (ctx) => {
      const store = queryText(ctx.query.store_id);
      const sku = queryText(ctx.query.sku_id);
      const rows = allRecords(db, 'goods-inventory')
        .filter((r) => (!store || r.data.store_id === store) && (!sku || r.data.sku_id === sku))
        .flatMap((r) => {
          const goods = allRecords(db, 'goods').find((g) => ((g.data.skus as Doc[]) ?? []).some((s) => s.sku_id === r.data.sku_id));
          const sku = ((goods?.data.skus as Doc[]) ?? []).find((s) => s.sku_id === r.data.sku_id);
          if (!goods || !sku) return [];
          const stock = stockOf(db, text(r.data.store_id), text(r.data.sku_id));
          return [{
            store_id: r.data.store_id, sku_id: r.data.sku_id, goods_name: goods.data.name, sku_code: sku.sku_code,
            ...stock, safety_stock: num(sku.safety_stock), low_stock: num(stock.available) < num(sku.safety_stock), updated_at: r.updated_at,
            idle: num(stock.on_hand) > 0 && !soldSince(db, text(r.data.store_id), text(r.data.sku_id), IDLE_DAYS),
            ...salesFigures(db, text(r.data.store_id), text(r.data.sku_id), num(stock.on_hand)),
          }];
        })
        .filter((r) => keywordMatch(ctx.query, r.goods_name, r.sku_code))
        .filter((r) => !flag(ctx.query.low_stock) || r.low_stock)
        .filter((r) => !flag(ctx.query.idle_only) || r.idle)
        .map(({ idle: _idle, ...row }) => row)
        .sort(byName);
      return page(rows, ctx.query);
    },
  });

  registerGoodsSuppliers(app, service);

  readRoutes('goods-stocktakes', 'goods-stocktakes', { any: ['goods.inventory.adjust', 'goods.inventory.view'] }, '盘点单不存在', (r) => ({ ...r.data, id: r.id, stocktake_id: r.id, created_at: r.created_at, items: ((r.data.items ?? []) as Doc[]).map((i) => ({ ...i, ...lineNames(db, text(i.sku_id)) })) }), (rows, query) => {
    const status = queryText(query.status);
    const store = queryText(query.store_id);
    return rows
      .filter((r) => (!status || r.status === status) && (!store || r.store_id === store) && keywordMatch(query, r.stocktake_id, r.remark))
      .sort((a, b) => text(b.created_at).localeCompare(text(a.created_at)));
  });
  // purchase drafts: confirm, receive (stock and a payable), cancel
  const transition = (verb: string, from: string[], to: string, permission: string) =>
    addRoute(app, service, {
      method: 'POST',
      path: `goods-purchases/:id/${verb}`,
      permission,
      handler: (ctx) => {
        const rec = getRecord(db, 'goods-purchases', ctx.params.id!);
        if (!rec) throw notFound('采购单不存在');
        requireStoreWrite(db, requireUser(ctx), text(rec.data.store_id));
        if (!from.includes(text(rec.data.status))) throw new ApiError(409, '采购单当前状态不能执行该操作');
        const now = new Date().toISOString();
        if (to === 'received') receiveIntoStock(db, rec, text(purchaseAnswer(db, rec).supplier_name));
        const out = updateRecord(db, 'goods-purchases', rec.id, { ...rec.data, status: to, [`${to}_at`]: now });
        if (typeof out === 'string') throw notFound('采购单不存在');
        return purchaseAnswer(db, out);
      },
    });
  transition('confirm', ['draft'], 'confirmed', 'goods.purchase.confirm');
  transition('receive', ['confirmed'], 'received', 'goods.purchase.confirm');
  transition('cancel', ['draft', 'confirmed'], 'cancelled', 'goods.purchase.create');

  readRoutes('goods-purchases', 'goods-purchases', PURCHASE_READ, '采购单不存在', (r) => purchaseAnswer(db, r), (rows, query) => {
    const supplier = queryText(query.supplier_id);
    return rows.filter((r) => !supplier || r.supplier_id === supplier);
  });
  registerGoodsDocuments(app, service, (rec) => purchaseAnswer(db, rec));
  registerGoodsOrders(app, service);
}
