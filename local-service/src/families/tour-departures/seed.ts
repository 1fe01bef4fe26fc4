// Departures of the demo products: two coming ones per active product, and on the first
// products a full one, one under way, a cancelled one and past ones (one accounted, one settled).
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { allRecords, insertRecord, type Doc } from '../../records.ts';
import { demoSellers, employeeId, seedId, type SeedContext } from '../../seed.ts';
import { agentId, seedAgents } from '../ground-agents/seed.ts';
import { DEPARTURES } from './rules.ts';

const DAY = 24 * 3600 * 1000;
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

export const departureId = (product: number, n: number) => seedId(`departure:${product}:${n}`);

interface Plan {
  n: number;
  offset: number;
  status: string;
  seats: number;
  booked: number;
  accounted?: boolean;
  settled?: boolean;
}

export function seedTourDepartures(db: DB, { now, nowMs }: SeedContext): void {
  const products = allRecords(db, 'products').map((p) => p.data);
  products.forEach((product, p) => {
    if (product.status !== 'active') return;
    const plans: Plan[] = [
      // the first route's next departure falls in the coming week, which the workbench shows
      { n: 1, offset: p === 0 ? 4 : 9 + p, status: 'recruiting', seats: 30, booked: 3 + (p % 5) },
      { n: 2, offset: 24 + p, status: 'recruiting', seats: 25, booked: p % 3 },
    ];
    if (p === 0) {
      plans.push(
        // full: every planned seat booked
        { n: 3, offset: 15, status: 'recruiting', seats: 16, booked: 16 },
        { n: 4, offset: -2, status: 'in_progress', seats: 20, booked: 18 },
        { n: 5, offset: 20, status: 'cancelled', seats: 20, booked: 0 },
        { n: 6, offset: -30, status: 'completed', seats: 20, booked: 19, accounted: true },
      );
    }
    // settled: accounted and closed by final settlement
    if (p === 1) plans.push({ n: 3, offset: -45, status: 'completed', seats: 24, booked: 20, accounted: true, settled: true });
    for (const plan of plans) {
      const start = nowMs + plan.offset * DAY;
      const days = Number(product.duration_days) || 3;
      const leader = demoSellers[(p + plan.n) % demoSellers.length];
      const id = departureId(p, plan.n);
      const agent = (p + plan.n) % (seedAgents.length - 1);
      const arrangements: Doc[] = plan.offset < 30
        ? [{
            arrangement_id: seedId(`arrangement:${p}:${plan.n}`),
            agent_id: agentId(agent),
            agent_name: seedAgents[agent][0],
            contact_person: seedAgents[agent][1],
            contact_phone: seedAgents[agent][2],
            address: seedAgents[agent][3],
            total_cost: 800 * Math.max(1, plan.booked),
            payable_amount: 800 * Math.max(1, plan.booked),
            confirmation_status: plan.offset < 0 ? 'confirmed' : 'pending',
            payable_status: plan.accounted ? 'paid' : plan.offset < 0 ? 'partial' : 'unpaid',
            service_item: '地接导游、用车与景区门票',
            remark: '',
            items: { region: seedAgents[agent][3] },
          }]
        : [];
      insertRecord(db, DEPARTURES, id, {
        departure_id: id,
        product_id: product.product_id,
        product_name: product.product_name,
        tour_code: `QH${isoDate(start).replace(/-/g, '').slice(2)}${String(p + 1).padStart(2, '0')}${plan.n}`,
        departure_date: isoDate(start),
        return_date: isoDate(start + (days - 1) * DAY),
        departure_city: product.departure_city,
        adult_price: product.adult_price,
        price_adult: product.adult_price,
        child_price: Math.round(Number(product.adult_price) * 0.6),
        trade_price_adult: Math.round(Number(product.adult_price) * 0.9),
        cost_adult_price: Number(product.settlement_price) || 0,
        max_capacity: plan.seats,
        base_booked_seats: plan.booked,
        status: plan.status,
        accounting_status: plan.settled ? 'settled' : plan.accounted ? 'accounted' : 'pending',
        accounted_at: plan.accounted ? new Date(start + (days + 5) * DAY).toISOString() : '',
        accounted_by: plan.accounted ? '李静' : '',
        ...(plan.settled ? { settled_at: new Date(start + (days + 12) * DAY).toISOString(), settled_by: '李静' } : {}),
        leader_id: employeeId(leader.username),
        leader_name: leader.name,
        internal_remark: '',
        ground_arrangements: arrangements,
        created_at: now,
      });
    }
  });
}

/** Adds generated departures on the first active product (paging past 100 and 500). */
export function generateDepartures(db: DB, count: number): number {
  const product = allRecords(db, 'products').find((p) => p.data.status === 'active');
  if (!product) return 0;
  const start = Date.now();
  for (let i = 0; i < count; i++) {
    const id = crypto.randomUUID();
    const date = isoDate(start + (40 + i) * DAY);
    insertRecord(db, DEPARTURES, id, {
      departure_id: id,
      product_id: product.id,
      product_name: product.data.product_name,
      tour_code: `GEN${String(i + 1).padStart(5, '0')}`,
      departure_date: date,
      return_date: date,
      departure_city: product.data.departure_city,
      adult_price: product.data.adult_price,
      price_adult: product.data.adult_price,
      max_capacity: 30,
      base_booked_seats: 0,
      status: 'recruiting',
      accounting_status: 'pending',
      leader_id: '',
      leader_name: '',
      ground_arrangements: [],
      created_at: new Date().toISOString(),
    });
  }
  return count;
}
