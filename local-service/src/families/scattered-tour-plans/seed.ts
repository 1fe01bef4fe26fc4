// Plan states on the seeded after-the-fact orders: one confirmed (with its trip length and
// decision), one rejected, the others pending, paid and unpaid as their payments fall.
import type { DB } from '../../db.ts';
import { updateRecord } from '../../records.ts';
import type { SeedContext } from '../../seed.ts';
import { ORDERS } from '../orders/rules.ts';
import { planOrders } from './rules.ts';

export function seedScatteredTourPlans(db: DB, { nowMs }: SeedContext): void {
  const orders = planOrders(db).sort((a, b) => String(a.data.order_no).localeCompare(String(b.data.order_no)));
  const at = new Date(nowMs - 2 * 86_400_000).toISOString();
  orders.forEach((rec, i) => {
    if (i === 1) {
      updateRecord(db, ORDERS, rec.id, {
        ...rec.data, scattered_plan_status: 'confirmed', scattered_plan_confirmed_by_name: '钱立', scattered_plan_confirmed_at: at, scattered_plan_confirm_remark: '游客信息核对无误', travel_days: 5,
      });
    } else if (i === 2) {
      updateRecord(db, ORDERS, rec.id, {
        ...rec.data, scattered_plan_status: 'rejected', scattered_plan_rejected_by_name: '钱立', scattered_plan_rejected_at: at, scattered_plan_reject_remark: '游客证件不全',
      });
    } else {
      updateRecord(db, ORDERS, rec.id, { ...rec.data, scattered_plan_status: 'pending' });
    }
  });
}
