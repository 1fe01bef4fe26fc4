// Stores: the manager state (the first of eight rules), manager and join candidates, posts by
// right, the filter and the write bodies.
import { describe, expect, test } from 'vitest'
import type { ServerEmployeeRecord } from '../../../enterprise/api'
import {
  filterStores,
  joinCandidates,
  managerCandidates,
  managerState,
  offeredPosts,
  storeWriteBody,
  type StoreMember,
  type StoreRecord,
} from '../../../enterprise/stores/storeRules'

const all = () => true
const only = (...codes: string[]) => (c: string) => codes.includes(c)
const store: StoreRecord = { store_id: 's1', store_name: '海淀门店', manager_employee_id: 'e1', manager_user_id: 'u1' }
const manager: StoreMember = { employee_id: 'e1', user_id: 'u1', role_in_store: 'manager', data_scope: 'own_stores', status: 'active' }
const profile: ServerEmployeeRecord = { employee_id: 'e1', name: '王海燕', phone: '13800138002', user_id: 'u1', account_status: 'active', status: 'active' }

describe('manager state', () => {
  test.each<[string, StoreRecord, StoreMember[], ServerEmployeeRecord[], (c: string) => boolean, string[], string, string]>([
    ['no manager', { ...store, manager_employee_id: '' }, [manager], [profile], all, [], '待补负责人', 'warning'],
    ['no right to see members', store, [manager], [profile], only('store.view'), [], '无成员资料查看权限', 'warning'],
    ['not a member', store, [], [profile], all, [], '成员关系异常', 'danger'],
    ['membership ended', store, [{ ...manager, status: 'inactive' }], [profile], all, [], '成员关系异常', 'danger'],
    ['post sales', store, [{ ...manager, role_in_store: 'sales' }], [profile], all, [], '岗位或范围异常', 'danger'],
    ['scope all stores', store, [{ ...manager, data_scope: 'all_stores' }], [profile], all, [], '岗位或范围异常', 'danger'],
    ['account ids differ', store, [{ ...manager, user_id: 'u2' }], [profile], all, [], '账号引用异常', 'danger'],
    ['profile failed, may view employees', store, [manager], [profile], all, ['e1'], '负责人资料暂不可用', 'warning'],
    ['profile missing, members only', store, [manager], [], only('store.member.view'), [], '无员工资料查看权限', 'warning'],
    ['valid', store, [manager], [profile], all, [], '有效成员', 'success'],
    ['account disabled', store, [manager], [{ ...profile, account_status: 'disabled' }], all, [], '负责人账号异常', 'danger'],
    ['resigned', store, [manager], [{ ...profile, status: '离职' }], all, [], '负责人账号异常', 'danger'],
  ])('%s', (_, s, members, profiles, can, unavailable, label, tone) => {
    expect(managerState(s, members, profiles, { can, unavailable })).toEqual({ label, tone })
  })
})

describe('candidates', () => {
  const members: StoreMember[] = [manager, { employee_id: 'e2', status: 'active' }, { employee_id: 'e3', status: 'inactive' }, { employee_id: 'e4', status: 'active' }]
  const profiles: ServerEmployeeRecord[] = [
    profile,
    { employee_id: 'e2', name: '张伟', user_id: 'u2', account_status: 'disabled', status: 'active' },
    { employee_id: 'e3', name: '陈晓', user_id: 'u3', account_status: 'active', status: 'active' },
    { employee_id: 'e4', name: '赵敏', user_id: 'u4', account_status: 'enabled', status: 'active' },
    { employee_id: 'e5', name: '李静', status: 'active' },
    { employee_id: 'e6', name: '周强', status: 'resigned' },
  ]
  test('managers: active memberships of valid account holders; a disabled account is not offered', () => {
    expect(managerCandidates(members, profiles)).toEqual([{ label: '王海燕（13800138002）', value: 'e1' }, { label: '赵敏', value: 'e4' }])
    expect(managerCandidates(members, profiles, ['e4']).map((c) => c.value)).toEqual(['e1'])
  })
  test('joining: active employees who are not members yet', () => {
    expect(joinCandidates(members, profiles).map((c) => c.value)).toEqual(['e5'])
  })
})

test.each([
  ['head office', all, ['普通成员', '销售', '计调', '财务', '客服', '其他']],
  ['without store.update', only('store.member.manage'), ['普通成员', '销售', '客服', '其他']],
])('posts offered: %s', (_, can, labels) => {
  expect(offeredPosts(can).map((p) => p.label)).toEqual(labels)
})

describe('list and bodies', () => {
  const stores: StoreRecord[] = [
    { store_id: 'b', store_name: '海淀门店', store_code: 'BJ-HD', sort: 2, status: 'active', manager_employee_id: 'e1' },
    { store_id: 'a', store_name: '朝阳总店', store_code: 'BJ-CY', sort: 1, status: 'active', phone: '010-85001234' },
    { store_id: 'c', store_name: '通州门店', sort: 3, status: 'merged' },
  ]
  const managerName = (s: StoreRecord) => (s.manager_employee_id === 'e1' ? '王海燕' : '')
  test.each([
    ['by sort', '', 'all', ['a', 'b', 'c']],
    ['merged counts as disabled', '', 'inactive', ['c']],
    ['enabled', '', 'active', ['a', 'b']],
    ['code, case-insensitive', 'bj-hd', 'all', ['b']],
    ['phone', '8500', 'all', ['a']],
    ["the manager's name", '海燕', 'all', ['b']],
  ])('filter: %s', (_, keyword, status, ids) => {
    expect(filterStores(stores, { keyword, status: status as 'all' }, managerName).map((s) => s.store_id)).toEqual(ids)
  })

  test('an empty code is left out, a sort of -3 is 0; is_primary only when creating', () => {
    const form = { name: ' 城东门店 ', code: ' ', status: '', sort: -3, is_primary: true, phone: ' 010 ', address: ' 城东 ' }
    expect(storeWriteBody(form, false)).toEqual({ store_name: '城东门店', phone: '010', status: 'active', address: '城东', sort: 0 })
    expect(storeWriteBody({ ...form, code: 'CD001', sort: '4' }, true)).toEqual({ store_name: '城东门店', store_code: 'CD001', phone: '010', status: 'active', address: '城东', sort: 4, is_primary: true })
  })
})
