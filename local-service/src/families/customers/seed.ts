// The customers' own demo data: tags and levels, the 40 workbench customers completed with
// sources, types, levels, owners, tags and travel history, 12 customers in the shared pool,
// relatives and follow-ups, and call recordings on the first customer's follow-ups.
import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';
import { demoSellers, employeeId, seedId, storeId, userId, type SeedContext } from '../../seed.ts';
import { seedRecordings } from './profile.ts';
import { CATEGORIES, CUSTOMERS, FOLLOW_UPS, RELATIVES, SOURCES, TAGS } from './rules.ts';

const DAY = 24 * 3600 * 1000;
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

export const tagId = (i: number) => seedId(`customer-tag:${i}`);
export const categoryId = (i: number) => seedId(`customer-category:${i}`);
export const poolCustomerId = (i: number) => seedId(`pool-customer:${i}`);

// One colour is not a colour value (as a server may hold): clients show that tag without one.
const tags = [
  ['高净值', '#e6a23c'], ['亲子家庭', '#67c23a'], ['老年出游', '#409eff'], ['商务差旅', '#909'], ['摄影爱好', '#f56c6c'], ['海岛控', 'teal'],
] as const;
const categories = ['普通客户', '银卡会员', '金卡会员', '钻石会员'];
const destinations = ['三亚', '丽江', '九寨沟', '拉萨', '桂林', '厦门', '东京', '曼谷', '张家界', '敦煌'];
const statuses = ['active', 'active', 'active', 'pending', 'active', 'sleeping', 'active', 'inactive'];
const relations = [
  ['spouse', 'female'], ['son', 'male'], ['daughter', 'female'], ['mother', 'female'], ['father', 'male'], ['friend', 'male'], ['travel_companion', 'female'],
] as const;
const relativeNames = ['李秀英', '王子涵', '王梓萱', '赵桂兰', '陈建国', '孙浩然', '周雨桐'];

function travelFields(i: number, nowMs: number): Doc {
  const visited = [destinations[i % 10], destinations[(i + 3) % 10]].slice(0, 1 + (i % 2));
  return {
    tag_ids: [tagId(i % tags.length), ...(i % 3 === 0 ? [tagId((i + 2) % tags.length)] : [])],
    visited_destinations: visited,
    latest_destination: visited[visited.length - 1],
    wanted_destination: destinations[(i + 5) % 10],
    last_travel_date: isoDate(nowMs - (20 + i * 9) * DAY),
    next_action: '',
    extra_fields: i % 4 === 0 ? [{ name: '饮食偏好', value: i % 8 === 0 ? '素食' : '清淡' }] : [],
  };
}

export function seedCustomers(db: DB, { now, nowMs }: SeedContext): void {
  tags.forEach(([name, color], i) => insertRecord(db, TAGS, tagId(i), { tag_id: tagId(i), name, color, created_at: now }));
  categories.forEach((name, i) => insertRecord(db, CATEGORIES, categoryId(i), { category_id: categoryId(i), name, sort: i + 1, created_at: now }));

  const storeName = (id: string) => String(getRecord(db, 'stores', id)?.data.store_name ?? '');
  // what a customer spent is what its orders say (cancelled and revoked ones left out), as the detail figures it
  const spent = new Map<string, { total: number; count: number }>();
  for (const o of allRecords(db, 'orders').map((r) => r.data)) {
    if (['cancelled', 'revoked'].includes(String(o.status))) continue;
    const s = spent.get(String(o.customer_id)) ?? { total: 0, count: 0 };
    spent.set(String(o.customer_id), { total: Math.round((s.total + Number(o.total_amount || 0)) * 100) / 100, count: s.count + 1 });
  }
  // The workbench's customers, in their order: the owner is the seller the workbench gave them.
  allRecords(db, CUSTOMERS).forEach((rec, i) => {
    const owner = demoSellers.find((s) => employeeId(s.username) === rec.data.owner_employee_id) ?? demoSellers[0];
    const followed = i % 3 !== 2;
    const vip = rec.data.level === 'VIP';
    updateRecord(db, CUSTOMERS, rec.id, {
      ...rec.data,
      customer_name: rec.data.name,
      gender: i % 2 ? 'female' : 'male',
      wechat: i % 4 === 1 ? `wx_qh${1000 + i}` : '',
      id_card: '',
      passport: '',
      contact_email: '',
      address: i % 5 === 2 ? '北京市海淀区中关村大街 1 号' : '',
      remark: '',
      source: SOURCES[i % SOURCES.length],
      customer_type: i % 7 === 6 ? 'enterprise' : 'individual',
      status: statuses[i % statuses.length],
      category_id: categoryId(vip ? 2 + (i % 2) : i % 2),
      owner_id: userId(owner.username),
      store_name_snapshot: storeName(storeId(owner.store)),
      is_in_pool: false,
      is_premium: vip,
      total_spent: spent.get(rec.id)?.total ?? 0,
      order_count: spent.get(rec.id)?.count ?? 0,
      follow_up_count: followed ? 1 : 0,
      last_follow_up_at: followed ? new Date(nowMs - (1 + (i % 25)) * DAY).toISOString() : null,
      enterprise_id: '',
      custom_fields: travelFields(i, nowMs),
    });
    if (followed) {
      const id = seedId(`customer-follow-up:${i}`);
      const seller = owner;
      insertRecord(db, FOLLOW_UPS, id, {
        follow_up_id: id,
        customer_id: rec.id,
        content: i % 2 ? '电话回访，客户对上次行程满意，关注暑期亲子线路。' : '微信沟通报价，客户考虑中。',
        type: i % 2 ? 'phone' : 'wechat',
        follow_up_type: i % 2 ? 'phone' : 'wechat',
        next_follow_date: rec.data.next_follow_date,
        next_follow_up_at: rec.data.next_follow_date,
        user_id: userId(seller.username),
        user_name: seller.name,
        actor_name: seller.name,
        created_at: new Date(nowMs - (1 + (i % 25)) * DAY).toISOString(),
      });
    }
    // relatives for the first ten, one to three each
    if (i < 10) {
      for (let r = 0; r < 1 + (i % 3); r++) {
        const [relation, gender] = relations[(i + r) % relations.length];
        const id = seedId(`customer-relative:${i}:${r}`);
        insertRecord(db, RELATIVES, id, {
          relative_id: id,
          customer_id: rec.id,
          name: relativeNames[(i + r) % relativeNames.length],
          relation,
          relation_code: relation,
          gender,
          birthday: `19${60 + ((i * 7 + r * 11) % 45)}-0${1 + ((i + r) % 9)}-1${r}`,
          id_card: '',
          passport: r === 0 && i % 2 === 0 ? `E${String(12345678 + i)}` : '',
          phone: r === 0 ? `135${String(20000000 + i * 3571).slice(0, 8)}` : '',
          remark: r === 0 ? '常同行' : '',
          related_customer_id: '',
          created_at: now,
        });
      }
    }
  });

  // The first customer's call recordings (a playable one, one with a lost segment, one uploading).
  const first = allRecords(db, CUSTOMERS)[0];
  if (first) {
    const seller = demoSellers.find((s) => userId(s.username) === first.data.owner_id) ?? demoSellers[0];
    seedRecordings(db, first.id, { user_id: userId(seller.username), name: seller.name }, nowMs);
    updateRecord(db, CUSTOMERS, first.id, { ...first.data, follow_up_count: Number(first.data.follow_up_count ?? 0) + 3 });
  }

  // The shared pool: released or imported customers without an owner.
  const poolNames = ['钱晓峰', '蒋慧', '沈一鸣', '韩梅', '杨帆', '朱琳', '秦朗', '许诺', '何婷', '吕斌', '施静', '张立'];
  poolNames.forEach((name, i) => {
    const id = poolCustomerId(i);
    const store = i % 2 ? 'haidian' : 'chaoyang';
    insertRecord(db, CUSTOMERS, id, {
      customer_id: id,
      customer_name: name,
      name,
      phone: `136${String(30000000 + i * 6133).slice(0, 8)}`,
      gender: i % 2 ? 'male' : 'female',
      wechat: '',
      birthday: `19${75 + i}-0${1 + (i % 9)}-2${i % 8}`,
      source: ['excel_import', 'online', 'walk_in', 'ad'][i % 4],
      customer_type: 'individual',
      status: i % 4 === 3 ? 'pending' : i === 5 ? 'inactive' : 'active',
      category_id: categoryId(i % 2),
      owner_id: '',
      owner_employee_id: '',
      store_id: storeId(store),
      store_name_snapshot: storeName(storeId(store)),
      is_in_pool: true,
      // every entry source, and one without (a new customer nobody was given)
      pool_entry_source: ['batch_import', 'manual_reclaim', 'employee_departure', 'auto_reclaim', ''][i % 5],
      pool_entered_at: new Date(nowMs - (3 + i * 4) * DAY).toISOString(),
      total_spent: (i % 4) * 2600,
      order_count: i % 4,
      follow_up_count: 0,
      last_follow_up_at: null,
      custom_fields: travelFields(i + 40, nowMs),
      created_at: new Date(nowMs - (60 + i * 5) * DAY).toISOString(),
    });
  });
}

/** Test control: `count` more customers of the demo sellers, newest last. */
export function generateCustomers(db: DB, count: number): number {
  const start = allRecords(db, CUSTOMERS).length;
  for (let n = 0; n < count; n++) {
    const i = start + n;
    const owner = demoSellers[i % demoSellers.length];
    const id = seedId(`generated-customer:${i}`);
    insertRecord(db, CUSTOMERS, id, {
      customer_id: id,
      customer_name: `批量客户${String(i).padStart(4, '0')}`,
      name: `批量客户${String(i).padStart(4, '0')}`,
      phone: `158${String(i).padStart(8, '0')}`,
      gender: '',
      source: 'excel_import',
      customer_type: 'individual',
      status: 'active',
      category_id: categoryId(0),
      owner_id: userId(owner.username),
      owner_employee_id: employeeId(owner.username),
      store_id: storeId(owner.store),
      store_name_snapshot: '',
      is_in_pool: false,
      total_spent: 0,
      order_count: 0,
      follow_up_count: 0,
      custom_fields: { tag_ids: [] },
      created_at: new Date(Date.UTC(2020, 0, 1) + n * 1000).toISOString(),
    });
  }
  return count;
}
