// What the customer list and the pool say after a batch, against the stand-in:
// an answer without its count is not reported as all done, and a batch claim
// takes the customers ticked on every page.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { configureApiClient } from '../../core/api/client'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'
import { expectConsole } from '../helpers/console'

const toasts: Array<[string, string]> = []
vi.mock('../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))

const { useCustomerList } = await import('../../customers/list/useCustomerList')
const { useCustomerPool } = await import('../../customers/pool/useCustomerPool')

const answered = (data: unknown) => ({ fail: { status: 200, body: { code: 0, message: 'ok', data, errors: null } }, times: 1 })

describe.skipIf(!standInAvailable)('batch outcomes against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    await signInAs('admin')
    await standIn.clearRequests()
    toasts.length = 0
  })
  afterEach(() => standIn.clearRules())

  async function host<T>(make: () => T, start: (made: T) => void) {
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push('/customers')
    let made!: T
    const Host = defineComponent({
      setup() {
        made = make()
        start(made)
        return () => h('div')
      },
    })
    const wrapper = mount(Host, { global: { plugins: [getActivePinia()!, router] } })
    return { wrapper, made }
  }
  const asked = async (method: string, path: string) => (await standIn.requests()).filter((r) => r.method === method && r.path === path)

  test.each([
    ['delete', 'DELETE', '/api/customers/batch', '已提交批量删除，服务端未返回删除数量，正在重新加载列表，请核对这 2 位客户的结果'],
    ['store', 'POST', '/api/customers/batch-update-store', '已提交批量修改门店，服务端未返回修改门店数量，正在重新加载列表，请核对这 2 位客户的结果'],
  ] as const)('list: %s answered without its count says so, clears the ticks and reloads', async (option, method, path, text) => {
    const { wrapper, made: list } = await host(() => useCustomerList(() => false), (l) => l.start())
    await waitUntil('the list', () => expect(list.rows.value.length).toBeGreaterThan(2))
    await waitUntil('the stores', () => expect(list.store.stores.length).toBeGreaterThan(0))
    list.toggle(list.rows.value[0]!, true)
    list.toggle(list.rows.value[1]!, true)
    Object.assign(list.bulk.batch, { open: true, option, targetStoreId: list.store.stores[0]!.value })
    await standIn.rule({ method, path, ...answered({}) })
    await standIn.clearRequests()
    await list.bulk.confirmBatch()
    expect(toasts.at(-1)).toEqual(['warning', text])
    expect(list.selection.value).toEqual([])
    expect(list.bulk.batch.open).toBe(false)
    await waitUntil('the reload', async () => expect((await asked('GET', '/api/customers')).length).toBeGreaterThan(0))
    wrapper.unmount()
  })

  test('pool: 批量领取 claims the customers ticked on every page, and reports them all', async () => {
    const { wrapper, made: pool } = await host(() => useCustomerPool(), (p) => p.start())
    await waitUntil('the pool', () => expect(pool.loading.value).toBe(false))
    pool.pageSize.value = 2
    await waitUntil('two rows', () => expect(pool.rows.value).toHaveLength(2))
    const first = pool.rows.value[0]!
    pool.toggle(first, true)
    pool.page.value = 2
    await waitUntil('page 2', () => expect(pool.rows.value[0]?.customer_id).not.toBe(first.customer_id))
    await waitUntil('page 2 loaded', () => expect(pool.loading.value).toBe(false))
    const second = pool.rows.value[0]!
    pool.toggle(second, true)
    expect(pool.selection.value).toEqual([first.customer_id, second.customer_id])
    await standIn.clearRequests()
    await pool.claimTicked()
    const claims = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path.endsWith('/claim')).map((r) => r.path)
    expect(claims).toEqual([`/api/customer-pool/${first.customer_id}/claim`, `/api/customer-pool/${second.customer_id}/claim`])
    expect(toasts.map((t) => t[1])).toEqual([
      `已领取 ${first.customer_name}，客户将进入客户列表`,
      `已领取 ${second.customer_name}，客户将进入客户列表`,
      '已领取 2 位公海客户',
    ])
    wrapper.unmount()
  })

  test('pool: a batch assignment answered without its count says so', async () => {
    const { wrapper, made: pool } = await host(() => useCustomerPool(), (p) => p.start())
    await waitUntil('the pool', () => expect(pool.rows.value.length).toBeGreaterThan(1))
    pool.toggle(pool.rows.value[0]!, true)
    await pool.openAssign()
    expect(pool.assign.open).toBe(true)
    pool.assign.ownerIds = [pool.owners.value[0]!.value]
    await standIn.rule({ method: 'POST', path: '/api/customer-pool/batch-assign', ...answered(null) })
    await pool.confirmAssign()
    expect(toasts.at(-1)).toEqual(['warning', '批量分配已提交，服务端未返回分配数量，正在重新加载公海列表，请核对这 1 位客户'])
    await flushPromises()
    wrapper.unmount()
  })

  test('pool row 跟进: a second press while the first is written does nothing; a press after a failure sends the same key; the next one another', async () => {
    const { wrapper, made: pool } = await host(() => useCustomerPool(), (p) => p.start())
    await waitUntil('the pool', () => expect(pool.rows.value.length).toBeGreaterThan(0))
    const row = pool.rows.value[0]!
    const path = `/api/customer-pool/${row.customer_id}/follow-ups`
    await standIn.rule({ method: 'POST', path, fail: { status: 503, body: { message: '跟进服务暂不可用' } }, times: 1 })
    await Promise.all([pool.followRow(row), pool.followRow(row)])
    await expectConsole('error', /follow-ups 503 /)
    expect(toasts).toEqual([['error', '跟进服务暂不可用']])
    await pool.followRow(row)
    await pool.followRow(row)
    const keys = (await asked('POST', path)).map((r) => r.idempotencyKey)
    expect(keys).toHaveLength(3)
    expect(keys[1]).toBe(keys[0])
    expect(keys[2]).not.toBe(keys[1])
    await flushPromises()
    wrapper.unmount()
  })

  test('pool detail: a profile saved whose follow-up then fails is said as saved; the follow-up is kept for the retry', async () => {
    const { wrapper, made: pool } = await host(() => useCustomerPool(), (p) => p.start())
    await waitUntil('the pool', () => expect(pool.rows.value.length).toBeGreaterThan(0))
    const row = pool.rows.value[0]!
    pool.followText.value = '补充的跟进'
    const path = `/api/customer-pool/${row.customer_id}/follow-ups`
    await standIn.rule({ method: 'POST', path, fail: { status: 500, body: { message: '跟进服务暂不可用' } }, times: 1 })
    await pool.saveDetail(row)
    await expectConsole('error', /follow-ups 500 /)
    expect(toasts).toEqual([['error', `${row.customer_name}的资料已保存，跟进保存失败：跟进服务暂不可用`]])
    expect(pool.followText.value).toBe('补充的跟进')
    await pool.saveDetail(row)
    expect(toasts.at(-1)).toEqual(['success', `${row.customer_name}的资料已保存`])
    expect(await asked('POST', path)).toHaveLength(2)
    expect(pool.followText.value).toBe('')
    await flushPromises()
    wrapper.unmount()
  })
})
