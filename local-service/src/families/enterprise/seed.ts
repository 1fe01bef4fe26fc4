// The agency's stores and departments.
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { POSTS } from './stores.ts';
import { delegateUsers, demoUsers, departmentId, employeeId, partialUsers, storeId, userId, type SeedContext } from '../../seed.ts';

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

export function seedEnterprise(db: DB, { now }: SeedContext): void {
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
    if (manager) insertRecord(db, POSTS, `${storeId(s.key)}:${employeeId(manager)}`, { role_in_store: 'manager', data_scope: 'own_stores', effective_from: now.slice(0, 10) });
  }
  // head-office finance (the clerk too) and personnel work for every store from their post at the head store
  for (const username of ['finance', 'financeclerk', 'hr']) {
    const u = [...demoUsers, ...delegateUsers, ...partialUsers].find((d) => d.username === username);
    if (u) insertRecord(db, POSTS, `${storeId(u.store)}:${employeeId(username)}`, { role_in_store: 'member', data_scope: 'all_stores', effective_from: now.slice(0, 10) });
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
}
