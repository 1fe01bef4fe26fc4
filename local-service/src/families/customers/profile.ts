// A customer's profile analytics, figured from its orders, follow-ups and coupon records, and
// its call recordings: the playback list (signed-in) and the segment files (no token: the page
// fetches them directly; the random recording id is the only way to reach one).
import type { FastifyInstance } from 'fastify';
import type { DB } from '../../db.ts';
import { shanghaiDayOf } from '../../dates.ts';
import { ApiError } from '../../http/envelope.ts';
import { API_PREFIX, addRoute, requireUser, type Service } from '../../http/routes.ts';
import { allRecords, getRecord, insertRecord, type Doc } from '../../records.ts';
import { seedId } from '../../seed.ts';
import { FOLLOW_UPS, str, visibleCustomer } from './rules.ts';

export const RECORDINGS = 'customer-call-recordings';

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);
const round2 = (x: number) => Math.round((x + Number.EPSILON) * 100) / 100;
const CLOSED = new Set(['cancelled', 'revoked']);
const TYPE_LABELS: Record<string, string> = { confirmed: '确认订单', reserved: '预留订单', offline_adjustment: '线下调整' };
const CHANNELS: Record<string, string> = { phone: '电话', wechat: '微信', visit: '面谈', 面谈: '面谈', sms: '短信' };

function share<T>(rows: T[], keyOf: (row: T) => string, amountOf: (row: T) => number = () => 0): Doc[] {
  const groups = new Map<string, { count: number; amount: number }>();
  for (const row of rows) {
    const key = keyOf(row);
    const g = groups.get(key) ?? { count: 0, amount: 0 };
    g.count += 1;
    g.amount += amountOf(row);
    groups.set(key, g);
  }
  return [...groups].map(([label, g]) => ({ label, type: label, count: g.count, amount: round2(g.amount), percentage: round2((g.count / rows.length) * 100) }));
}

const band = (amount: number) => (amount < 3000 ? '3000 元以下' : amount < 10000 ? '3000-10000 元' : '10000 元以上');

export function customerProfile(db: DB, customer: Doc): Doc {
  const id = str(customer.customer_id);
  const orders = allRecords(db, 'orders')
    .filter((o) => o.data.customer_id === id && !CLOSED.has(str(o.data.status)))
    .map((o) => o.data)
    .sort((a, b) => str(b.created_at).localeCompare(str(a.created_at)));
  const followUps = allRecords(db, FOLLOW_UPS)
    .filter((f) => f.data.customer_id === id)
    .map((f) => f.data)
    .sort((a, b) => str(b.created_at).localeCompare(str(a.created_at)));
  const coupons = allRecords(db, 'coupon-records').filter((r) => r.data.customer_id === id).map((r) => r.data);
  const spentByOrders = round2(orders.reduce((s, o) => s + num(o.total_amount), 0));
  const total = orders.length ? spentByOrders : num(customer.total_spent);
  const count = orders.length || num(customer.order_count);
  const months = new Map<string, { total: number; orders: number }>();
  for (const o of orders) {
    const month = str(o.created_at).slice(0, 7);
    const m = months.get(month) ?? { total: 0, orders: 0 };
    m.total += num(o.total_amount);
    m.orders += 1;
    months.set(month, m);
  }
  let running = 0;
  const valueTrend = [...months]
    .sort(([a], [b]) => a.localeCompare(b))
    .slice(-12)
    .map(([month, m]) => {
      running += m.total;
      const score = Math.min(100, Math.round(running / 2500) + 20);
      return { month, total_spent: round2(m.total), order_count: m.orders, score, level_label: score >= 60 ? '高价值' : score >= 40 ? '成长' : '普通' };
    });
  const lastFollow = str(followUps[0]?.created_at);
  const lastOrder = str(orders[0]?.created_at);
  const used = coupons.filter((c) => ['used', 'redeemed'].includes(str(c.status))).length;
  return {
    customer_id: id,
    status: str(customer.status) || 'active',
    total_spent: total,
    order_count: count,
    avg_order_amount: count ? round2(total / count) : 0,
    last_purchase_date: shanghaiDayOf(lastOrder),
    last_follow_up_date: shanghaiDayOf(lastFollow),
    last_interaction_date: shanghaiDayOf(lastFollow > lastOrder ? lastFollow : lastOrder),
    follow_up_count: followUps.length,
    purchase_history: orders.map((o) => ({
      order_id: str(o.order_id),
      order_no: str(o.order_no),
      product_name: str(o.product_name),
      order_type: str(o.order_type),
      order_label: TYPE_LABELS[str(o.order_type)] ?? '',
      order_date: shanghaiDayOf(o.created_at),
      order_amount: num(o.total_amount),
    })),
    product_type_distribution: orders.length ? share(orders, (o) => TYPE_LABELS[str(o.order_type)] ?? '其他', (o) => num(o.total_amount)) : [],
    amount_distribution: orders.length ? share(orders, (o) => band(num(o.total_amount))) : [],
    value_trend: valueTrend,
    interaction_channels: followUps.length ? share(followUps, (f) => CHANNELS[str(f.type)] ?? '其他').map(({ label, count: n }) => ({ type: label, label, count: n })) : [],
    coupon_count: coupons.length,
    used_coupon_count: used,
    unused_coupon_count: coupons.length - used,
  };
}

// ---- call recordings ----

interface SegmentSeed {
  sequence: number;
  /** 0 answers 404: a file that was never moved over. */
  tone: number;
}

/** A short 8 kHz, 8-bit mono tone as a WAV file. */
export function toneWav(hz: number, seconds = 0.6): Buffer {
  const rate = 8000;
  const samples = Math.round(rate * seconds);
  const out = Buffer.alloc(44 + samples);
  out.write('RIFF', 0);
  out.writeUInt32LE(36 + samples, 4);
  out.write('WAVEfmt ', 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate, 28);
  out.writeUInt16LE(1, 32);
  out.writeUInt16LE(8, 34);
  out.write('data', 36);
  out.writeUInt32LE(samples, 40);
  for (let i = 0; i < samples; i++) out[44 + i] = 128 + Math.round(60 * Math.sin((2 * Math.PI * hz * i) / rate));
  return out;
}

export const recordingId = (name: string) => seedId(`call-recording:${name}`);

/** Three recordings on one customer's follow-ups: playable (segments kept out of order), one whose segment is gone, one still uploading. */
export function seedRecordings(db: DB, customerId: string, actor: { user_id: string; name: string }, nowMs: number): void {
  const plans: { name: string; status: string; seconds: number; content: string; segments: SegmentSeed[]; daysAgo: number }[] = [
    { name: 'played', status: 'uploaded', seconds: 2, content: '电话沟通暑期亲子线路，客户希望走海岛。', segments: [{ sequence: 3, tone: 660 }, { sequence: 1, tone: 440 }, { sequence: 2, tone: 550 }], daysAgo: 2 },
    { name: 'missing', status: 'uploaded', seconds: 1, content: '电话确认出行人数。', segments: [{ sequence: 1, tone: 0 }], daysAgo: 4 },
    { name: 'uploading', status: 'uploading', seconds: 75, content: '电话回访，录音上传中。', segments: [], daysAgo: 0 },
  ];
  for (const plan of plans) {
    const rid = recordingId(plan.name);
    insertRecord(db, RECORDINGS, rid, { recording_id: rid, customer_id: customerId, status: plan.status, duration_seconds: plan.seconds, segments: plan.segments });
    const fid = seedId(`customer-follow-up:recording:${plan.name}`);
    insertRecord(db, FOLLOW_UPS, fid, {
      follow_up_id: fid,
      customer_id: customerId,
      content: plan.content,
      type: 'phone',
      follow_up_type: 'phone',
      user_id: actor.user_id,
      user_name: actor.name,
      actor_name: actor.name,
      recording: { recording_id: rid, duration_seconds: plan.seconds, status: plan.status },
      created_at: new Date(nowMs - plan.daysAgo * 24 * 3600 * 1000 - 3600 * 1000).toISOString(),
    });
  }
}

export function registerCustomerRecordings(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'GET',
    path: 'customers/:id/profile',
    permission: 'customer.view',
    handler: (ctx) => customerProfile(db, visibleCustomer(db, requireUser(ctx), ctx.params.id, { orPool: true }).data),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'customers/:id/call-recordings/:recordingId/playback',
    permission: 'customer.view',
    handler: (ctx) => {
      const customer = visibleCustomer(db, requireUser(ctx), ctx.params.id, { orPool: true });
      const rec = getRecord(db, RECORDINGS, ctx.params.recordingId);
      if (!rec || rec.data.customer_id !== customer.id) throw new ApiError(404, '录音不存在');
      if (rec.data.status !== 'uploaded') throw new ApiError(409, '录音仍在上传，请稍后再试');
      const origin = `${ctx.req.protocol}://${ctx.req.headers.host ?? '127.0.0.1'}`;
      const segments = (rec.data.segments as SegmentSeed[]).map((s) => ({
        sequence: s.sequence,
        url: `${origin}${API_PREFIX}/call-recordings/${encodeURIComponent(rec.id)}/segments/${s.sequence}.wav`,
      }));
      return { recording_id: rec.id, segments };
    },
  });

  // The segment files, without a token, as a recording store serves them.
  app.get<{ Params: { id: string; file: string } }>(`${API_PREFIX}/call-recordings/:id/segments/:file`, async (req, reply) => {
    const rec = getRecord(db, RECORDINGS, req.params.id);
    const sequence = Number(/^(\d+)\.wav$/.exec(req.params.file)?.[1] ?? NaN);
    const segment = (rec?.data.segments as SegmentSeed[] | undefined)?.find((s) => s.sequence === sequence);
    if (!segment || segment.tone === 0) return reply.code(404).header('content-type', 'text/plain').send('not found');
    return reply.header('content-type', 'audio/wav').header('cache-control', 'no-store').send(toneWav(segment.tone));
  });
}
