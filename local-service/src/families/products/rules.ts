// Rules of tour products and route types: what a write may hold, the status a product reads,
// when one may go, and generated products for paging tests.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { allRecords, insertRecord, type Doc, type StoredRecord } from '../../records.ts';

export const PRODUCT_STATUSES = ['draft', 'active', 'inactive'] as const;

export const productBodyRules: Rules = {
  name: { type: 'string', max: 100 },
  product_name: { type: 'string', max: 100 },
  tour_type: { type: 'string', max: 50 },
  line_type: { type: 'string', max: 20 },
  description: { type: 'string', max: 200_000, trim: false },
  overview: { type: 'string', max: 2000 },
  cover_image: { type: 'string', max: 2000 },
  departure_city: { type: 'string', max: 50 },
  destination: { type: 'string', max: 100 },
  highlights: { type: 'string', max: 5000 },
  includes: { type: 'string', max: 5000 },
  excludes: { type: 'string', max: 5000 },
  notes: { type: 'string', max: 5000 },
  leader_id: { type: 'uuid' },
  duration: { type: 'number', min: 0, max: 365 },
  duration_days: { type: 'number', min: 0, max: 365 },
  price: { type: 'money', min: 0 },
  adult_price: { type: 'money', min: 0 },
  settlement_price: { type: 'money', min: 0 },
  price_options: { type: 'array', max: 50 },
  optional_fee_packages: { type: 'array', max: 50 },
  itineraries: { type: 'array', max: 90 },
  status: { type: 'string', oneof: PRODUCT_STATUSES },
};

export const tourTypeBodyRules: Rules = {
  name: { type: 'string', required: true, min: 1, max: 30 },
  code: { type: 'string', required: true, min: 1, max: 100 },
  sort: { type: 'integer', min: 0, max: 100000 },
};

/** Completes a product before it is written: a name, one status, the leader's name. */
export function prepareProduct(db: DB, input: Doc, existing?: StoredRecord): Doc {
  const name = String(input.product_name ?? '').trim() || String(input.name ?? '').trim();
  if (!name) throw validationError('ProductRequest', [{ field: 'product_name', tag: 'required' }]);
  const status = typeof input.status === 'string' && input.status ? input.status : String(existing?.data.status ?? 'draft');
  const leaderId = typeof input.leader_id === 'string' ? input.leader_id : '';
  let leaderName = String(input.leader_name ?? '');
  if (leaderId) {
    const leader = allRecords(db, 'employees').find((e) => e.id === leaderId);
    if (!leader) throw new ApiError(400, '负责人不存在或已离职，请重新选择');
    leaderName = String(leader.data.name ?? '');
  }
  const price = Number(input.adult_price ?? input.price ?? 0);
  const days = Number(input.duration_days ?? input.duration ?? 0);
  return {
    share_view_count: 0,
    ...input,
    name,
    product_name: name,
    status,
    product_status_code: status,
    adult_price: price,
    price,
    duration_days: days,
    duration: days,
    leader_id: leaderId,
    leader_name: leaderName,
  };
}

/** A product stays while a departure is planned on it. */
export function checkProductDelete(db: DB, product: StoredRecord): void {
  const used = allRecords(db, 'tour-departures').some((d) => d.data.product_id === product.id);
  if (used) throw new ApiError(400, '该线路已有团期计划，不能删除');
}

/** The site path of a product's share page (a fresh token for every share). */
export function sharePath(): { share_token: string; share_url: string } {
  const token = crypto.randomBytes(9).toString('base64url');
  return { share_token: token, share_url: `/share/routes/${token}` };
}

/** Adds generated active products (paging past 100 and 500). */
export function generateProducts(db: DB, count: number): number {
  const base = allRecords(db, 'products').length;
  for (let i = 0; i < count; i++) {
    const n = base + i + 1;
    const id = crypto.randomUUID();
    const price = 1000 + (n % 40) * 100;
    insertRecord(db, 'products', id, {
      product_id: id,
      product_no: `XL${String(5000 + n)}`,
      name: `测试线路 ${String(n).padStart(4, '0')}`,
      product_name: `测试线路 ${String(n).padStart(4, '0')}`,
      tour_type: '国内游',
      line_type: '短线',
      departure_city: '北京',
      destination: '测试目的地',
      duration_days: 3,
      duration: 3,
      adult_price: price,
      price,
      settlement_price: Math.round(price * 0.8),
      status: 'active',
      product_status_code: 'active',
      price_options: [{ id: crypto.randomUUID(), description: '成人价', price, settlement_price: Math.round(price * 0.8), is_default: true, status: 'active', sort: 1 }],
      optional_fee_packages: [],
      itineraries: [],
      created_at: new Date().toISOString(),
    });
  }
  return count;
}
