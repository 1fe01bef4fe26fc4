// Business demo data behind the workbenches, the look-ups and the ledger: tour products,
// coupon batches and gifts, customers, financial records, todos and inbox messages.
// Generated from a fixed pseudo-random sequence; dates lie around the day of seeding so
// that "today", "this week" and "this month" always have figures.
import type { DB } from './db.ts';
import { insertRecord, type Doc } from './records.ts';

export interface SeedPeople {
  seedId: (name: string) => string;
  storeId: (key: string) => string;
  userId: (username: string) => string;
  employeeId: (username: string) => string;
  /** Employees that take part in sales, with their store key. */
  sellers: { username: string; name: string; store: string }[];
  /** Every sign-in name, for per-user todos and messages. */
  usernames: string[];
  storeNames: Record<string, string>;
}

/** Small deterministic generator (mulberry32), so every seed gives the same data. */
function random(seedValue: number) {
  let a = seedValue >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const DAY = 24 * 3600 * 1000;
export const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

const destinations = [
  ['云南', '昆明', '大理丽江双飞 6 日游'], ['海南', '三亚', '三亚亲子度假 5 日游'], ['四川', '成都', '九寨沟黄龙 5 日游'],
  ['西藏', '拉萨', '拉萨林芝 7 日游'], ['新疆', '乌鲁木齐', '北疆环线 8 日游'], ['广西', '桂林', '桂林阳朔漓江 4 日游'],
  ['陕西', '西安', '西安兵马俑 3 日游'], ['福建', '厦门', '厦门鼓浪屿 4 日游'], ['浙江', '杭州', '杭州乌镇 3 日游'],
  ['湖南', '张家界', '张家界凤凰古城 5 日游'], ['贵州', '贵阳', '黄果树西江苗寨 5 日游'], ['甘肃', '敦煌', '丝路敦煌 6 日游'],
  ['日本', '东京', '日本本州经典 6 日游'], ['泰国', '曼谷', '曼谷芭提雅 6 日游'], ['新加坡', '新加坡', '新马 6 日游'],
  ['韩国', '首尔', '首尔济州 5 日游'], ['内蒙古', '呼伦贝尔', '呼伦贝尔草原 5 日游'], ['山东', '青岛', '青岛威海 4 日游'],
  ['河北', '承德', '承德避暑山庄 2 日游'], ['天津', '天津', '天津古文化街 1 日游'], ['黑龙江', '哈尔滨', '哈尔滨雪乡 5 日游'],
  ['江苏', '苏州', '苏州园林 2 日游'], ['安徽', '黄山', '黄山宏村 3 日游'], ['重庆', '重庆', '重庆长江三峡 5 日游'],
  ['埃及', '开罗', '埃及红海 10 日游'],
] as const;

// Types of the domestic routes; the foreign ones are 出境游.
const domesticTypes = ['国内游', '周边游', '跟团游', '自由行'];

export function seedBusiness(db: DB, people: SeedPeople, nowMs: number): void {
  const rnd = random(20260315);
  const pick = <T>(list: readonly T[]) => list[Math.floor(rnd() * list.length)];
  const created = new Date(nowMs).toISOString();

  // Tour products: 25, so that a look-up of 20 per page has two pages.
  const products: Doc[] = destinations.map(([region, city, title], i) => {
    const id = people.seedId(`product:${i}`);
    const price = 1280 + Math.round(rnd() * 60) * 100;
    const status = i === 22 ? 'draft' : i === 23 || i === 24 ? 'inactive' : 'active';
    const days = Number(/(\d+) 日/.exec(title)?.[1] ?? 3);
    const leader = pick(people.sellers);
    return insertRecord(db, 'products', id, {
      product_id: id,
      name: `${region}·${title}`,
      product_name: `${region}·${title}`,
      tour_type: (i >= 12 && i <= 15) || i === 24 ? '出境游' : domesticTypes[i % domesticTypes.length],
      line_type: days >= 5 ? '长线' : '短线',
      departure_city: '北京',
      destination: city,
      duration_days: days,
      duration: days,
      adult_price: price,
      price,
      settlement_price: Math.round(price * 0.78),
      status,
      product_status_code: status,
      leader_id: people.employeeId(leader.username),
      leader_name: leader.name,
      cover_image: '',
      overview: `${city}精选线路，含往返交通与全程住宿。`,
      highlights: '',
      includes: '往返交通、住宿、行程内门票',
      excludes: '个人消费',
      notes: '',
      description: '',
      price_options: [
        { id: people.seedId(`product:${i}:price:1`), description: '成人价', price, settlement_price: Math.round(price * 0.78), is_default: true, status: 'active', sort: 1 },
        { id: people.seedId(`product:${i}:price:2`), description: '儿童价', price: Math.round(price * 0.6), settlement_price: Math.round(price * 0.5), is_default: false, status: 'active', sort: 2 },
      ],
      optional_fee_packages: [],
      itineraries: Array.from({ length: Math.min(days, 3) }, (_, d) => ({
        id: people.seedId(`product:${i}:day:${d + 1}`), day_number: d + 1, title: `第 ${d + 1} 天`, transportation: '', accommodation: '', meals: '', attractions: '', description: '',
      })),
      created_at: created,
    }).data;
  });

  // Coupon batches.
  const batchDefs = [
    ['春季出游满减券', 'fixed', 200, 2000, 'active'], ['亲子游九折券', 'percentage', 0.9, 0, 'active'],
    ['老客户直减券', 'direct', 100, 0, 'active'], ['出境游满减券', 'fixed', 500, 8000, 'active'],
    ['会销专享折扣券', 'percentage', 0.85, 3000, 'pending'], ['国庆特惠券', 'fixed', 300, 3000, 'inactive'],
    ['新客体验券', 'direct', 50, 0, 'active'], ['周边游满减券', 'fixed', 80, 800, 'active'],
  ] as const;
  batchDefs.forEach(([name, type, value, min, status], i) => {
    const id = people.seedId(`coupon-batch:${i}`);
    const specified = i === 3;
    const applicable = specified ? products.filter((p) => p.tour_type === '出境游').map((p) => p.product_id) : [];
    const total = 100 + i * 50;
    insertRecord(db, 'coupon-batches', id, {
      batch_id: id, name, type, discount_value: value, min_order_amount: min, total_count: total,
      claimed_count: Math.floor(total * rnd() * 0.6), start_date: isoDate(nowMs - 30 * DAY), end_date: isoDate(nowMs + 60 * DAY),
      status, applicable_products: applicable, applicable_routes: applicable,
      rules: { scope_mode: specified ? 'specified' : 'all', scope: specified ? '指定线路' : '全部线路', applicable_products: applicable, applicable_routes: applicable, description: '' },
      created_at: created,
    });
  });

  // Gifts.
  const giftDefs = [
    ['旅行收纳六件套', 'physical', 120, 200, 'active'], ['定制保温杯', 'physical', 80, 150, 'active'],
    ['景区门票兑换码', 'virtual', 300, 500, 'active'], ['旅行颈枕', 'physical', 0, 100, 'sold_out'],
    ['机场贵宾厅券', 'virtual', 20, 800, 'expired'], ['品牌雨伞', 'physical', 60, 80, 'inactive'],
  ] as const;
  giftDefs.forEach(([name, type, stock, points, status], i) => {
    const id = people.seedId(`gift:${i}`);
    insertRecord(db, 'coupon-gifts', id, {
      gift_id: id, name, type, stock_count: stock, points_cost: points, claim_end_at: `${isoDate(nowMs + 90 * DAY)}T23:59:59+08:00`,
      status, description: `${name}，门店领取`, created_at: created,
    });
  });

  // Customers (internal: read by the workbench statistics for follow-ups and reminders).
  const surnames = ['王', '李', '张', '刘', '陈', '杨', '黄', '赵', '吴', '周', '徐', '孙', '马', '朱', '胡', '郭'];
  const givenNames = ['芳', '伟', '娜', '敏', '静', '丽', '强', '磊', '军', '洋', '勇', '艳', '杰', '涛', '明', '超'];
  const customers: Doc[] = Array.from({ length: 40 }, (_, i) => {
    const owner = people.sellers[i % people.sellers.length];
    const id = people.seedId(`customer:${i}`);
    const birthdayMs = nowMs + ((i % 9) - 2) * DAY;
    return insertRecord(db, 'customers', id, {
      customer_id: id,
      name: `${surnames[i % surnames.length]}${givenNames[(i * 7) % givenNames.length]}${i >= 16 ? givenNames[(i * 3) % givenNames.length] : ''}`,
      phone: `139${String(10000000 + i * 7919).slice(0, 8)}`,
      owner_employee_id: people.employeeId(owner.username),
      store_id: people.storeId(owner.store),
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
    const seller = people.sellers[i % people.sellers.length];
    const product = products[Math.floor(rnd() * 22)];
    const customer = customers.filter((c) => c.owner_employee_id === people.employeeId(seller.username))[i % 5] ?? customers[0];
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
    const id = people.seedId(`financial-record:${i}`);
    insertRecord(db, 'financial-records', id, {
      record_id: id,
      type: isExpense ? 'expense' : 'income',
      status,
      record_date: isoDate(dateMs),
      due_date: isoDate(dateMs + 10 * DAY),
      amount,
      category_name: refund ? '订单退款' : isExpense ? pick(['地接费用', '交通费用', '酒店住宿', '门票费用']) : pick(['团费收入', '尾款收入', '定金收入']),
      source_service: i % 3 === 0 ? 'enterprise-desktop-2.0' : 'order-service',
      order_id: people.seedId(`order:${Math.floor(i / 2)}`),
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
      store_id: people.storeId(seller.store),
      store_name_snapshot: people.storeNames[seller.store],
      employee_id: people.employeeId(seller.username),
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
  for (const username of people.usernames) {
    todoDefs.forEach((t, i) => {
      const id = people.seedId(`todo:${username}:${i}`);
      insertRecord(db, 'todos', id, {
        todo_id: id,
        owner_user_id: people.userId(username),
        title: t.title,
        description: t.description,
        completed: t.completed,
        readonly: t.readonly,
        due_date: `${isoDate(nowMs + t.days * DAY)}${t.time}`,
        priority: t.priority,
        source: t.source,
        created_at: created,
      });
    });
  }

  // Inbox messages: unread ones per user for the bell.
  people.usernames.forEach((username, u) => {
    const count = 3 + (u % 3) * 2;
    for (let i = 0; i < count; i++) {
      const id = people.seedId(`message:${username}:${i}`);
      insertRecord(db, 'messages', id, {
        message_id: id,
        recipient_user_id: people.userId(username),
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

/** The 16 receipt parameters in editor order, with their default sort and boldness. */
const receiptParameters: [string, string, number, boolean][] = [
  ['enterprise_name', '企业名称', 10, false], ['enterprise_phone', '企业电话', 140, false],
  ['enterprise_address', '企业地址', 150, false], ['order_no', '订单编号', 20, false], ['order_status', '订单状态', 30, false],
  ['customer_name', '客户姓名', 40, false], ['customer_phone', '客户电话', 50, false], ['product_name', '旅游线路', 60, false],
  ['departure_date', '出行日期', 70, false], ['tourist_count', '游客人数', 80, false], ['sales_name', '销售人员', 90, false],
  ['collection_status', '收款状态', 100, false], ['total_amount', '订单金额', 110, true], ['paid_amount', '已收金额', 120, true],
  ['outstanding_amount', '待收金额', 130, true], ['printed_at', '打印时间', 160, false],
];

const showFlag = (p: string) =>
  p === 'sales_name' ? 'show_sales' : `show_${p}`;

export function receiptPrintSettings(): Doc {
  return {
    line_width: 32,
    font_mode: 'normal',
    line_spacing: 30,
    left_margin: 0,
    feed_lines: 4,
    copies: 1,
    cut_paper: false,
    title: '青禾旅行收款小票',
    title_align: 'center',
    title_bold: true,
    footer: '请妥善保管本小票',
    show_divider: true,
    amount_bold: true,
    ...Object.fromEntries(receiptParameters.map(([p]) => [showFlag(p), true])),
    fields: receiptParameters.map(([p, label, sort, bold]) => ({
      id: p, label, parameter: p, prefix: '', suffix: '', align: 'right', bold, sort, visible: true,
    })),
    dividers: [
      { id: 'divider-header', after_field_id: '__header__', style: 'dashed', visible: true },
      { id: 'divider-amount', after_field_id: 'collection_status', style: 'dashed', visible: true },
      { id: 'divider-footer', after_field_id: '__footer__', style: 'dashed', visible: true },
    ],
  };
}
