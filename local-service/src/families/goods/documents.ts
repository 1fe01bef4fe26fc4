// The goods documents that move stock: the one-step stock-in, purchase edits and returns,
// freezes, transfers and stocktakes; the goods write and its traces; price rules; document
// attachments. Stock changes only through changeStock, once per confirmed document.
import type { FastifyInstance } from 'fastify';
import crypto from 'node:crypto';
import { pageOfRows, queryText } from '../../collections.ts';
import { ApiError, notFound, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { requireRecordStore, requireStoreWrite, type AuthUser, type PermissionRule } from '../../users.ts';
import { PAYABLE_BILLS } from '../finance/rules.ts';
import { averageCost, changeStock, type StockChange } from './stock.ts';
import { cents, yuanText } from './money.ts';
import { validateBody, validateItems, type Rules } from '../../http/validate.ts';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const isInt = (v: unknown, min: number) => typeof v === 'number' && Number.isSafeInteger(v) && v >= min;
const list = (v: unknown) => (Array.isArray(v) ? v : []) as Doc[];

// What each write may hold: texts are texts of a bounded length (the forms' limits), amounts
// decimal yuan texts, quantities whole numbers; the rules of each document follow the checks.
const REMARK = { type: 'string', max: 500 } as const;
const KEY = { type: 'string', max: 200 } as const;
const ID = { type: 'string', max: 64 } as const;
const MONEY_TEXT = { type: 'string', max: 20 } as const;
const QTY = { type: 'integer' } as const;
const bodyRules = {
  goods: {
    name: { type: 'string', max: 100 }, type: { type: 'string', max: 20 }, category_id: ID, sale_mode: { type: 'string', max: 20 },
    description: { type: 'string', max: 2000 }, cover_url: { type: 'string', max: 2000 }, supplier_ids: { type: 'array', max: 50 },
    default_supplier_id: ID, sku: { type: 'object' },
  },
  sku: { barcode: { type: 'string', max: 64 }, sale_price: MONEY_TEXT, points_price: QTY, min_cash_amount: MONEY_TEXT, safety_stock: QTY, track_stock: { type: 'boolean' } },
  priceRule: { scope_kind: { type: 'string', max: 20 }, target_id: ID, sku_id: ID, cash_price: MONEY_TEXT, enabled: { type: 'boolean' }, revision: QTY },
  stockIn: { store_id: ID, goods_supplier_id: ID, idempotency_key: KEY, items: { type: 'array', max: 100 }, remark: REMARK },
  stockInLine: { sku_id: ID, qty: QTY, unit_price: MONEY_TEXT, new_goods: { type: 'object' } },
  newGoods: { name: { type: 'string', max: 100 }, category_id: ID },
  purchase: { store_id: ID, goods_supplier_id: ID, items: { type: 'array', max: 200 }, remark: REMARK },
  line: { sku_id: ID, qty: QTY, unit_price: MONEY_TEXT, counted_qty: QTY },
  purchaseReturn: { items: { type: 'array', max: 200 }, remark: REMARK, idempotency_key: KEY },
  reason: { reason: REMARK },
  freeze: { store_id: ID, sku_id: ID, qty: QTY, idempotency_key: KEY, remark: REMARK },
  transfer: { source_store_id: ID, destination_store_id: ID, idempotency_key: KEY, items: { type: 'array', max: 200 }, remark: REMARK },
  stocktake: { store_id: ID, items: { type: 'array', max: 500 }, remark: REMARK },
  attachments: { attachments: { type: 'array', max: 20 } },
  attachment: { file_id: ID },
} satisfies Record<string, Rules>;
const bodyOf = (ctx: RouteContext, struct: string, rules: Rules): Doc => validateBody(struct, ctx.body ?? {}, rules);
const linesOf = (struct: string, items: unknown, rules: Rules = bodyRules.line): Doc[] => validateItems(struct, 'items', items, rules);
const conflict = (message: string) => new ApiError(409, message);
const bad = (struct: string, field: string, tag = 'required') => validationError(struct, [{ field, tag }]);

const ADJUST = 'goods.inventory.adjust';
const INVENTORY_READ = { any: ['goods.inventory.view', ADJUST] };
const PURCHASE_READ = { any: ['goods.purchase.view', 'finance.payable.view'] };
const GOODS_READ = { any: ['goods.view', 'goods.purchase.view', 'goods.inventory.view', 'goods_order.view', 'goods_order.create'] };
const MANAGING_ROLES = ['admin', 'tenant_admin', 'manager'];

/** Root, or a role coded admin, tenant_admin or manager. */
function requireManaging(ctx: RouteContext): void {
  const user: AuthUser = requireUser(ctx);
  const code = typeof user.role?.code === 'string' ? user.role.code.trim().toLowerCase() : '';
  if (user.row.is_root === 1 || MANAGING_ROLES.includes(code)) return;
  throw new ApiError(403, '权限不足，无法执行此操作', null, { required_role: MANAGING_ROLES });
}

function stockOf(db: DB, storeId: string, skuId: string) {
  const row = getRecord(db, 'goods-inventory', `${storeId}:${skuId}`)?.data;
  const onHand = num(row?.on_hand);
  const reserved = num(row?.reserved);
  const frozen = num(row?.frozen);
  return { on_hand: onHand, reserved, frozen, available: Math.max(0, onHand - reserved - frozen) };
}

/** The goods and SKU of a SKU id. */
function skuLookup(db: DB, skuId: string): { goods: StoredRecord; sku: Doc } | null {
  for (const goods of allRecords(db, 'goods')) {
    const sku = list(goods.data.skus).find((s) => s.sku_id === skuId);
    if (sku) return { goods, sku };
  }
  return null;
}
export const lineNames = (db: DB, skuId: string) => {
  const found = skuLookup(db, skuId);
  return { goods_name: text(found?.goods.data.name), sku_code: text(found?.sku.sku_code) };
};

function requireStore(db: DB, id: string, field: string): void {
  const store = getRecord(db, 'stores', id)?.data;
  if (!id || !store || (store.status !== undefined && store.status !== 'active')) throw bad('GoodsStoreRequest', field, 'exists');
}

/** Distinct SKUs of the shop, each once, quantity rules per caller. */
function checkLines(db: DB, struct: string, items: Doc[], qtyField: string, min: number): void {
  if (items.length === 0) throw bad(struct, 'items');
  const seen = new Set<string>();
  items.forEach((item, i) => {
    const sku = text(item.sku_id);
    if (!sku || !skuLookup(db, sku)) throw bad(struct, `items[${i}].sku_id`, 'exists');
    if (seen.has(sku)) throw conflict('同一张单据不能重复选择同一 SKU');
    seen.add(sku);
    if (!isInt(item[qtyField], min)) throw bad(struct, `items[${i}].${qtyField}`, min > 0 ? 'gt' : 'gte');
  });
}

const now = () => new Date().toISOString();
const present = (rec: StoredRecord, idKey: string): Doc => ({ ...rec.data, id: rec.id, [idKey]: rec.id, created_at: rec.data.created_at ?? rec.created_at });

function movementsOf(db: DB, match: (m: Doc) => boolean): Doc[] {
  return allRecords(db, 'goods-movements')
    .map((r) => r.data)
    .filter(match)
    .sort((a, b) => text(b.created_at).localeCompare(text(a.created_at)));
}

function payableFor(db: DB, purchase: StoredRecord, supplierName: string, amountCents: number): void {
  const at = now();
  const amount = amountCents / 100;
  const billId = crypto.randomUUID();
  insertRecord(db, PAYABLE_BILLS, billId, {
    bill_id: billId, source_type: 'goods_purchase', source_id: purchase.id, counterparty_type: 'goods_supplier',
    counterparty_name: supplierName, departure_id: '', order_id: '', cost_category: 'goods',
    planned_amount: amount, confirmed_amount: amount, outstanding_amount: amount, status: 'pending', due_date: at.slice(0, 10),
    payment_reference: '', payment_method: '', store_id: text(purchase.data.store_id),
    store_name_snapshot: text(getRecord(db, 'stores', text(purchase.data.store_id))?.data.store_name), created_by: '', departure_product_name: '',
    departure_date: '', customer_name: '', remark: '', created_at: at,
  });
}

/** Books a purchase's lines into its store: movements and the payable, once. */
export function receiveIntoStock(db: DB, purchase: StoredRecord, supplierName: string): void {
  const items = list(purchase.data.items);
  changeStock(db, items.map((item) => ({
    storeId: text(purchase.data.store_id), skuId: text(item.sku_id), onHand: num(item.qty), unitCost: cents(item.unit_price) ?? undefined, movementType: 'purchase_in', bizType: 'goods_purchase', bizId: purchase.id,
  })));
  payableFor(db, purchase, supplierName, items.reduce((sum, item) => sum + (cents(item.unit_price) ?? 0) * num(item.qty), 0));
}

/** A paid payable of the purchase has to be reversed in finance before goods go back. */
function reversalRequired(db: DB, purchaseId: string): boolean {
  return allRecords(db, PAYABLE_BILLS).some((b) => b.data.source_type === 'goods_purchase' && b.data.source_id === purchaseId && b.data.status === 'paid');
}

/** Returned so far per SKU by the confirmed returns of a purchase. */
function returnedQty(db: DB, purchaseId: string): Map<string, number> {
  const out = new Map<string, number>();
  for (const r of allRecords(db, 'goods-purchase-returns')) {
    if (r.data.purchase_id !== purchaseId || r.data.status !== 'confirmed') continue;
    for (const item of list(r.data.items)) out.set(text(item.sku_id), (out.get(text(item.sku_id)) ?? 0) + num(item.qty));
  }
  return out;
}

function skuCode(db: DB): string {
  const taken = new Set(allRecords(db, 'goods').flatMap((g) => list(g.data.skus).map((s) => text(s.sku_code))));
  for (;;) {
    const code = `SKU-${crypto.randomBytes(4).toString('hex').toUpperCase()}`;
    if (!taken.has(code)) return code;
  }
}

function moneyField(struct: string, field: string, value: unknown, min = 0): string {
  const c = cents(value);
  if (c === null || c < min) throw bad(struct, field, 'money');
  return yuanText(c);
}

export function registerGoodsDocuments(app: FastifyInstance, service: Service, purchaseAnswer: (rec: StoredRecord) => Doc): void {
  const { db } = service;
  const route = (method: 'GET' | 'POST' | 'PUT' | 'DELETE', path: string, permission: PermissionRule, handler: (ctx: RouteContext) => unknown) =>
    addRoute(app, service, { method, path, permission, handler: (ctx) => handler(ctx) as Doc });
  const page = (rows: Doc[], ctx: RouteContext) => pageOfRows(rows, ctx.query);
  const record = (collection: string, id: string, missing: string) => {
    const rec = getRecord(db, collection, id);
    if (!rec) throw notFound(missing);
    return rec;
  };
  const save = (collection: string, rec: StoredRecord, patch: Doc) => {
    const out = updateRecord(db, collection, rec.id, { ...rec.data, ...patch });
    if (typeof out === 'string') throw conflict('单据已被修改，请刷新后重试');
    return out;
  };
  /** A store the document names: it exists, is active and is one the user acts for. */
  const writableStore = (ctx: RouteContext, id: string, field: string) => {
    requireStore(db, id, field);
    requireStoreWrite(db, requireUser(ctx), id);
  };
  /** A stored document is written only by users acting for its store. */
  const ownDocument = (ctx: RouteContext, rec: StoredRecord) => {
    for (const field of ['store_id', 'source_store_id', 'destination_store_id']) {
      const id = text(rec.data[field]);
      if (id) requireStoreWrite(db, requireUser(ctx), id);
    }
    return rec;
  };
  const draftOnly = (rec: StoredRecord, message = '仅草稿可执行该操作') => {
    if (rec.data.status !== 'draft') throw conflict(message);
  };

  // ---- the goods write and what a goods detail traces ----
  route('PUT', 'goods/:id', 'goods.update', (ctx) => {
    const rec = record('goods', ctx.params.id!, '商品不存在');
    const body = bodyOf(ctx, 'GoodsUpdateRequest', bodyRules.goods);
    const name = text(body.name);
    if (!name) throw bad('GoodsUpdateRequest', 'name');
    const sku = body.sku ? validateBody('GoodsSkuRequest', body.sku, bodyRules.sku) : {};
    const [first, ...others] = list(rec.data.skus);
    const supplierIds = list(body.supplier_ids).map(text).filter(Boolean);
    const category = text(body.category_id);
    if (category && !getRecord(db, 'goods-categories', category)) throw bad('GoodsUpdateRequest', 'category_id', 'exists');
    const nextSku = {
      ...first,
      barcode: text(sku.barcode),
      sale_price: moneyField('GoodsUpdateRequest', 'sku.sale_price', sku.sale_price ?? '0'),
      points_price: isInt(sku.points_price, 0) ? sku.points_price : 0,
      min_cash_amount: moneyField('GoodsUpdateRequest', 'sku.min_cash_amount', text(sku.min_cash_amount) || '0'),
      safety_stock: isInt(sku.safety_stock, 0) ? sku.safety_stock : 0,
      track_stock: sku.track_stock !== false,
    };
    // the status is never part of the write: it changes through goods/:id/status only
    const out = save('goods', rec, {
      name,
      type: ['physical', 'service', 'virtual'].includes(text(body.type)) ? text(body.type) : 'physical',
      category_id: category,
      sale_mode: ['cash', 'points', 'hybrid'].includes(text(body.sale_mode)) ? text(body.sale_mode) : 'cash',
      description: text(body.description),
      cover_url: text(body.cover_url),
      suppliers: supplierIds.map((supplier_id) => ({ supplier_id })),
      default_supplier_id: text(body.default_supplier_id),
      skus: [nextSku, ...others],
    });
    return { ...out.data, id: out.id, goods_id: out.id, updated_at: out.updated_at };
  });
  const skusOfGoods = (id: string) => new Set(list(record('goods', id, '商品不存在').data.skus).map((s) => text(s.sku_id)));
  route('GET', 'goods/:id/inventory', GOODS_READ, (ctx) => {
    const skus = skusOfGoods(ctx.params.id!);
    const rows = allRecords(db, 'goods-inventory').filter((r) => skus.has(text(r.data.sku_id))).map((r) => {
      const stock = stockOf(db, text(r.data.store_id), text(r.data.sku_id));
      const safety = num(skuLookup(db, text(r.data.sku_id))?.sku.safety_stock);
      return { store_id: r.data.store_id, store_name: text(getRecord(db, 'stores', text(r.data.store_id))?.data.store_name), sku_id: r.data.sku_id, ...stock, safety_stock: safety, low_stock: stock.available < safety };
    });
    return page(rows, ctx);
  });
  route('GET', 'goods/:id/movements', GOODS_READ, (ctx) => {
    const skus = skusOfGoods(ctx.params.id!);
    return page(movementsOf(db, (m) => skus.has(text(m.sku_id))), ctx);
  });
  route('GET', 'goods/:id/purchases', GOODS_READ, (ctx) => {
    const skus = skusOfGoods(ctx.params.id!);
    return page(allRecords(db, 'goods-purchases').filter((p) => list(p.data.items).some((i) => skus.has(text(i.sku_id)))).map(purchaseAnswer), ctx);
  });
  route('GET', 'goods-orders/sales-summary', 'goods_order.view', (ctx) => {
    const sku = text(queryText(ctx.query.sku_id));
    if (!sku) throw bad('GoodsSalesSummaryQuery', 'sku_id');
    const rows = allRecords(db, 'goods-orders').flatMap((o) =>
      list(o.data.items).filter((i) => i.sku_id === sku).map((i) => ({
        order_id: o.id, order_no: o.data.order_no, store_id: o.data.store_id, qty: num(i.qty), sale_amount: text(i.amount),
        status: o.data.status, fulfillment_status: o.data.fulfillment_status ?? '', created_at: o.data.created_at,
      })));
    return page(rows, ctx);
  });

  // ---- price rules of the cash part: stale revisions refused ----
  route('GET', 'goods-orders/prices', 'goods.price.manage', (ctx) => {
    const keyword = text(queryText(ctx.query.keyword)).toLowerCase();
    const rows = allRecords(db, 'goods-price-rules').map((r) => r.data)
      .filter((r) => !keyword || [r.goods_name, r.target_name].some((f) => text(f).toLowerCase().includes(keyword)));
    return page(rows, ctx);
  });
  route('POST', 'goods-orders/prices', 'goods.price.manage', (ctx) => {
    const body = bodyOf(ctx, 'GoodsPriceRuleRequest', bodyRules.priceRule);
    const kind = text(body.scope_kind);
    const target = text(body.target_id);
    const skuId = text(body.sku_id);
    if (!['store', 'customer'].includes(kind)) throw bad('GoodsPriceRuleRequest', 'scope_kind', 'oneof');
    const found = skuLookup(db, skuId);
    if (!found) throw bad('GoodsPriceRuleRequest', 'sku_id', 'exists');
    if (!target) throw bad('GoodsPriceRuleRequest', 'target_id');
    const targetName = kind === 'store' ? text(getRecord(db, 'stores', target)?.data.store_name) : text(getRecord(db, 'customers', target)?.data.name);
    if (!targetName) throw bad('GoodsPriceRuleRequest', 'target_id', 'exists');
    // a price of a store, or of a customer of a store, is set by users acting for that store
    const user = requireUser(ctx);
    if (kind === 'store') requireStoreWrite(db, user, target);
    else requireRecordStore(db, user, getRecord(db, 'customers', target)!.data);
    const cashPrice = moneyField('GoodsPriceRuleRequest', 'cash_price', body.cash_price, 1);
    const revision = isInt(body.revision, 0) ? (body.revision as number) : 0;
    const id = `${kind}:${target}:${skuId}`;
    const existing = getRecord(db, 'goods-price-rules', id);
    if (num(existing?.data.revision) !== revision) throw conflict('价格规则已被其他人修改，请刷新后重试');
    const next = {
      rule_id: id, sku_id: skuId, goods_name: text(found.goods.data.name), scope_kind: kind, target_id: target, target_name: targetName,
      cash_price: cashPrice, enabled: body.enabled !== false, revision: revision + 1,
    };
    if (existing) save('goods-price-rules', existing, next);
    else insertRecord(db, 'goods-price-rules', id, next);
    return next;
  });

  // ---- one-step stock-in ----
  route('POST', 'goods-purchases/stock-in', { any: ['goods.purchase.create'] }, (ctx) => {
    const user = requireUser(ctx);
    const has = (c: string) => user.isAdmin || user.permissions.includes(c);
    if (!['goods.purchase.create', 'goods.purchase.confirm', 'goods.create'].every(has)) throw new ApiError(403, '权限不足，无法执行此操作');
    const body = bodyOf(ctx, 'GoodsStockInRequest', bodyRules.stockIn);
    const items = linesOf('GoodsStockInRequest', body.items, bodyRules.stockInLine);
    const storeId = text(body.store_id);
    writableStore(ctx, storeId, 'store_id');
    const supplier = getRecord(db, 'goods-suppliers', text(body.goods_supplier_id));
    if (!supplier || supplier.data.status !== 'active') throw bad('GoodsStockInRequest', 'goods_supplier_id', 'exists');
    if (!text(body.idempotency_key)) throw bad('GoodsStockInRequest', 'idempotency_key');
    if (items.length !== 1) throw bad('GoodsStockInRequest', 'items', 'len');
    const line = items[0]!;
    if (!isInt(line.qty, 1)) throw bad('GoodsStockInRequest', 'items[0].qty', 'gt');
    const unitPrice = moneyField('GoodsStockInRequest', 'items[0].unit_price', line.unit_price);
    let skuId = text(line.sku_id);
    const fresh = line.new_goods ? validateBody('GoodsStockInNewGoods', line.new_goods, bodyRules.newGoods) : null;
    if (fresh) {
      const name = text(fresh.name);
      if (!name) throw bad('GoodsStockInRequest', 'items[0].new_goods.name');
      const category = text(fresh.category_id);
      if (category && !getRecord(db, 'goods-categories', category)) throw bad('GoodsStockInRequest', 'items[0].new_goods.category_id', 'exists');
      const goodsId = crypto.randomUUID();
      skuId = crypto.randomUUID();
      insertRecord(db, 'goods', goodsId, {
        goods_id: goodsId, name, type: 'physical', category_id: category, sale_mode: 'cash', description: '', cover_url: '', status: 'draft',
        suppliers: [{ supplier_id: supplier.id }], default_supplier_id: supplier.id,
        skus: [{ sku_id: skuId, sku_code: skuCode(db), barcode: '', sale_price: '0.00', points_price: 0, min_cash_amount: '0.00', safety_stock: 0, track_stock: true, frozen: 0, status: 'active' }],
        created_at: now(),
      });
    } else if (!skuId || !skuLookup(db, skuId)) {
      throw bad('GoodsStockInRequest', 'items[0].sku_id', 'exists');
    }
    const id = crypto.randomUUID();
    const at = now();
    const rec = insertRecord(db, 'goods-purchases', id, {
      purchase_id: id, supplier_id: supplier.id, store_id: storeId, status: 'received', received_at: at,
      items: [{ sku_id: skuId, qty: line.qty, unit_price: unitPrice }], remark: text(body.remark), created_at: at,
    });
    receiveIntoStock(db, rec, text(supplier.data.name));
    return purchaseAnswer(rec);
  });

  route('PUT', 'goods-purchases/:id', 'goods.purchase.create', (ctx) => {
    const rec = ownDocument(ctx, record('goods-purchases', ctx.params.id!, '采购单不存在'));
    draftOnly(rec, '仅草稿采购单可编辑');
    const body = bodyOf(ctx, 'GoodsPurchaseRequest', bodyRules.purchase);
    const items = linesOf('GoodsPurchaseRequest', body.items);
    const storeId = text(body.store_id);
    writableStore(ctx, storeId, 'store_id');
    const supplier = getRecord(db, 'goods-suppliers', text(body.goods_supplier_id));
    if (!supplier) throw bad('GoodsPurchaseRequest', 'goods_supplier_id', 'exists');
    checkLines(db, 'GoodsPurchaseRequest', items, 'qty', 1);
    const lines = items.map((i, n) => ({ sku_id: text(i.sku_id), qty: i.qty, unit_price: moneyField('GoodsPurchaseRequest', `items[${n}].unit_price`, i.unit_price) }));
    // the lines are replaced whole, never merged
    return purchaseAnswer(save('goods-purchases', rec, { store_id: storeId, supplier_id: supplier.id, remark: text(body.remark), items: lines }));
  });

  // ---- purchase returns ----
  const returnAnswer = (rec: StoredRecord): Doc => {
    const items = list(rec.data.items).map((i): Doc => ({ ...i, ...lineNames(db, text(i.sku_id)) }));
    const amount = items.reduce((sum, i) => sum + (cents(i.unit_cost) ?? 0) * num(i.qty), 0);
    return {
      ...present(rec, 'return_id'), items, return_amount: yuanText(amount),
      finance_sync_status: rec.data.status === 'draft' && reversalRequired(db, text(rec.data.purchase_id)) ? 'finance_reversal_required' : rec.data.finance_sync_status ?? 'not_required',
    };
  };
  route('GET', 'goods-purchases/:id/returns', PURCHASE_READ, (ctx) => {
    record('goods-purchases', ctx.params.id!, '采购单不存在');
    return page(allRecords(db, 'goods-purchase-returns').filter((r) => r.data.purchase_id === ctx.params.id).map(returnAnswer)
      .sort((a, b) => text(b.created_at).localeCompare(text(a.created_at))), ctx);
  });
  route('POST', 'goods-purchases/:id/returns', 'goods.purchase.create', (ctx) => {
    const purchase = ownDocument(ctx, record('goods-purchases', ctx.params.id!, '采购单不存在'));
    if (purchase.data.status !== 'received') throw conflict('采购退货仅支持已入库采购单');
    const body = bodyOf(ctx, 'GoodsPurchaseReturnRequest', bodyRules.purchaseReturn);
    const items = linesOf('GoodsPurchaseReturnRequest', body.items);
    checkLines(db, 'GoodsPurchaseReturnRequest', items, 'qty', 1);
    const bought = new Map(list(purchase.data.items).map((i) => [text(i.sku_id), i]));
    const returned = returnedQty(db, purchase.id);
    const lines = items.map((i) => {
      const source = bought.get(text(i.sku_id));
      if (!source) throw conflict('退货明细只能包含源采购单中的 SKU');
      if (num(i.qty) > num(source.qty) - (returned.get(text(i.sku_id)) ?? 0)) throw conflict('退货数量超过可退数量');
      return { sku_id: text(i.sku_id), qty: i.qty, unit_cost: text(source.unit_price) };
    });
    const id = crypto.randomUUID();
    return returnAnswer(insertRecord(db, 'goods-purchase-returns', id, {
      return_id: id, purchase_id: purchase.id, store_id: purchase.data.store_id, status: 'draft', items: lines,
      remark: text(body.remark), idempotency_key: text(body.idempotency_key), created_at: now(),
    }));
  });
  route('GET', 'goods-purchase-returns/:id', PURCHASE_READ, (ctx) => returnAnswer(record('goods-purchase-returns', ctx.params.id!, '采购退货单不存在')));
  route('POST', 'goods-purchase-returns/:id/confirm', 'goods.purchase.confirm', (ctx) => {
    const rec = ownDocument(ctx, record('goods-purchase-returns', ctx.params.id!, '采购退货单不存在'));
    draftOnly(rec);
    if (reversalRequired(db, text(rec.data.purchase_id))) throw conflict('源采购单已关联应付记录；请先完成财务冲销，再确认采购退货');
    // the cap is checked again: another return may have been confirmed since this draft
    const bought = new Map(list(getRecord(db, 'goods-purchases', text(rec.data.purchase_id))?.data.items).map((i) => [text(i.sku_id), num(i.qty)]));
    const returned = returnedQty(db, text(rec.data.purchase_id));
    const storeId = text(rec.data.store_id);
    for (const i of list(rec.data.items)) {
      if (num(i.qty) > (bought.get(text(i.sku_id)) ?? 0) - (returned.get(text(i.sku_id)) ?? 0)) throw conflict('退货数量超过可退数量');
      if (num(i.qty) > stockOf(db, storeId, text(i.sku_id)).available) throw conflict('门店可用库存不足，无法退货');
    }
    changeStock(db, list(rec.data.items).map((i) => ({ storeId, skuId: text(i.sku_id), onHand: -num(i.qty), movementType: 'return_out', bizType: 'goods_purchase_return', bizId: rec.id })));
    return returnAnswer(save('goods-purchase-returns', rec, { status: 'confirmed', confirmed_at: now(), finance_sync_status: 'not_required' }));
  });
  route('POST', 'goods-purchase-returns/:id/void', 'goods.purchase.create', (ctx) => {
    const rec = ownDocument(ctx, record('goods-purchase-returns', ctx.params.id!, '采购退货单不存在'));
    draftOnly(rec);
    return returnAnswer(save('goods-purchase-returns', rec, { status: 'voided', voided_at: now(), void_reason: text(bodyOf(ctx, 'GoodsVoidRequest', bodyRules.reason).reason) }));
  });

  // ---- movements, freezing ----
  route('GET', 'goods-inventory/movements', INVENTORY_READ, (ctx) => {
    const q = (k: string) => text(queryText(ctx.query[k]));
    const filters: [string, string][] = [['store_id', q('store_id')], ['sku_id', q('sku_id')], ['biz_id', q('biz_id')], ['biz_type', q('biz_type')]];
    return page(movementsOf(db, (m) => filters.every(([k, v]) => !v || m[k] === v)), ctx);
  });
  const freezing = (verb: 'freeze' | 'unfreeze') =>
    route('POST', `goods-inventory/${verb}`, ADJUST, (ctx) => {
      const body = bodyOf(ctx, 'GoodsFreezeRequest', bodyRules.freeze);
      const storeId = text(body.store_id);
      const skuId = text(body.sku_id);
      if (!text(body.idempotency_key)) throw bad('GoodsFreezeRequest', 'idempotency_key');
      requireStoreWrite(db, requireUser(ctx), storeId);
      if (!getRecord(db, 'goods-inventory', `${storeId}:${skuId}`)) throw notFound('库存记录不存在');
      if (!isInt(body.qty, 1)) throw bad('GoodsFreezeRequest', 'qty', 'gt');
      const qty = body.qty as number;
      const stock = stockOf(db, storeId, skuId);
      if (verb === 'freeze' ? qty > stock.available : qty > stock.frozen) throw conflict(verb === 'freeze' ? '冻结数量超过可售库存' : '解冻数量超过冻结库存');
      const [movement] = changeStock(db, [{ storeId, skuId, frozen: verb === 'freeze' ? qty : -qty, movementType: verb, bizType: 'manual', bizId: text(body.idempotency_key), remark: text(body.remark) }]);
      return { ...stockOf(db, storeId, skuId), store_id: storeId, sku_id: skuId, movement };
    });
  freezing('freeze');
  freezing('unfreeze');

  // ---- transfers ----
  const latestCost = (skuId: string) => {
    const bought = allRecords(db, 'goods-purchases').filter((p) => p.data.status === 'received' && list(p.data.items).some((i) => i.sku_id === skuId))
      .sort((a, b) => text(b.data.created_at).localeCompare(text(a.data.created_at)))[0];
    return text(list(bought?.data.items).find((i) => i.sku_id === skuId)?.unit_price) || '0.00';
  };
  const transferAnswer = (rec: StoredRecord): Doc => ({ ...present(rec, 'transfer_id'), items: list(rec.data.items).map((i) => ({ ...i, ...lineNames(db, text(i.sku_id)) })) });
  route('GET', 'goods-stock-transfers', INVENTORY_READ, (ctx) => {
    const store = text(queryText(ctx.query.store_id));
    const status = text(queryText(ctx.query.status));
    return page(allRecords(db, 'goods-stock-transfers').map(transferAnswer)
      .filter((t) => (!store || t.source_store_id === store || t.destination_store_id === store) && (!status || t.status === status))
      .sort((a, b) => text(b.created_at).localeCompare(text(a.created_at))), ctx);
  });
  route('GET', 'goods-stock-transfers/:id', INVENTORY_READ, (ctx) => transferAnswer(record('goods-stock-transfers', ctx.params.id!, '库存调拨单不存在')));
  route('POST', 'goods-stock-transfers', ADJUST, (ctx) => {
    const body = bodyOf(ctx, 'GoodsStockTransferRequest', bodyRules.transfer);
    const items = linesOf('GoodsStockTransferRequest', body.items);
    const source = text(body.source_store_id);
    const destination = text(body.destination_store_id);
    writableStore(ctx, source, 'source_store_id');
    writableStore(ctx, destination, 'destination_store_id');
    if (source === destination) throw conflict('调出门店和调入门店不能相同');
    if (!text(body.idempotency_key)) throw bad('GoodsStockTransferRequest', 'idempotency_key');
    checkLines(db, 'GoodsStockTransferRequest', items, 'qty', 1);
    const id = crypto.randomUUID();
    return transferAnswer(insertRecord(db, 'goods-stock-transfers', id, {
      transfer_id: id, source_store_id: source, destination_store_id: destination, status: 'draft', remark: text(body.remark),
      items: items.map((i) => ({ sku_id: text(i.sku_id), qty: i.qty, unit_cost: latestCost(text(i.sku_id)) })), created_at: now(),
    }));
  });
  route('POST', 'goods-stock-transfers/:id/confirm', ADJUST, (ctx) => {
    requireManaging(ctx);
    const rec = ownDocument(ctx, record('goods-stock-transfers', ctx.params.id!, '库存调拨单不存在'));
    draftOnly(rec);
    const source = text(rec.data.source_store_id);
    const destination = text(rec.data.destination_store_id);
    // both stores and the source's stock are checked again now, not when the draft was made
    writableStore(ctx, source, 'source_store_id');
    writableStore(ctx, destination, 'destination_store_id');
    const items = list(rec.data.items);
    for (const i of items) if (num(i.qty) > stockOf(db, source, text(i.sku_id)).available) throw conflict('调出门店可用库存不足');
    const changes: StockChange[] = items.flatMap((i) => [
      { storeId: source, skuId: text(i.sku_id), onHand: -num(i.qty), movementType: 'transfer_out', bizType: 'goods_stock_transfer', bizId: rec.id },
      { storeId: destination, skuId: text(i.sku_id), onHand: num(i.qty), unitCost: averageCost(db, source, text(i.sku_id)), movementType: 'transfer_in', bizType: 'goods_stock_transfer', bizId: rec.id },
    ]);
    changeStock(db, changes);
    return transferAnswer(save('goods-stock-transfers', rec, { status: 'confirmed', confirmed_at: now() }));
  });
  route('POST', 'goods-stock-transfers/:id/void', ADJUST, (ctx) => {
    const rec = ownDocument(ctx, record('goods-stock-transfers', ctx.params.id!, '库存调拨单不存在'));
    draftOnly(rec);
    return transferAnswer(save('goods-stock-transfers', rec, { status: 'voided', voided_at: now(), void_reason: text(bodyOf(ctx, 'GoodsVoidRequest', bodyRules.reason).reason) }));
  });

  // ---- stocktakes ----
  const stocktakeAnswer = (rec: StoredRecord): Doc => ({ ...present(rec, 'stocktake_id'), items: list(rec.data.items).map((i) => ({ ...i, ...lineNames(db, text(i.sku_id)) })) });
  route('POST', 'goods-stocktakes', ADJUST, (ctx) => {
    const body = bodyOf(ctx, 'GoodsStocktakeRequest', bodyRules.stocktake);
    const items = linesOf('GoodsStocktakeRequest', body.items);
    const storeId = text(body.store_id);
    writableStore(ctx, storeId, 'store_id');
    checkLines(db, 'GoodsStocktakeRequest', items, 'counted_qty', 0);
    const id = crypto.randomUUID();
    return stocktakeAnswer(insertRecord(db, 'goods-stocktakes', id, {
      stocktake_id: id, store_id: storeId, status: 'draft', remark: text(body.remark), created_by: text(requireUser(ctx).row.employee_id),
      items: items.map((i) => ({ sku_id: text(i.sku_id), counted_qty: i.counted_qty })), created_at: now(),
    }));
  });
  route('POST', 'goods-stocktakes/:id/confirm', ADJUST, (ctx) => {
    requireManaging(ctx);
    const rec = ownDocument(ctx, record('goods-stocktakes', ctx.params.id!, '盘点单不存在'));
    draftOnly(rec);
    const storeId = text(rec.data.store_id);
    // book quantities are those of now, so stock moved since the count is not lost
    const items = list(rec.data.items).map((i): Doc & { diff_qty: number } => {
      const system = stockOf(db, storeId, text(i.sku_id)).on_hand;
      return { ...i, system_qty: system, diff_qty: num(i.counted_qty) - system };
    });
    changeStock(db, items.filter((i) => i.diff_qty !== 0).map((i) => ({
      storeId, skuId: text(i.sku_id), onHand: i.diff_qty, movementType: i.diff_qty > 0 ? 'adjust_gain' : 'adjust_loss', bizType: 'goods_stocktake', bizId: rec.id,
    })));
    return stocktakeAnswer(save('goods-stocktakes', rec, { status: 'confirmed', confirmed_at: now(), items }));
  });
  route('POST', 'goods-stocktakes/:id/void', ADJUST, (ctx) => {
    const rec = ownDocument(ctx, record('goods-stocktakes', ctx.params.id!, '盘点单不存在'));
    draftOnly(rec);
    return stocktakeAnswer(save('goods-stocktakes', rec, { status: 'voided', voided_at: now(), voided_by: text(requireUser(ctx).row.employee_id), void_reason: text(bodyOf(ctx, 'GoodsVoidRequest', bodyRules.reason).reason) }));
  });
  route('GET', 'goods-stocktakes/:id/movements', INVENTORY_READ, (ctx) => {
    const rec = record('goods-stocktakes', ctx.params.id!, '盘点单不存在');
    return page(movementsOf(db, (m) => m.biz_type === 'goods_stocktake' && m.biz_id === rec.id), ctx);
  });

  // ---- attachments of purchases and stocktakes: uploaded files only ----
  const attachments = (path: string, collection: string, missing: string, read: PermissionRule, write: string) => {
    const shown = (rec: StoredRecord) => list(rec.data.attachments);
    route('GET', `${path}/:id/attachments`, read, (ctx) => shown(record(collection, ctx.params.id!, missing)));
    route('POST', `${path}/:id/attachments`, write, (ctx) => {
      const rec = ownDocument(ctx, record(collection, ctx.params.id!, missing));
      const ids = validateItems('GoodsAttachmentRequest', 'attachments', bodyOf(ctx, 'GoodsAttachmentRequest', bodyRules.attachments).attachments, bodyRules.attachment).map((a) => text(a.file_id));
      if (ids.length === 0 || ids.some((id) => !id)) throw bad('GoodsAttachmentRequest', 'attachments');
      // a file already linked (a retry of a lost answer, the same file picked twice) is linked once
      const linked = new Set(shown(rec).map((a) => text(a.file_id)));
      const fresh = [...new Set(ids)].filter((fileId) => !linked.has(fileId));
      const added = fresh.map((fileId) => {
        const file = db.prepare("SELECT file_id, original_name, content_type, size FROM files WHERE file_id = ? AND kind = 'plain'").get(fileId) as
          { file_id: string; original_name: string; content_type: string; size: number } | undefined;
        if (!file) throw bad('GoodsAttachmentRequest', 'attachments.file_id', 'exists');
        return { attachment_id: crypto.randomUUID(), file_id: file.file_id, name: file.original_name, mime_type: file.content_type, size: file.size, created_at: now() };
      });
      return shown(save(collection, rec, { attachments: [...shown(rec), ...added] }));
    });
    route('DELETE', `${path}/:id/attachments/:attachment`, write, (ctx) => {
      const rec = ownDocument(ctx, record(collection, ctx.params.id!, missing));
      const before = shown(rec);
      const after = before.filter((a) => a.attachment_id !== ctx.params.attachment);
      if (after.length === before.length) throw notFound('附件不存在');
      return shown(save(collection, rec, { attachments: after }));
    });
  };
  attachments('goods-purchases', 'goods-purchases', '采购单不存在', PURCHASE_READ, 'goods.purchase.create');
  attachments('goods-stocktakes', 'goods-stocktakes', '盘点单不存在', INVENTORY_READ, ADJUST);
}
