// The demo data behind the workbenches and the ledger: customers, financial records, todos and
// inbox messages. Dates lie around the day of seeding so that "today", "this week" and "this
// month" always have figures.
import type { DB } from '../../db.ts';
import { allRecords, insertRecord, type Doc } from '../../records.ts';
import { demoSellers, demoUsers, employeeId, seedId, storeId, userId, type SeedContext } from '../../seed.ts';

const DAY = 24 * 3600 * 1000;
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

export function seedWorkbench(db: DB, { now, nowMs, random: rnd }: SeedContext): void {
  const pick = <T>(list: readonly T[]) => list[Math.floor(rnd() * list.length)];
  const products = allRecords(db, 'products').map((r) => r.data);
  const storeNames = new Map(allRecords(db, 'stores').map((s) => [s.id, String(s.data.store_name ?? '')]));
  const usernames = demoUsers.map((u) => u.username);

  // Customers (internal: read by the workbench statistics for follow-ups and reminders).
  const surnames = ['王', '李', '张', '刘', '陈', '杨', '黄', '赵', '吴', '周', '徐', '孙', '马', '朱', '胡', '郭'];
  const givenNames = ['芳', '伟', '娜', '敏', '静', '丽', '强', '磊', '军', '洋', '勇', '艳', '杰', '涛', '明', '超'];
  const customers: Doc[] = Array.from({ length: 40 }, (_, i) => {
    const owner = demoSellers[i % demoSellers.length];
    const id = seedId(`customer:${i}`);
    const birthdayMs = nowMs + ((i % 9) - 2) * DAY;
    return insertRecord(db, 'customers', id, {
      customer_id: id,
      name: `${surnames[i % surnames.length]}${givenNames[(i * 7) % givenNames.length]}${i >= 16 ? givenNames[(i * 3) % givenNames.length] : ''}`,
      phone: `139${String(10000000 + i * 7919).slice(0, 8)}`,
      owner_employee_id: employeeId(owner.username),
      store_id: storeId(owner.store),
      level: i % 5 === 0 ? 'VIP' : '普通',
      birthday: `19${70 + (i % 25)}-${isoDate(birthdayMs).slice(5)}`,
      next_follow_date: isoDate(nowMs + ((i % 12) - 3) * DAY),
      created_at: new Date(nowMs - (i % 20) * 3 * DAY).toISOString(),
    }).data;
  });

  // Financial records: 300 over the last four months and the coming two weeks, so that an
  // export of 100 per page needs three pages.
  const payment = [['cash', '现金'], ['wechat', '微信支付'], ['alipay', '支付宝'], ['bank_transfer', '银行转账'], ['credit_card', '刷卡']] as const;
  const statuses = ['confirmed', 'confirmed', 'confirmed', 'pending', 'pending', 'rejected', 'voided'] as const;
  for (let i = 0; i < 300; i++) {
    const seller = demoSellers[i % demoSellers.length];
    const product = products[Math.floor(rnd() * 22)];
    const customer = customers.filter((c) => c.owner_employee_id === employeeId(seller.username))[i % 5] ?? customers[0];
    const isExpense = i % 4 === 3;
    const refund = isExpense && i % 8 === 7;
    // The first rows fall on today and yesterday, the rest spread back over 120 days.
    const back = i < 12 ? i % 2 : Math.floor(rnd() * 120);
    const dateMs = nowMs - back * DAY;
    const orderNo = `TO${isoDate(dateMs).replace(/-/g, '')}${String(1000 + Math.floor(i / 2)).padStart(4, '0')}`;
    const amount = isExpense ? Math.round((refund ? 300 + rnd() * 1500 : 800 + rnd() * 6000)) : Math.round(1500 + rnd() * 12000);
    const status = i < 6 ? (i % 3 === 0 ? 'pending' : 'confirmed') : statuses[Math.floor(rnd() * statuses.length)];
    const [method, methodLabel] = payment[i % payment.length];
    const departureMs = nowMs + ((i % 30) - 8) * DAY;
    const id = seedId(`financial-record:${i}`);
    insertRecord(db, 'financial-records', id, {
      record_id: id,
      type: isExpense ? 'expense' : 'income',
      status,
      record_date: isoDate(dateMs),
      due_date: isoDate(dateMs + 10 * DAY),
      amount,
      category_name: refund ? '订单退款' : isExpense ? pick(['地接费用', '交通费用', '酒店住宿', '门票费用']) : pick(['团费收入', '尾款收入', '定金收入']),
      source_service: i % 3 === 0 ? 'enterprise-desktop-2.0' : 'order-service',
      order_id: seedId(`order:${Math.floor(i / 2)}`),
      order_no: orderNo,
      project_name: product.product_name,
      product_name: product.product_name,
      departure_name: `${product.product_name} ${isoDate(departureMs)} 团`,
      departure_date: isoDate(departureMs),
      tour_mode: i % 5 === 0 ? 'scattered' : 'group',
      tourist_count: 1 + (i % 4),
      customer_name: isExpense && !refund ? '' : customer.name,
      counterparty: isExpense && !refund ? pick(['云南山水地接社', '国航北京分公司', '丽江古城酒店', '三亚湾度假酒店']) : '',
      description: refund ? `${customer.name}退款` : isExpense ? `${product.product_name}成本支出` : `${customer.name}团费`,
      remark: '',
      audit_remark: status === 'rejected' ? '金额与凭证不符' : '',
      store_id: storeId(seller.store),
      store_name_snapshot: storeNames.get(storeId(seller.store)) ?? '',
      employee_id: employeeId(seller.username),
      employee_name: seller.name,
      operator_name: seller.name,
      auditor_name: status === 'confirmed' || status === 'rejected' ? '李静' : '',
      confirmed_by_name: status === 'confirmed' ? '李静' : '',
      ticket_no: status === 'confirmed' ? `PJ${String(100000 + i)}` : '',
      payment_method: method,
      payment_method_label: methodLabel,
      settlement_amount: isExpense ? 0 : Math.round(amount * 0.78),
      optional_package_settlement_amount: 0,
      coupon_discount: !isExpense && i % 6 === 0 ? 100 : 0,
      outstanding_amount: !isExpense && status === 'pending' ? Math.round(amount * 0.3) : 0,
      created_at: new Date(dateMs).toISOString(),
    });
  }

  // Todos: a few per user; one read-only system todo each, one completed.
  const todoDefs = [
    { title: '回访上周出团客户', description: '电话回访并记录满意度', priority: 'medium', days: 1, time: 'T10:00:00+08:00', readonly: false, completed: false, source: 'follow_up' },
    { title: '审批团期成本报账', description: '', priority: 'high', days: 0, time: 'T15:30:00+08:00', readonly: true, completed: false, source: 'approval' },
    { title: '整理本周合同归档', description: '', priority: 'low', days: 3, time: '', readonly: false, completed: false, source: 'manual' },
    { title: '确认三亚团房态', description: '与酒店确认房间数量', priority: 'urgent', days: 2, time: 'T09:00:00+08:00', readonly: false, completed: false, source: 'manual' },
    { title: '提交月度工作总结', description: '已提交', priority: 'medium', days: -1, time: 'T18:00:00+08:00', readonly: false, completed: true, source: 'manual' },
  ];
  for (const username of usernames) {
    todoDefs.forEach((t, i) => {
      const id = seedId(`todo:${username}:${i}`);
      insertRecord(db, 'todos', id, {
        todo_id: id,
        owner_user_id: userId(username),
        title: t.title,
        description: t.description,
        completed: t.completed,
        readonly: t.readonly,
        due_date: `${isoDate(nowMs + t.days * DAY)}${t.time}`,
        priority: t.priority,
        source: t.source,
        created_at: now,
      });
    });
  }

  // Inbox messages: unread ones per user for the bell.
  usernames.forEach((username, u) => {
    const count = 3 + (u % 3) * 2;
    for (let i = 0; i < count; i++) {
      const id = seedId(`message:${username}:${i}`);
      insertRecord(db, 'messages', id, {
        message_id: id,
        recipient_user_id: userId(username),
        title: i % 2 ? '订单待确认提醒' : '系统通知',
        content: i % 2 ? '您有新的订单待确认，请及时处理。' : '桌面端已更新至 2.0 版本。',
        type_code: i % 2 ? 'order' : 'system',
        type_name: i % 2 ? '订单通知' : '系统通知',
        channels: ['internal'],
        is_read: i >= count - 1,
        status: 'sent',
        created_at: new Date(nowMs - i * 3600 * 1000).toISOString(),
      });
    }
  });
}
