// Demo tour orders: every order type (with some older codes), every status and payment state,
// with tourists, fee packages, payments and refunds, on the seeded departures.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';
import { demoSellers, employeeId, seedId, storeId, type SeedContext } from '../../seed.ts';
import { departureId } from '../tour-departures/seed.ts';
import { ORDERS, PAYMENTS, REFUNDS, round2 } from './rules.ts';
import { maskOf } from '../finance/actions.ts';
import { SEEDED_RECEIVING_ACCOUNTS } from '../finance/seed.ts';

const DAY = 24 * 3600 * 1000;
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

/** status, payments (share of the total confirmed / pending), refund */
const plans: { status: string; confirmed: number; pending: number; refund?: 'pending' | 'completed' }[] = [
  { status: 'pending', confirmed: 0, pending: 0 },
  { status: 'pending', confirmed: 0, pending: 0.3 },
  { status: 'confirmed', confirmed: 0, pending: 0 },
  { status: 'processing', confirmed: 0, pending: 1 },
  { status: 'deposit_paid', confirmed: 0.3, pending: 0 },
  { status: 'deposit_paid', confirmed: 0.5, pending: 0.2 },
  { status: 'group_fee_paid', confirmed: 1, pending: 0 },
  { status: 'paid', confirmed: 1, pending: 0 },
  { status: 'completed', confirmed: 1, pending: 0 },
  { status: 'cancelled', confirmed: 0, pending: 0 },
  { status: 'refunding', confirmed: 1, pending: 0, refund: 'pending' },
  { status: 'refunded', confirmed: 1, pending: 0, refund: 'completed' },
];

const typeCodes = ['confirmed', 'confirmed', 'reserved', 'confirmed', 'offline_adjustment', 'confirmed', 'team', 'confirmed', 'reserved', 'single', 'custom_tour', 'confirmed'];

const touristNames = ['王建华', '李秀英', '张小明', '刘桂兰', '陈志强', '杨丽娟', '赵子涵', '黄美玲', '周国平', '吴晓燕'];
const methods = ['cash', 'wechat', 'alipay', 'bank_transfer', 'credit_card'];

export function seedOrders(db: DB, { nowMs }: SeedContext): void {
  const customers = allRecords(db, 'customers').map((c) => c.data);
  const stores = new Map(allRecords(db, 'stores').map((s) => [s.id, String(s.data.store_name ?? '')]));
  // departures: the coming ones of the first products, past ones for finished orders
  const upcoming = allRecords(db, 'tour-departures').filter((d) => d.data.status === 'recruiting' && Number(d.data.base_booked_seats) < Number(d.data.max_capacity));
  const past = [getRecord(db, 'tour-departures', departureId(0, 6)), getRecord(db, 'tour-departures', departureId(1, 3))].filter(Boolean);
  const full = getRecord(db, 'tour-departures', departureId(0, 3));

  for (let i = 0; i < 36; i++) {
    const plan = plans[i % plans.length];
    const type = typeCodes[i % typeCodes.length];
    const seller = demoSellers[i % demoSellers.length];
    const customer = customers[(i * 3) % Math.max(1, customers.length)] ?? { customer_id: '', name: '散客', phone: '' };
    const departure = plan.status === 'completed' ? past[i % past.length] : i === 13 ? full : upcoming[(i * 5) % upcoming.length];
    if (!departure) continue;
    const product = getRecord(db, 'products', String(departure.data.product_id))?.data ?? {};
    const adultPrice = Number(departure.data.adult_price) || Number(product.adult_price) || 2000;
    const count = 1 + (i % 4);
    const tourists: Doc[] = Array.from({ length: count }, (_, t) => {
      const kind = t === count - 1 && i % 3 === 0 && count > 1 ? 'child' : t === 1 && i % 7 === 0 ? 'baby' : 'adult';
      const price = kind === 'adult' ? adultPrice : kind === 'child' ? Math.round(adultPrice * 0.6) : 0;
      return {
        tourist_id: seedId(`order:${i}:tourist:${t}`),
        name: t === 0 ? String(customer.name) : touristNames[(i + t) % touristNames.length],
        gender: t % 2 ? 'female' : 'male',
        relation: t === 0 ? '本人' : '家属',
        tourist_type: kind,
        tourist_price_label: kind === 'adult' ? '成人价' : kind === 'child' ? '儿童价' : '婴儿',
        tourist_price: price,
        // adults carry an identity number, every fourth order's second tourist a passport
        id_card: kind === 'adult' ? `1101051985${String(1 + (i % 9)).padStart(2, '0')}${String(10 + t)}${String(100 + i).slice(-3)}${i % 2 ? 'X' : String(i % 10)}` : '',
        passport: t === 1 && i % 4 === 0 ? `E${String(81230000 + i)}` : '',
        phone: t === 0 ? String(customer.phone ?? '') : '',
        remark: '',
      };
    });
    const withPackage = i % 5 === 0;
    const packagePrice = 200;
    const items: Doc[] = [
      ...tourists.map((t) => ({
        product_id: product.product_id,
        type: 'tour',
        name: `${String(product.product_name)}（${String(t.tourist_price_label)}）`,
        quantity: 1,
        unit_price: t.tourist_price,
        amount: t.tourist_price,
        price_option_description: t.tourist_price_label,
      })),
      ...(withPackage ? [{ type: 'fee_package', name: '接送机服务', quantity: count, unit_price: packagePrice, amount: packagePrice * count, remark: '往返机场接送' }] : []),
    ];
    const coupon = i % 8 === 1 ? 100 : 0;
    const total = round2(items.reduce((s, it) => s + Number(it.amount), 0) - coupon);
    const orderDateMs = nowMs - (i < 6 ? i % 2 : (i * 3) % 50) * DAY;
    const id = seedId(`tour-order:${i}`);
    const reserved = type === 'reserved';
    const seats = tourists.filter((t) => t.tourist_type !== 'baby').length;
    const capacity = reserved ? '' : plan.confirmed >= 1 && i % 2 === 0 && departure !== full ? 'confirmed' : i === 22 ? 'rejected' : 'pending';
    insertRecord(db, ORDERS, id, {
      order_id: id,
      order_no: `TO${isoDate(orderDateMs).replace(/-/g, '')}${String(8000 + i)}`,
      status: plan.status,
      order_type: type,
      customer_id: customer.customer_id ?? '',
      customer_name: customer.name,
      customer_id_card: '',
      contact_person: customer.name,
      contact_phone: customer.phone ?? '',
      store_id: storeId(seller.store),
      store_name_snapshot: stores.get(storeId(seller.store)) ?? '',
      activity_id: i % 9 === 4 ? seedId('marketing-activity:spring') : '',
      activity_name: i % 9 === 4 ? '春季会销专场' : '',
      product_id: product.product_id,
      product_name: product.product_name,
      destination: product.destination,
      departure_id: departure.id,
      departure_name: `${String(product.product_name)} ${String(departure.data.departure_date)} 团`,
      departure_date: departure.data.departure_date,
      return_date: departure.data.return_date,
      order_date: isoDate(orderDateMs),
      handler_id: employeeId(seller.username),
      handler_name: seller.name,
      total_amount: total,
      cost_amount: round2(total * 0.78),
      settlement_amount: round2(total * 0.78),
      deposit_amount: plan.confirmed > 0 && plan.confirmed < 1 ? round2(total * plan.confirmed) : 0,
      deposit_ticket_no: plan.confirmed > 0 ? `DJ${String(30000 + i)}` : '',
      group_fee_ticket_no: plan.confirmed >= 1 && i % 3 !== 0 ? `TF${String(50000 + i)}` : '',
      payment_method: methods[i % methods.length],
      need_vehicle: i % 4 === 0,
      vehicle_fee: i % 4 === 0 ? 150 : 0,
      coupon_code: coupon ? `QH-COUPON-${i}` : '',
      coupon_discount: coupon,
      coupon_redemption_id: '',
      remark: i % 6 === 0 ? '客户希望靠窗座位' : '',
      internal_remark: '',
      tourists,
      items,
      order_packages: [],
      selected_fee_packages: withPackage ? [{ package_id: seedId('fee-package:airport'), name: '接送机服务', content: '往返机场接送', price: packagePrice, quantity: count, amount: packagePrice * count }] : [],
      adult_count: tourists.filter((t) => t.tourist_type === 'adult').length,
      child_count: tourists.filter((t) => t.tourist_type === 'child').length,
      baby_count: tourists.filter((t) => t.tourist_type === 'baby').length,
      capacity_status: capacity,
      capacity_seats: reserved ? 0 : seats,
      reservation_until: reserved ? new Date(nowMs + 3 * DAY).toISOString() : '',
      created_by: '',
      created_at: new Date(orderDateMs).toISOString(),
    });

    const pay = (share: number, status: string, n: number) => {
      if (share <= 0) return;
      const pid = seedId(`order:${i}:payment:${n}`);
      insertRecord(db, PAYMENTS, pid, {
        payment_id: pid,
        order_id: id,
        amount: round2(total * share),
        payment_method: methods[(i + n) % methods.length],
        method: methods[(i + n) % methods.length],
        receipt_no: status === 'confirmed' ? `PJ${String(70000 + i * 10 + n)}` : '',
        payment_date: isoDate(orderDateMs + n * DAY),
        payer_name: customer.name,
        receiving_account_id: seedId(`receiving-account:${n}`),
        // older payments carry the snapshot as JSON text, as the service once stored it
        receiving_account_snapshot: i % 2 ? JSON.stringify(accountSnapshot(n)) : accountSnapshot(n),
        remark: '',
        status,
        operator_name: seller.name,
        created_at: new Date(orderDateMs + n * DAY).toISOString(),
      });
    };
    pay(plan.confirmed, 'confirmed', 1);
    pay(plan.pending, 'pending', 2);
    if (plan.refund) {
      const rid = seedId(`order:${i}:refund`);
      const amount = plan.refund === 'completed' ? total : round2(Math.min(500, total / 2));
      insertRecord(db, REFUNDS, rid, {
        refund_id: rid,
        order_id: id,
        amount,
        refund_scope: 'order',
        tourist_items: [],
        reason: plan.refund === 'completed' ? '行程取消，全额退款' : '客户申请部分退款',
        refund_method: 'original_route',
        refund_date: isoDate(orderDateMs + 3 * DAY),
        order_disposition: plan.refund === 'completed' ? 'full_cancel' : 'financial_only',
        status: plan.refund,
        status_before: 'group_fee_paid',
        ticket_no: plan.refund === 'completed' ? `TK${String(90000 + i)}` : '',
        requested_payment_account_id: seedId('receiving-account:1'),
        ...(plan.refund === 'completed' ? { payment_account_id: seedId('receiving-account:1'), actual_payment_account_snapshot: accountSnapshot(1) } : {}),
        applicant_name: seller.name,
        created_at: new Date(orderDateMs + 3 * DAY).toISOString(),
      });
    }
  }
  linkLedgerToOrders(db);
}

/**
 * The workbench's ledger rows were seeded before the orders: each pair of rows now names one of
 * these orders, with its customer, route, departure, store and handler, so a row's order can be
 * opened and corrected and the row says what the order says. The workbench's coming-week figures
 * read those departures (the seeded departures include one in the coming week).
 */
function linkLedgerToOrders(db: DB): void {
  const orders = allRecords(db, ORDERS).map((r) => r.data);
  if (orders.length === 0) return;
  allRecords(db, 'financial-records')
    .filter((r) => r.data.order_no)
    .forEach((r, i) => {
      const o = orders[Math.floor(i / 2) % orders.length]!;
      const withCustomer = r.data.customer_name !== '';
      updateRecord(db, 'financial-records', r.id, {
        ...r.data,
        order_id: o.order_id,
        order_no: o.order_no,
        customer_name: withCustomer ? o.customer_name : '',
        description: r.data.category_name === '订单退款' ? `${o.customer_name}退款` : r.data.type === 'expense' ? `${o.product_name}成本支出` : `${o.customer_name}团费`,
        project_name: o.product_name,
        product_name: o.product_name,
        departure_name: o.departure_name,
        departure_date: o.departure_date,
        store_id: o.store_id,
        store_name_snapshot: o.store_name_snapshot,
        employee_id: o.handler_id,
        employee_name: o.handler_name,
      });
    });
}

/**
 * The seeded receiving account `n` (finance's seed) a payment or refund was booked on, as the
 * service snapshots it: the account's own names and its mask, never the whole number.
 */
function accountSnapshot(n: number): Doc {
  const [alias, bank, holder, number] = SEEDED_RECEIVING_ACCOUNTS[n];
  return { account_alias: alias, bank_name: bank, account_holder: holder, ...maskOf(number) };
}

/** Adds generated unpaid orders (paging past 100 and 500). */
export function generateOrders(db: DB, count: number): number {
  const departure = allRecords(db, 'tour-departures').find((d) => d.data.status === 'recruiting');
  const seller = demoSellers[0];
  const today = isoDate(Date.now());
  // numbered on from the orders already there: a second batch never repeats an order number
  const start = allRecords(db, ORDERS).length;
  for (let i = 0; i < count; i++) {
    const id = crypto.randomUUID();
    insertRecord(db, ORDERS, id, {
      order_id: id,
      order_no: `GEN${today.replace(/-/g, '')}${String(start + i + 1).padStart(5, '0')}`,
      status: 'pending',
      order_type: 'confirmed',
      customer_id: '',
      customer_name: `测试客户${i + 1}`,
      contact_person: `测试客户${i + 1}`,
      contact_phone: '',
      store_id: storeId(seller.store),
      store_name_snapshot: '',
      product_id: departure?.data.product_id ?? '',
      product_name: departure?.data.product_name ?? '测试线路',
      destination: '',
      departure_id: departure?.id ?? '',
      departure_date: departure?.data.departure_date ?? '',
      order_date: today,
      handler_id: employeeId(seller.username),
      handler_name: seller.name,
      total_amount: 1000,
      tourists: [],
      items: [],
      capacity_status: '',
      capacity_seats: 0,
      created_at: new Date(Date.now() - i).toISOString(),
    });
  }
  return count;
}
