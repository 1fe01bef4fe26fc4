import type { Family } from '../family.ts';
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, storeId, userId, type SeedContext } from '../../seed.ts';
import { registerIntentCustomers } from './routes.ts';
import { LEADS, LEAD_SOURCES, LEAD_STATUSES } from './rules.ts';

export const leadId = (i: number) => seedId(`intent-customer:${i}`);
const SOURCES = ['抖音', '小红书', '门店到访', '老客转介绍', '视频号'];
const names = ['陆明轩', '顾雅琴', '孟凡', '郑晓彤', '冯浩', '曹敏', '袁立', '邓思雨', '彭博', '苏婉'];
const destinations = ['三亚', '西双版纳', '新疆', '日本', '桂林'];

// Ten leads, two in each status; owners on half of them.
function seedIntentCustomers(db: DB, { nowMs }: SeedContext): void {
  for (const name of SOURCES) insertRecord(db, LEAD_SOURCES, seedId(`intent-source:${name}`), { name });
  names.forEach((name, i) => {
    const id = leadId(i);
    const status = LEAD_STATUSES[i % LEAD_STATUSES.length];
    const owned = i % 2 === 0;
    const at = new Date(nowMs - (10 - i) * 86_400_000).toISOString().slice(0, 19).replace('T', ' ');
    insertRecord(db, LEADS, id, {
      intent_customer_id: id,
      customer_name: name,
      phone: `137${String(10000000 + i * 7331).padStart(8, '0')}`,
      source: SOURCES[i % SOURCES.length],
      intended_destination: destinations[i % destinations.length],
      travel_date: new Date(nowMs + (20 + i * 3) * 86_400_000).toISOString().slice(0, 10),
      traveler_count: 1 + (i % 4),
      budget: i % 3 === 0 ? null : 3000 + i * 1500,
      remark: '',
      status,
      owner_id: owned ? userId('staff') : '',
      owner_name: owned ? '张伟' : '',
      store_id: storeId('haidian'),
      follow_up_count: status === 'pending' ? 0 : 1,
      created_at: at,
      ...(status === 'converted' ? { converted_at: at } : {}),
    });
  });
}

export const intentCustomers: Family = { name: 'intent-customers', register: registerIntentCustomers, seed: seedIntentCustomers };
