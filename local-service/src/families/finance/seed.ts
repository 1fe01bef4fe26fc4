// Finance's demo data: payable bills of every source type and state, invoice applications in
// each state, the ledger's pending order receipts tied to the order payments they record, and
// the salary register.
import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord, updateRecord } from '../../records.ts';
import { demoSellers, seedId, storeId, type SeedContext } from '../../seed.ts';
import { ORDERS, PAYMENTS } from '../orders/rules.ts';
import { LEDGER } from '../workbench/ledger.ts';
import { storedNumber } from './actions.ts';
import { INVOICE_APPLICATIONS, PAYABLE_BILLS, RECEIVING_ACCOUNTS } from './rules.ts';
import { seedSalaries } from './salaries.ts';

const DAY = 24 * 3600 * 1000;
const METHOD_LABELS: Record<string, string> = { cash: '现金', wechat: '微信支付', alipay: '支付宝', bank_transfer: '银行转账', credit_card: '刷卡', other: '其他' };
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

// alias, bank or channel, holder, number, opening balance, status
export const SEEDED_RECEIVING_ACCOUNTS = [
  ['企业基本户', '中国工商银行北京朝阳支行', '北京青禾国际旅行社有限公司', '0200001209200012345', 50000, 'active'],
  ['微信收款', '微信支付商户号', '北京青禾国际旅行社有限公司', '1600012345', 0, 'active'],
  ['旧一般户', '中国银行北京海淀支行', '北京青禾国际旅行社有限公司', '3401567890123', 1200, 'suspended'],
] as const;

export function seedFinance(db: DB, { nowMs }: SeedContext): void {
  seedSalaries(db, nowMs, seedId);
  SEEDED_RECEIVING_ACCOUNTS.forEach(([alias, bank, holder, number, opening, status], i) => {
    const id = seedId(`receiving-account:${i}`);
    insertRecord(db, RECEIVING_ACCOUNTS, id, {
      account_id: id,
      account_alias: alias,
      bank_name: bank,
      account_holder: holder,
      ...storedNumber(db, number),
      opening_balance: opening,
      opening_balance_date: isoDate(nowMs - 90 * DAY),
      opening_balance_remark: '',
      remark: '',
      status,
      last_difference_amount: null,
      created_at: new Date(nowMs - (90 - i) * DAY).toISOString(),
      updated_at: new Date(nowMs - (30 - i) * DAY).toISOString(),
    });
  });

  const departures = allRecords(db, 'tour-departures').slice(0, 12);
  const agents = allRecords(db, 'ground-agents').map((a) => String(a.data.name ?? ''));
  const sources = ['departure_ground', 'departure_vehicle', 'departure_cost_claim', 'goods_purchase', 'manual'] as const;
  const categories = ['tour_fee', 'vehicle', 'hotel', 'meal', '', 'ticket'] as const;
  const states = ['pending', 'pending_review', 'paid'] as const;
  departures.forEach((d, i) => {
    const id = seedId(`payable-bill:${i}`);
    const planned = 2000 + i * 650;
    const status = states[i % states.length];
    const confirmed = status === 'pending' && i % 2 === 0 ? 0 : planned;
    insertRecord(db, PAYABLE_BILLS, id, {
      bill_id: id,
      source_type: sources[i % sources.length],
      source_id: d.id,
      counterparty_type: 'ground_agent',
      counterparty_name: agents[i % Math.max(1, agents.length)] ?? '',
      departure_id: d.id,
      order_id: '',
      cost_category: categories[i % categories.length],
      planned_amount: planned,
      confirmed_amount: confirmed,
      outstanding_amount: status === 'paid' ? 0 : confirmed,
      status,
      due_date: isoDate(nowMs + (i - 4) * DAY),
      payment_reference: status === 'paid' ? `FK${String(60000 + i)}` : '',
      payment_method: status === 'paid' ? 'bank_transfer' : '',
      store_id: storeId('chaoyang'),
      store_name_snapshot: '朝阳总店',
      created_by: '李静',
      departure_product_name: d.data.product_name,
      departure_date: d.data.departure_date,
      customer_name: '',
      remark: i % 4 === 1 ? '预算差异待复核' : '',
      created_at: new Date(nowMs - (12 - i) * DAY).toISOString(),
    });
  });

  const invoiceStates = ['pending', 'approved', 'issued', 'rejected', 'voided', 'issued', 'pending', 'issued'] as const;
  invoiceStates.forEach((status, i) => {
    const id = seedId(`invoice-application:${i}`);
    const type = i % 3 === 2 ? 'vat' : 'ordinary';
    insertRecord(db, INVOICE_APPLICATIONS, id, {
      application_id: id,
      application_no: `KP${isoDate(nowMs).replace(/-/g, '')}${String(i + 1).padStart(3, '0')}`,
      title: `团费发票 ${i + 1}`,
      type,
      invoice_type: type,
      amount: 1800 + i * 420,
      status,
      applicant_name: ['王海燕', '张伟', '赵敏'][i % 3],
      header_name: i % 2 === 0 ? '北京青禾科技有限公司' : '个人',
      invoice_no: status === 'issued' ? `FP${String(880000 + i)}` : '',
      tax_no: i % 2 === 0 ? '91110105MA01ABCD2X' : '',
      order_no: '',
      issue_date: status === 'issued' ? isoDate(nowMs - i * DAY) : '',
      remark: status === 'rejected' ? '税号与抬头不符' : '',
      approval_remark: '',
      created_at: new Date(nowMs - (10 - i) * DAY).toISOString(),
    });
  });

  // A pending order payment is recorded in the ledger by a pending income record of its order:
  // the ledger's demo records stand for orders of their own, so one of them is taken over.
  const ledger = allRecords(db, LEDGER).filter((r) => r.data.type === 'income');
  let next = 0;
  for (const payment of allRecords(db, PAYMENTS)) {
    if (payment.data.status !== 'pending') continue;
    const order = getRecord(db, ORDERS, String(payment.data.order_id));
    const record = ledger[next++];
    if (!order || !record) continue;
    const o = order.data;
    updateRecord(db, LEDGER, record.id, {
      ...record.data,
      payment_id: payment.id,
      order_id: order.id,
      order_no: o.order_no,
      customer_name: o.customer_name,
      project_name: o.product_name,
      product_name: o.product_name,
      departure_name: o.departure_name,
      departure_date: o.departure_date,
      description: `${String(o.customer_name ?? '')}团费`,
      amount: payment.data.amount,
      payment_method: payment.data.payment_method,
      payment_method_label: METHOD_LABELS[String(payment.data.payment_method)] ?? '其他',
      status: 'pending',
      audit_remark: '',
      auditor_name: '',
      confirmed_by_name: '',
      ticket_no: '',
    });
  }
}

/**
 * Test control: `count` more ledger records, as 新增收支 stores them (pending, the category the
 * description names), of the sellers' stores in turn, two a day back from today, income and
 * expense alternating.
 */
export function generateFinancialRecords(db: DB, count: number): number {
  const start = allRecords(db, LEDGER).length;
  const storeNames = new Map(allRecords(db, 'stores').map((s) => [s.id, String(s.data.store_name ?? '')]));
  const nowMs = Date.now();
  for (let n = 0; n < count; n++) {
    const i = start + n;
    const seller = demoSellers[i % demoSellers.length];
    const store = storeId(seller.store);
    const income = i % 2 === 0;
    const id = seedId(`generated-financial-record:${i}`);
    const description = `${income ? '团费收入' : '地接费用'}：批量收支${String(i).padStart(5, '0')}`;
    insertRecord(db, LEDGER, id, {
      record_id: id,
      type: income ? 'income' : 'expense',
      status: 'pending',
      amount: 100 + (i % 50) * 10,
      record_date: isoDate(nowMs - Math.floor(i / 2) * DAY),
      category_name: description.split('：')[0],
      description,
      product_name: '',
      departure_name: '',
      ticket_no: '',
      remark: '',
      source_service: 'enterprise-desktop-2.0',
      store_id: store,
      store_name_snapshot: storeNames.get(store) ?? '',
      employee_name: seller.name,
      operator_name: seller.name,
      created_at: new Date(nowMs - i * 1000).toISOString(),
    });
  }
  return count;
}
