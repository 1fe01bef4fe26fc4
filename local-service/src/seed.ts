// The demo tenant itself: the agency's record, the five built-in roles and two custom ones,
// and one account per role. Everything else is seeded by its family (families/index.ts).
// Identifiers come from ids.ts.
import type { DB } from './db.ts';
import { hashPassword } from './auth.ts';
import { allPermissionCodes, menusFor } from './catalogue.ts';
import type { Family } from './families/family.ts';
import { insertRecord, type Doc } from './records.ts';

import { departmentId, employeeId, ENTERPRISE_ID, roleId, seedId, storeId, userId } from './ids.ts';

export { departmentId, employeeId, ENTERPRISE_ID, roleId, seedId, storeId, userId };

const storeManagerCodes = [
  'dashboard.view', 'message.view', 'message.read', 'employee.view', 'employee.sales_statistics_view', 'account.view',
  'account.create_store', 'store.view', 'store.statistics.view', 'store.profile.update', 'store.member.view',
  'store.member.manage', 'customer.view', 'customer.view_store', 'customer.create', 'customer.update',
  'customer.export', 'customer.follow_up', 'customer.batch_assign', 'customer_balance.view', 'customer_pool.view',
  'customer_pool.claim', 'intent_customer.view', 'intent_customer.create', 'intent_customer.update',
  'intent_customer.assign', 'intent_customer.follow_up', 'intent_customer.convert', 'coupon.view', 'coupon.distribute',
  'coupon.redeem', 'gift.view', 'coupon_package.view', 'huixiao.view', 'huixiao.invite', 'huixiao.checkin',
  'huixiao.stats', 'premium_customer.view', 'product.view', 'tour_departure.view', 'scattered_tour_plan.view',
  'ground_agent.view', 'order.view', 'order.view_store', 'order.create', 'order.create_store_customers',
  'order.update', 'order.export', 'order.refund.view', 'order.refund.create', 'order.payment_voucher.view',
  'order.payment_voucher.upload', 'goods.view', 'goods.purchase.view', 'goods.inventory.view', 'goods_order.view',
  'goods_order.create', 'goods_order.payment', 'goods_order.fulfill', 'attendance.view', 'attendance.create',
  'attendance.adjustment.create', 'work_report.view', 'work_report.create', 'work_report.review', 'approval.view',
  'approval.create', 'approval.decide', 'leave.view', 'leave.create', 'department.view', 'ticket.view',
  'ticket.create', 'ticket.reply',
];

// Deliberately without dashboard.view: the staff workbench itself is closed to this role.
const staffCodes = [
  'message.view', 'message.read', 'customer.view', 'customer.create', 'customer.update', 'customer.follow_up',
  'customer_pool.view', 'customer_pool.claim', 'intent_customer.view', 'intent_customer.create',
  'intent_customer.update', 'intent_customer.follow_up', 'product.view', 'tour_departure.view', 'order.view',
  'order.create', 'order.refund.view', 'attendance.view', 'attendance.create', 'work_report.view',
  'work_report.create', 'approval.view', 'approval.create', 'leave.view', 'leave.create',
];

const financeCodes = [
  'dashboard.view', 'message.view', 'message.read', 'customer.view', 'customer.view_all', 'customer_balance.view',
  'customer_balance.adjust', 'order.view', 'order.view_all', 'order.export', 'order.refund.view',
  'order.payment_voucher.view', 'finance.view', 'finance.create', 'finance.update', 'finance.export', 'finance.audit',
  'finance.payable.view', 'finance.payable.pay', 'finance.payment_voucher.view', 'finance.payment_voucher.upload',
  'finance.order_settlement.view', 'finance.order_settlement.precheck', 'finance.order_settlement.finalize',
  'finance.order_settlement.revise', 'finance.product_base_cost.view', 'finance.receiving_account.view',
  'finance.receiving_account.manage', 'finance.receiving_account.use', 'finance.receiving_account.reconcile',
  'payment.channel.view', 'payment.transaction.view', 'payment.transaction.query', 'payment.callback.view',
  'payment.merchant.view', 'payment.merchant.sensitive.view', 'tour_cost_claim.view', 'finance.payable.audit', 'receivable_plan.view', 'salary.view',
  'salary.create', 'salary.update', 'salary.export', 'salary.pay', 'invoice.view', 'invoice.create',
  'invoice.update', 'invoice.export', 'approval.view', 'approval.create', 'attendance.view', 'attendance.create',
  'work_report.view', 'work_report.create', 'leave.view', 'leave.create', 'tour_departure.view', 'ground_agent.view',
];

const plannerCodes = [
  'dashboard.view', 'message.view', 'message.read', 'product.view', 'product.settlement_price', 'product.create',
  'product.update', 'product.export', 'product.type_setting', 'file.view', 'file.create', 'employee.view', 'tour_departure.view',
  'tour_departure.create', 'tour_departure.update', 'tour_departure.export', 'tour_departure.capacity_confirm',
  'scattered_tour_plan.view', 'scattered_tour_plan.confirm', 'store.view', 'ground_agent.view', 'ground_agent.create',
  'ground_agent.update', 'ground_agent.bank_account.view', 'ground_agent.bank_account.manage', 'ground_vehicle.view',
  'ground_vehicle.create', 'ground_vehicle.update', 'tour_cost_claim.create', 'tour_cost_claim.view',
  'tour_cost_claim.withdraw', 'finance.product_base_cost.view', 'finance.product_base_cost.manage', 'order.view',
  'order.view_all', 'attendance.view', 'attendance.create', 'work_report.view', 'work_report.create',
  'approval.view', 'approval.create', 'leave.view', 'leave.create',
];

// A tenant's own role. It holds goods.view but its menus lack /goods/products (as a role
// edited by another client may), so the goods pages stay closed to it.
const customCodes = [
  'dashboard.view', 'message.view', 'customer.view', 'customer.create', 'customer.follow_up', 'intent_customer.view',
  'intent_customer.create', 'intent_customer.follow_up', 'product.view', 'order.view', 'order.create', 'goods.view',
  'goods_order.view', 'goods_order.create',
];

// A tenant's own role whose users sign in with a profile that lists no codes (as an older
// account record may): clients then read the codes from the role record.
const receptionCodes = [
  'dashboard.view', 'message.view', 'message.read', 'customer.view', 'customer.create', 'customer.follow_up',
  'intent_customer.view', 'intent_customer.create', 'product.view', 'order.view', 'order.create', 'coupon.view',
  'gift.view', 'employee.view', 'role.view', 'settings.view',
];

// A tenant's own role for the people office: it may edit roles and accounts and reset
// passwords, but is no administrator, so the service's privilege rules apply to it.
const hrCodes = [
  'dashboard.view', 'employee.view', 'employee.create', 'employee.update', 'employee.delete', 'employee.import',
  'employee.export', 'employee.sales_statistics_view', 'employee.sales_task', 'account.view', 'account.update',
  'account.reset_password', 'role.view', 'role.create', 'role.update', 'store.view', 'department.view',
];

// Roles with part of a job's rights, as tenants cut them: each right they hold must work with
// nothing beside it.
// The till: goods orders, seen and paid, nothing else.
const cashierCodes = ['goods_order.view', 'goods_order.payment'];

// Customers, leads and tour orders, without employee, supplier or ground-agent rights.
const salesClerkCodes = [
  'message.view', 'message.read', 'customer.view', 'customer.create', 'customer.update', 'customer.follow_up',
  'customer_pool.view', 'customer_pool.claim', 'customer_balance.view', 'intent_customer.view', 'intent_customer.create',
  'intent_customer.update', 'intent_customer.follow_up', 'intent_customer.convert', 'product.view', 'tour_departure.view',
  'order.view', 'order.create', 'order.update', 'order.refund.view', 'order.refund.create',
];

// The ledger, payables and receipts, without uploading payment vouchers (and without the account rights).
const financeClerkCodes = [
  'message.view', 'finance.view', 'finance.create', 'finance.update', 'finance.export', 'finance.payable.view',
  'finance.payable.pay', 'finance.payment_voucher.view', 'order.view', 'order.view_all', 'order.payment_voucher.view',
  'customer.view', 'customer.view_all', 'customer_balance.view', 'tour_departure.view',
];

const roles = [
  { code: 'admin', name: '管理员', description: '拥有全部桌面端权限', codes: allPermissionCodes, sort: 1, system: true },
  { code: 'store_manager', name: '店长', description: '管理所属门店的员工、客户与业务', codes: storeManagerCodes, sort: 2, system: true },
  {
    code: 'staff', name: '员工', description: '处理日常客户、订单与办公业务', codes: staffCodes, sort: 3, system: true,
    menus: menusFor(staffCodes).filter((m) => m !== '/dashboard'),
  },
  { code: 'finance', name: '财务', description: '处理收支、对账与财务业务', codes: financeCodes, sort: 4, system: true },
  { code: 'planner', name: '计调', description: '处理线路、团期、资源与成本业务', codes: plannerCodes, sort: 5, system: true },
  {
    code: 'sales_consultant', name: '销售顾问', description: '门店销售顾问（自定义角色）', codes: customCodes, sort: 10, system: false,
    menus: menusFor(customCodes).filter((m) => m !== '/goods/products'),
  },
  { code: 'reception', name: '前台接待', description: '门店前台接待（自定义角色）', codes: receptionCodes, sort: 11, system: false },
  { code: 'hr_specialist', name: '人事专员', description: '维护员工、账号与角色（自定义角色）', codes: hrCodes, sort: 12, system: false },
  { code: 'cashier', name: '收银员', description: '商品订单收银（自定义角色）', codes: cashierCodes, sort: 13, system: false },
  { code: 'sales_clerk', name: '销售文员', description: '客户、线索与旅游订单（自定义角色）', codes: salesClerkCodes, sort: 14, system: false },
  { code: 'finance_clerk', name: '财务文员', description: '记账、应付与收款，不上传付款凭证（自定义角色）', codes: financeClerkCodes, sort: 15, system: false },
] as const;

export const demoUsers = [
  { username: 'admin', real_name: '系统管理员', role: 'admin', is_root: true, store: 'chaoyang', department: 'office', phone: '13800138001' },
  { username: 'manager', real_name: '王海燕', role: 'store_manager', is_root: false, store: 'haidian', department: 'store-sales', phone: '13800138002' },
  { username: 'finance', real_name: '李静', role: 'finance', is_root: false, store: 'chaoyang', department: 'finance', phone: '13800138003' },
  { username: 'staff', real_name: '张伟', role: 'staff', is_root: false, store: 'haidian', department: 'store-sales', phone: '13800138004' },
  { username: 'custom', real_name: '赵敏', role: 'sales_consultant', is_root: false, store: 'chaoyang', department: 'sales', phone: '13800138005' },
  // Root account whose role is the store manager's: administrator by the root rule.
  { username: 'rootmanager', real_name: '刘建国', role: 'store_manager', is_root: true, store: 'chaoyang', department: 'office', phone: '13800138006' },
  // Its profile lists no permission codes; the server still applies its role's codes.
  { username: 'nocodes', real_name: '陈晓', role: 'reception', is_root: false, store: 'haidian', department: 'store-sales', phone: '13800138007', profileCodes: false },
  // Plans departures, tour products and ground agents.
  { username: 'planner', real_name: '钱立', role: 'planner', is_root: false, store: 'chaoyang', department: 'office', phone: '13800138008' },
] as const;

/**
 * Accounts that take no part in the demo business (no employee record, no sales): listed
 * apart so the families' demo data, drawn per entry of demoUsers, stays as it is.
 */
export const delegateUsers = [
  { username: 'hr', real_name: '孙丽', role: 'hr_specialist', is_root: false, store: 'chaoyang', department: 'office', phone: '13800138008' },
] as const;

/**
 * Accounts of the roles with partial rights: employees (an order's handler is its employee),
 * but outside the demo business, so the families' demo data stays as it is.
 */
export const partialUsers = [
  { username: 'cashier', real_name: '吴芳', role: 'cashier', is_root: false, store: 'haidian', department: 'store-sales', phone: '13800138010' },
  { username: 'salesclerk', real_name: '郑浩', role: 'sales_clerk', is_root: false, store: 'haidian', department: 'store-sales', phone: '13800138011' },
  { username: 'financeclerk', real_name: '冯雪', role: 'finance_clerk', is_root: false, store: 'chaoyang', department: 'finance', phone: '13800138012' },
] as const;

const signInUsers = [...demoUsers, ...delegateUsers, ...partialUsers];


/** Users that take part in sales (orders, customers, ledger rows), with their store key. */
export const demoSellers = demoUsers
  .filter((u) => ['store_manager', 'staff', 'sales_consultant', 'reception'].includes(u.role))
  .map((u) => ({ username: u.username, name: u.real_name, store: u.store }));

/** What a family's seed gets besides the database. */
export interface SeedContext {
  /** The moment of seeding: ISO text and milliseconds. Demo dates lie around it. */
  now: string;
  nowMs: number;
  /** One fixed pseudo-random sequence, drawn from by the families in their order. */
  random: () => number;
}

/** Small deterministic generator (mulberry32), so every seed gives the same data. */
export function seededRandom(seedValue: number): () => number {
  let a = seedValue >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const RANDOM_SEED = 20260315;

/** The day of seeding that the demo dates depend on, in UTC and in the business time zone. */
export function seedDay(ms: number): string {
  const day = (at: number) => new Date(at).toISOString().slice(0, 10);
  return `${day(ms)}/${day(ms + 8 * 3600 * 1000)}`;
}

const hashCache = new Map<string, Promise<string[]>>();

export function isSeeded(db: DB): boolean {
  return db.prepare("SELECT 1 FROM meta WHERE key = 'seeded'").get() !== undefined;
}

/** Seeds the tenant, its roles and users, then every family in order, in one transaction. */
export async function seed(db: DB, demoPassword: string, passwordCost: number, families: readonly Pick<Family, 'seed'>[]): Promise<void> {
  const known = new Set(allPermissionCodes);
  for (const r of roles) {
    const unknown = r.codes.filter((c) => !known.has(c));
    if (unknown.length) throw new Error(`role ${r.code} holds codes outside the catalogue: ${unknown.join(', ')}`);
  }
  // Hash outside the transaction: scrypt is asynchronous. Resets reuse the hashes of the
  // first seed of this process (each user still has a salt of their own).
  const key = `${passwordCost}:${demoPassword}`;
  let pending = hashCache.get(key);
  if (!pending) {
    pending = Promise.all(signInUsers.map(() => hashPassword(demoPassword, passwordCost)));
    hashCache.set(key, pending);
  }
  const hashes = await pending;
  const nowMs = Date.now();
  const now = new Date(nowMs).toISOString();

  db.transaction(() => {
    insertRecord(db, 'enterprise', ENTERPRISE_ID, {
      enterprise_id: ENTERPRISE_ID,
      name: '青禾国际旅行社有限公司',
      enterprise_name: '青禾国际旅行社有限公司',
      short_name: '青禾旅行',
      contact_phone: '010-85001234',
      contact_email: 'service@qinghe-travel.example',
      address: '北京市朝阳区建国路 88 号',
      description: '本地演示租户',
      logo: '',
      receipt_print_settings: receiptPrintSettings(),
      departure_capacity_manual_confirmation: true,
      // Monthly revenue target of the dashboards, in yuan.
      monthly_target: 600000,
      created_at: now,
    });
    for (const r of roles) {
      const codes = [...r.codes];
      insertRecord(db, 'roles', roleId(r.code), {
        role_id: roleId(r.code),
        code: r.code,
        name: r.name,
        description: r.description,
        permissions: codes,
        menus: 'menus' in r ? [...r.menus] : menusFor(codes),
        sort: r.sort,
        status: 'active',
        is_system: r.system,
        created_at: now,
      });
    }
    const insertUser = db.prepare(
      `INSERT INTO users (user_id, username, password_hash, real_name, employee_id, phone, avatar, role_id, is_root,
         status, store_id, department_id, created_at, profile_codes)
       VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, 'active', ?, ?, ?, ?)`,
    );
    signInUsers.forEach((u, i) => {
      insertUser.run(
        userId(u.username), u.username, hashes[i], u.real_name, employeeId(u.username), u.phone, roleId(u.role),
        u.is_root ? 1 : 0, storeId(u.store), departmentId(u.department), now, 'profileCodes' in u && !u.profileCodes ? 0 : 1,
      );
    });
    const context: SeedContext = { now, nowMs, random: seededRandom(RANDOM_SEED) };
    for (const family of families) family.seed?.(db, context);
    db.prepare("INSERT INTO meta (key, value) VALUES ('seeded', ?)").run(now);
  })();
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
