// The demo data behind the pickers and the catalogue look-up: employees (one per account and
// more without one), tour products, coupon batches and gifts.
import type { DB } from '../../db.ts';
import { getRecord, insertRecord, type Doc } from '../../records.ts';
import { demoSellers, demoUsers, departmentId, partialUsers, employeeId, roleId, seedId, storeId, userId, type SeedContext } from '../../seed.ts';

const DAY = 24 * 3600 * 1000;
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

/** Employees without a login account (look-ups, status filters, paging). */
const extraEmployees = [
  '孙丽', '周强', '吴娜', '郑磊', '冯静', '何军', '高洋', '林艳', '罗杰', '梁涛', '宋明', '唐超', '许芳', '韩伟', '曹敏',
  '邓勇', '彭丹', '曾辉',
];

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

export function seedCatalogueLists(db: DB, { now, nowMs, random: rnd }: SeedContext): void {
  const pick = <T>(list: readonly T[]) => list[Math.floor(rnd() * list.length)];
  const text = (collection: string, id: string, field: string) => String(getRecord(db, collection, id)?.data[field] ?? '');
  const storeName = (key: string) => text('stores', storeId(key), 'store_name');
  const departmentName = (key: string) => text('departments', departmentId(key), 'name');
  const roleName = (code: string) => text('roles', roleId(code), 'name');

  [...demoUsers, ...partialUsers].forEach((u, i) => {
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
      role_name: roleName(u.role),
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

  // Tour products: 25, so that a look-up of 20 per page has two pages.
  const products: Doc[] = destinations.map(([region, city, title], i) => {
    const id = seedId(`product:${i}`);
    const price = 1280 + Math.round(rnd() * 60) * 100;
    const status = i === 22 ? 'draft' : i === 23 || i === 24 ? 'inactive' : 'active';
    const days = Number(/(\d+) 日/.exec(title)?.[1] ?? 3);
    const leader = pick(demoSellers);
    return insertRecord(db, 'products', id, {
      product_id: id,
      product_no: `XL${String(1001 + i)}`,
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
      leader_id: employeeId(leader.username),
      leader_name: leader.name,
      cover_image: '',
      overview: `${city}精选线路，含往返交通与全程住宿。`,
      highlights: '',
      includes: '往返交通、住宿、行程内门票',
      excludes: '个人消费',
      notes: '',
      description: '',
      price_options: [
        { id: seedId(`product:${i}:price:1`), description: '成人价', price, settlement_price: Math.round(price * 0.78), is_default: true, status: 'active', sort: 1 },
        { id: seedId(`product:${i}:price:2`), description: '儿童价', price: Math.round(price * 0.6), settlement_price: Math.round(price * 0.5), is_default: false, status: 'active', sort: 2 },
      ],
      optional_fee_packages: [],
      itineraries: Array.from({ length: Math.min(days, 3) }, (_, d) => ({
        id: seedId(`product:${i}:day:${d + 1}`), day_number: d + 1, title: `第 ${d + 1} 天`, transportation: '', accommodation: '', meals: '', attractions: '', description: '',
      })),
      created_at: now,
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
    const id = seedId(`coupon-batch:${i}`);
    const specified = i === 3;
    const applicable = specified ? products.filter((p) => p.tour_type === '出境游').map((p) => p.product_id) : [];
    const total = 100 + i * 50;
    insertRecord(db, 'coupon-batches', id, {
      batch_id: id, name, type, discount_value: value, min_order_amount: min, total_count: total,
      claimed_count: Math.floor(total * rnd() * 0.6), start_date: isoDate(nowMs - 30 * DAY), end_date: isoDate(nowMs + 60 * DAY),
      status, applicable_products: applicable, applicable_routes: applicable,
      rules: { scope_mode: specified ? 'specified' : 'all', scope: specified ? '指定线路' : '全部线路', applicable_products: applicable, applicable_routes: applicable, description: '' },
      created_at: now,
    });
  });

  // Gifts.
  const giftDefs = [
    ['旅行收纳六件套', 'physical', 120, 200, 'active'], ['定制保温杯', 'physical', 80, 150, 'active'],
    ['景区门票兑换码', 'virtual', 300, 500, 'active'], ['旅行颈枕', 'physical', 0, 100, 'sold_out'],
    ['机场贵宾厅券', 'virtual', 20, 800, 'expired'], ['品牌雨伞', 'physical', 60, 80, 'inactive'],
  ] as const;
  giftDefs.forEach(([name, type, stock, points, status], i) => {
    const id = seedId(`gift:${i}`);
    insertRecord(db, 'coupon-gifts', id, {
      gift_id: id, name, type, stock_count: stock, points_cost: points, claim_end_at: `${isoDate(nowMs + 90 * DAY)}T23:59:59+08:00`,
      status, description: `${name}，门店领取`, created_at: now,
    });
  });
}
