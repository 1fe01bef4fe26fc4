// The demo tenant: one agency with stores, departments, the five built-in roles, a custom
// role and one account per role. Identifiers are derived from names so that they are the
// same on every start and after every reset.
import crypto from 'node:crypto';
import type { DB } from './db.ts';
import { nowISO } from './db.ts';
import { hashPassword } from './auth.ts';
import { allPermissionCodes, menusFor } from './catalogue.ts';
import { insertRecord } from './records.ts';
import { receiptPrintSettings, seedBusiness } from './seed-business.ts';

export function seedId(name: string): string {
  const h = crypto.createHash('sha1').update(`mirovel-local-service:${name}`).digest();
  h[6] = (h[6] & 0x0f) | 0x50;
  h[8] = (h[8] & 0x3f) | 0x80;
  const x = h.subarray(0, 16).toString('hex');
  return `${x.slice(0, 8)}-${x.slice(8, 12)}-${x.slice(12, 16)}-${x.slice(16, 20)}-${x.slice(20, 32)}`;
}

export const ENTERPRISE_ID = seedId('enterprise');

const stores = [
  { key: 'chaoyang', store_name: '朝阳总店', store_code: 'BJ-CY', phone: '010-85001234', address: '北京市朝阳区建国路 88 号', is_primary: true, status: 'active', sort: 1 },
  { key: 'haidian', store_name: '海淀门店', store_code: 'BJ-HD', phone: '010-62005678', address: '北京市海淀区中关村大街 27 号', is_primary: false, status: 'active', sort: 2 },
  { key: 'tongzhou', store_name: '通州门店', store_code: 'BJ-TZ', phone: '010-81009876', address: '北京市通州区新华大街 15 号', is_primary: false, status: 'inactive', sort: 3 },
] as const;

const departments = [
  { key: 'office', name: '总经办', description: '公司管理与行政', parent: null, sort: 1 },
  { key: 'sales', name: '销售部', description: '门店销售与客户服务', parent: null, sort: 2 },
  { key: 'store-sales', name: '门店销售组', description: '各门店一线销售', parent: 'sales', sort: 1 },
  { key: 'planning', name: '计调部', description: '线路、团期与地接资源', parent: null, sort: 3 },
  { key: 'finance', name: '财务部', description: '收支、对账与薪资', parent: null, sort: 4 },
  { key: 'archive', name: '市场推广组', description: '已撤销的推广小组', parent: 'sales', sort: 2, status: 'inactive' },
] as const;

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
  'payment.merchant.view', 'tour_cost_claim.view', 'finance.payable.audit', 'receivable_plan.view', 'salary.view',
  'salary.create', 'salary.update', 'salary.export', 'salary.pay', 'invoice.view', 'invoice.create',
  'invoice.update', 'invoice.export', 'approval.view', 'approval.create', 'attendance.view', 'attendance.create',
  'work_report.view', 'work_report.create', 'leave.view', 'leave.create',
];

const plannerCodes = [
  'dashboard.view', 'message.view', 'message.read', 'product.view', 'product.settlement_price', 'product.create',
  'product.update', 'product.export', 'product.type_setting', 'file.view', 'file.create', 'tour_departure.view',
  'tour_departure.create', 'tour_departure.update', 'tour_departure.export', 'tour_departure.capacity_confirm',
  'scattered_tour_plan.view', 'scattered_tour_plan.confirm', 'ground_agent.view', 'ground_agent.create',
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
] as const;

/** Employees without a login account (look-ups, status filters, paging). */
const extraEmployees = [
  '孙丽', '周强', '吴娜', '郑磊', '冯静', '何军', '高洋', '林艳', '罗杰', '梁涛', '宋明', '唐超', '许芳', '韩伟', '曹敏',
  '邓勇', '彭丹', '曾辉',
];

export const roleId = (code: string) => seedId(`role:${code}`);
export const storeId = (key: string) => seedId(`store:${key}`);
export const departmentId = (key: string) => seedId(`department:${key}`);
export const userId = (username: string) => seedId(`user:${username}`);
export const employeeId = (username: string) => seedId(`employee:${username}`);

const hashCache = new Map<string, Promise<string[]>>();

export function isSeeded(db: DB): boolean {
  return db.prepare("SELECT 1 FROM meta WHERE key = 'seeded'").get() !== undefined;
}

export async function seed(db: DB, demoPassword: string): Promise<void> {
  const known = new Set(allPermissionCodes);
  for (const r of roles) {
    const unknown = r.codes.filter((c) => !known.has(c));
    if (unknown.length) throw new Error(`role ${r.code} holds codes outside the catalogue: ${unknown.join(', ')}`);
  }
  // Hash outside the transaction: scrypt is asynchronous. Resets reuse the hashes of the
  // first seed of this process (each user still has a salt of their own).
  const key = demoPassword;
  let pending = hashCache.get(key);
  if (!pending) {
    pending = Promise.all(demoUsers.map(() => hashPassword(demoPassword)));
    hashCache.set(key, pending);
  }
  const hashes = await pending;
  const now = nowISO();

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
    const managerOf: Record<string, string> = { haidian: 'manager', chaoyang: 'admin' };
    for (const s of stores) {
      const manager = managerOf[s.key];
      insertRecord(db, 'stores', storeId(s.key), {
        store_id: storeId(s.key),
        store_name: s.store_name,
        store_code: s.store_code,
        phone: s.phone,
        status: s.status,
        sort: s.sort,
        is_primary: s.is_primary,
        address: s.address,
        manager_employee_id: manager ? employeeId(manager) : '',
        manager_user_id: manager ? userId(manager) : '',
        employee_count: demoUsers.filter((u) => u.store === s.key).length,
        created_at: now,
      });
    }
    for (const d of departments) {
      const parent = d.parent ? departments.find((x) => x.key === d.parent) : undefined;
      insertRecord(db, 'departments', departmentId(d.key), {
        department_id: departmentId(d.key),
        name: d.name,
        description: d.description,
        parent_id: parent ? departmentId(parent.key) : '',
        parent_name: parent ? parent.name : '',
        leader_id: d.key === 'office' ? employeeId('admin') : d.key === 'finance' ? employeeId('finance') : '',
        sort: d.sort,
        status: 'status' in d ? d.status : 'active',
        employee_count: demoUsers.filter((u) => u.department === d.key).length,
        created_at: now,
        updated_at: now,
      });
    }
    const insertUser = db.prepare(
      `INSERT INTO users (user_id, username, password_hash, real_name, employee_id, phone, avatar, role_id, is_root,
         status, store_id, department_id, created_at, profile_codes)
       VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, 'active', ?, ?, ?, ?)`,
    );
    const storeName = (key: string) => stores.find((s) => s.key === key)?.store_name ?? '';
    const departmentName = (key: string) => departments.find((d) => d.key === key)?.name ?? '';
    const roleOf = (code: string) => roles.find((r) => r.code === code);
    demoUsers.forEach((u, i) => {
      insertUser.run(
        userId(u.username), u.username, hashes[i], u.real_name, employeeId(u.username), u.phone, roleId(u.role),
        u.is_root ? 1 : 0, storeId(u.store), departmentId(u.department), now, 'profileCodes' in u && !u.profileCodes ? 0 : 1,
      );
      insertRecord(db, 'employees', employeeId(u.username), {
        employee_id: employeeId(u.username),
        user_id: userId(u.username),
        username: u.username,
        account_status: 'active',
        employee_no: `QH${String(1001 + i)}`,
        name: u.real_name,
        gender: i % 2 ? 'female' : 'male',
        phone: u.phone,
        email: `${u.username}@qinghe-travel.example`,
        role_id: roleId(u.role),
        role_code: u.role,
        role_name: roleOf(u.role)?.name ?? '',
        department_id: departmentId(u.department),
        department_name: departmentName(u.department),
        store_ids: [storeId(u.store)],
        primary_store_id: storeId(u.store),
        primary_store_name: storeName(u.store),
        is_root: u.is_root,
        status: 'active',
        entry_date: `202${i % 5}-0${1 + (i % 9)}-15`,
        monthly_target: 80000,
        customer_satisfaction: 0.92,
        avatar: '',
        created_at: now,
      });
    });
    extraEmployees.forEach((name, i) => {
      const key = `extra-${i}`;
      const store = i % 3 === 0 ? 'chaoyang' : 'haidian';
      const department = ['sales', 'store-sales', 'planning', 'finance'][i % 4];
      insertRecord(db, 'employees', employeeId(key), {
        employee_id: employeeId(key),
        user_id: '',
        username: '',
        account_status: '',
        employee_no: `QH${String(2001 + i)}`,
        name,
        gender: i % 2 ? 'male' : 'female',
        phone: `137${String(20000000 + i * 104729).slice(0, 8)}`,
        email: '',
        role_id: roleId('staff'),
        role_code: 'staff',
        role_name: '员工',
        department_id: departmentId(department),
        department_name: departmentName(department),
        store_ids: [storeId(store)],
        primary_store_id: storeId(store),
        primary_store_name: storeName(store),
        is_root: false,
        // Every fifth has left, one is on probation, one suspended.
        status: i % 5 === 4 ? 'resigned' : i === 1 ? 'probation' : i === 7 ? 'suspended' : 'active',
        entry_date: `2024-${String(1 + (i % 12)).padStart(2, '0')}-01`,
        monthly_target: 50000,
        customer_satisfaction: 0.88,
        avatar: '',
        created_at: now,
      });
    });
    seedBusiness(
      db,
      {
        seedId,
        storeId,
        userId,
        employeeId,
        sellers: demoUsers
          .filter((u) => ['store_manager', 'staff', 'sales_consultant', 'reception'].includes(u.role))
          .map((u) => ({ username: u.username, name: u.real_name, store: u.store })),
        usernames: demoUsers.map((u) => u.username),
        storeNames: Object.fromEntries(stores.map((s) => [s.key, s.store_name])),
      },
      Date.now(),
    );
    db.prepare("INSERT INTO meta (key, value) VALUES ('seeded', ?)").run(now);
  })();
}
