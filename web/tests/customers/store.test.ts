// The customer store against the stand-in.
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { readBackFailedText } from '../../core/utils/afterWrite'
import { businessDateOf } from '../../core/utils/dates'
import { customersApi } from '../../customers/api'
import { customerRecord, customerUpdateBody, loadAllPages } from '../../customers/rules'
import { useCustomerStore } from '../../customers/store'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe.skipIf(!standInAvailable)('customer store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
  })
  afterEach(() => standIn.clearRules())

  /** A failed answer the test DOM logs, its address with a query. */
  const failed = (method: string, path: string, status: number) => new RegExp(`^${method} http://127\\.0\\.0\\.1:\\d+${path}\\?\\S* ${status} `)
  const logged = async (path: string) => (await standIn.requests()).filter((r) => r.path === path)

  test('loadAllPages: one request for 100 rows, page 1 then the rest at once for 250', async () => {
    const pageOf = (perPage: number) => (page: number, size: number) => customersApi.listCustomers({ page, per_page: Math.min(size, perPage) })
    // 40 seeded customers in pages of 100: one request
    expect((await loadAllPages(pageOf(100))).data).toHaveLength(40)
    expect((await logged('/api/customers')).map((r) => r.query.page)).toEqual(['1'])

    await standIn.generate('customers', 210)
    await standIn.clearRequests()
    const all = await loadAllPages(pageOf(100))
    expect(all.data).toHaveLength(250)
    expect(new Set(all.data.map((c) => c.customer_id)).size).toBe(250)
    expect((await logged('/api/customers')).map((r) => r.query.page)).toEqual(['1', '2', '3'])

    // exactly 100 rows need one request
    await standIn.reset()
    await signInAs('admin')
    await standIn.generate('customers', 60)
    await standIn.clearRequests()
    expect((await loadAllPages(pageOf(100))).data).toHaveLength(100)
    expect(await logged('/api/customers')).toHaveLength(1)

    await standIn.rule({ path: '/api/customers', fail: { status: 500 }, times: 1 })
    await expect(loadAllPages(pageOf(100))).rejects.toMatchObject({ status: 500 })
    await expectConsole('error', failed('GET', '/api/customers', 500))
  })

  test('loadReferences: four lists at once, once per session unless forced; a failed list keeps its state', async () => {
    const store = useCustomerStore()
    await store.loadReferences()
    expect(store.customerReferencesLoaded).toBe(true)
    expect(store.tags).toHaveLength(6)
    expect(store.tags.find((t) => t.label === '高净值')?.color).toBe('#e6a23c')
    expect(store.tags.find((t) => t.label === '海岛控')).toEqual({ value: expect.any(String), label: '海岛控' })
    expect(store.categories.map((c) => c.label)).toEqual(['普通客户', '银卡会员', '金卡会员', '钻石会员'])
    expect(store.stores.map((s) => s.label)).toEqual(['朝阳总店', '海淀门店', '通州门店'])
    expect(store.customerTypes.map((t) => t.label)).toEqual(['个人客户', '企业客户', '团体客户'])
    const paths = ['/api/customers/tags', '/api/customers/categories', '/api/stores/current', '/api/customer-fields']
    expect((await standIn.requests()).map((r) => r.path).sort()).toEqual([...paths].sort())

    await store.loadReferences()
    expect(await standIn.requests()).toHaveLength(4)

    const tagsBefore = store.tags
    await standIn.rule({ path: '/api/customers/tags', fail: { status: 500 }, times: 1 })
    await standIn.rule({ path: '/api/stores/current', fail: { status: 200, body: { code: 0, message: 'ok', data: [{ store_id: 's9', store_name: '新店' }] } }, times: 1 })
    await expect(store.loadReferences(true)).resolves.toBeUndefined()
    expect(store.tags).toBe(tagsBefore)
    expect(store.stores).toEqual([{ value: 's9', label: '新店' }])
    await expectConsole('error', notOkAnswer('GET', '/api/customers/tags', 500))
  })

  test('loadOwners: active employees and owner candidates; both failing rejects with the employees error', async () => {
    const store = useCustomerStore()
    const owners = await store.loadOwners()
    const employees = (await logged('/api/employees'))[0]!
    expect(employees.query).toMatchObject({ status: 'active', page: '1', per_page: '100' })
    expect(await logged('/api/users/intent-customer-owner-candidates')).toHaveLength(1)
    // one per account (by user id) and the active employees without one (by employee id)
    expect(owners.find((o) => o.name === '王海燕')).toBeTruthy()
    expect(new Set(owners.map((o) => o.id)).size).toBe(owners.length)
    expect(owners.some((o) => o.name === '孙丽')).toBe(true)

    await standIn.rule({ path: '/api/employees', fail: { status: 503, body: { code: 503, message: '员工服务暂不可用', data: null } } })
    await standIn.rule({ path: '/api/users/intent-customer-owner-candidates', fail: { status: 500 } })
    await expect(store.loadOwners(true)).rejects.toThrow('员工服务暂不可用')
    expect(store.owners).toEqual(owners)
    await expectConsole('error', [failed('GET', '/api/employees', 503), notOkAnswer('GET', '/api/users/intent-customer-owner-candidates', 500)])
  })

  test('writes store what the server answered; follow-ups patch the held copy; merge drops the duplicate', async () => {
    const store = useCustomerStore()
    const created = await store.createRemoteCustomer({ customer_name: '单元测试客户', phone: '13911112222', source: 'online' })
    expect(created).toMatchObject({ customer_name: '单元测试客户', source: '线上', owner_name: '系统管理员' })
    expect(store.getByID(created.customer_id)?.phone).toBe('13911112222')

    const before = store.getByID(created.customer_id)!
    await store.createRemoteFollowUp(created.customer_id, { content: '首次回访', type: 'phone', next_follow_date: '2030-05-06' })
    const held = store.getByID(created.customer_id)!
    expect(held.follow_ups?.[0]).toMatchObject({ content: '首次回访', actor_name: '系统管理员', channel: 'phone' })
    expect(held.follow_up_count).toBe((before.follow_up_count ?? 0) + 1)
    expect(held.custom_fields.next_action).toBe('下次跟进：2030-05-06')
    // the agency's date of the follow-up's instant, whatever the hour in UTC
    expect(held.last_follow_up_date).toBe(businessDateOf(held.last_follow_up_at))
    // the store keeps its own copy of what it is given
    const given = { ...held, custom_fields: { ...held.custom_fields, tag_ids: ['t1'] }, follow_ups: [...(held.follow_ups ?? [])] }
    store.save(given)
    given.custom_fields.tag_ids.push('x')
    given.follow_ups.push({ ...given.follow_ups[0]! })
    expect(store.getByID(created.customer_id)!.custom_fields.tag_ids).toEqual(['t1'])
    expect(store.getByID(created.customer_id)!.follow_ups).toHaveLength(1)

    const other = (await store.queryCustomerPage({ page: 1, per_page: 2 })).data.find((c) => c.customer_id !== created.customer_id)!
    await store.updateRemoteCustomer(other.customer_id, customerUpdateBody({ ...other, remark: '已核对' }))
    expect(store.getByID(other.customer_id)?.remark).toBe('已核对')
    expect(store.items.map((c) => c.customer_id)).toContain(other.customer_id)
    const survivor = await store.mergeRemoteCustomer(created.customer_id, other.customer_id)
    expect(survivor.customer_id).toBe(created.customer_id)
    expect(store.getByID(other.customer_id)).toBeUndefined()

    await expect(store.updateRemoteCustomer(other.customer_id, { customer_name: 'x' })).rejects.toMatchObject({ status: 404 })
    await expectConsole('error', notOkAnswer('PUT', `/api/customers/${other.customer_id}`, 404))
  })

  test.each([
    ['the list', false],
    ['the pool', true],
  ])('an edited id card and passport saved from %s are what the service keeps', async (_where, pool) => {
    const store = useCustomerStore()
    const page = pool ? await store.queryPoolPage({ page: 1, per_page: 1 }) : await store.queryCustomerPage({ page: 1, per_page: 1 })
    const record = page.data[0]!
    const body = customerUpdateBody({ ...record, id_card: '11010119900307123X', passport: 'E7654321' })
    if (pool) await store.updateRemotePoolCustomer(record.customer_id, body)
    else await store.updateRemoteCustomer(record.customer_id, body)
    const again = pool ? (await store.queryPoolPage({ page: 1, per_page: 50 })).data.find((c) => c.customer_id === record.customer_id) : customerRecord(await customersApi.getCustomer(record.customer_id))
    expect([again?.id_card, again?.passport]).toEqual(['11010119900307123X', 'E7654321'])
  })

  test('claiming a pool customer stores it as the server answers after the claim', async () => {
    const store = useCustomerStore()
    const pool = await store.queryPoolPage({ page: 1, per_page: 5 })
    expect(pool.data.every((c) => c.is_in_pool && c.owner_name === '未分配')).toBe(true)
    const claimed = await store.claimRemotePoolCustomer(pool.data[0]!.customer_id)
    expect(claimed).toMatchObject({ customer_id: pool.data[0]!.customer_id, is_in_pool: false, owner_name: '系统管理员' })
    const calls = (await standIn.requests()).map((r) => `${r.method} ${r.path}`)
    expect(calls.slice(-2)).toEqual([`POST /api/customer-pool/${claimed.customer_id}/claim`, `GET /api/customers/${claimed.customer_id}`])
    expect(store.getByID(claimed.customer_id)?.is_in_pool).toBe(false)

    // claimed, but not read again: that is not a failed claim
    const next = pool.data[1]!.customer_id
    await standIn.rule({ method: 'GET', path: `/api/customers/${next}`, fail: { status: 500, body: { code: 500, message: '客户服务维护中', data: null } }, times: 1 })
    const caught = await store.claimRemotePoolCustomer(next).catch((error: unknown) => error)
    expect(readBackFailedText(caught, '已领取 客户', '客户')).toBe('已领取 客户，客户刷新失败：客户服务维护中')
    await expectConsole('error', / 500 /)
    expect((await customersApi.getCustomer(next)).is_in_pool).toBe(false)
  })
})
