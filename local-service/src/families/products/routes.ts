// Tour products (routes) with their share links, and the route types.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, type Service } from '../../http/routes.ts';
import { allRecords, getRecord, updateRecord } from '../../records.ts';
import { checkProductDelete, prepareProduct, productBodyRules, sharePath, tourTypeBodyRules } from './rules.ts';

export function registerProducts(app: FastifyInstance, service: Service): void {
  const { db } = service;

  registerCollection(app, service, {
    name: 'tour-types',
    path: 'products/tour-types',
    idField: 'tour_type_id',
    struct: 'TourTypeRequest',
    operations: {
      list: 'product.view',
      create: 'product.type_setting',
      update: 'product.type_setting',
      delete: 'product.type_setting',
    },
    paging: 'none',
    defaultSort: [{ field: 'sort', dir: 'asc' }],
    rules: tourTypeBodyRules,
    // the type filter and a product's scope find a type by its code or name: each names one type
    prepare: (input, { existing }) => {
      const others = allRecords(db, 'tour-types').filter((t) => t.id !== existing?.id);
      const same = (field: 'code' | 'name') => others.some((t) => String(t.data[field] ?? '').toLowerCase() === String(input[field] ?? '').toLowerCase());
      if (same('code')) throw new ApiError(409, `类型编码“${String(input.code)}”已被其他线路类型使用`);
      if (same('name')) throw new ApiError(409, `类型名称“${String(input.name)}”已被其他线路类型使用`);
      return input;
    },
    beforeDelete: (type) => {
      const used = db
        .prepare("SELECT COUNT(*) AS n FROM records WHERE collection = 'products' AND json_extract(data, '$.tour_type') IN (?, ?)")
        .get(String(type.data.name ?? ''), String(type.data.code ?? '')) as { n: number };
      if (used.n > 0) throw new ApiError(400, '该线路类型已被线路使用，不能删除');
    },
  });

  registerCollection(app, service, {
    name: 'products',
    idField: 'product_id',
    struct: 'ProductRequest',
    operations: {
      list: 'product.view',
      get: 'product.view',
      create: 'product.create',
      update: 'product.update',
      delete: 'product.delete',
    },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['product_name', 'product_no', 'destination', 'departure_city', 'tour_type'] },
      destination: { op: 'like' },
      status: { op: 'eq' },
    },
    // the type filter names a type by its code; products carry the type's name (or code)
    scope: (q) => {
      const raw = q.tour_type;
      const code = String(Array.isArray(raw) ? raw[raw.length - 1] : raw ?? '').trim();
      if (!code) return [];
      const type = db
        .prepare("SELECT json_extract(data, '$.name') AS name FROM records WHERE collection = 'tour-types' AND json_extract(data, '$.code') = ?")
        .get(code) as { name: string } | undefined;
      return [{ sql: "json_extract(data, '$.tour_type') IN (?, ?)", params: [code, type?.name ?? code] }];
    },
    sortable: ['created_at', 'adult_price', 'product_name'],
    rules: productBodyRules,
    prepare: (input, ctx) => prepareProduct(db, input, ctx.existing),
    beforeDelete: (product) => checkProductDelete(db, product),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'products/:id/share',
    permission: 'product.view',
    // every share is a new link
    idempotent: false,
    handler: (ctx) => {
      const product = getRecord(db, 'products', ctx.params.id);
      if (!product) throw notFound();
      if (product.data.status !== 'active') throw new ApiError(400, '只有上架中的线路可以生成分享链接');
      const share = sharePath();
      const views = Number(product.data.share_view_count ?? 0) || 0;
      const out = updateRecord(db, 'products', product.id, { ...product.data, ...share, share_view_count: views });
      if (out === 'missing' || out === 'conflict') throw notFound();
      return { product_id: product.id, ...share, share_view_count: views };
    },
  });
}
