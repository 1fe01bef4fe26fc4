// The customer list's loads against the stand-in: a superseded answer is
// dropped, a page past the end goes back to page 1, the workbench's context
// picks the pending status and the store.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { configureApiClient } from '../../core/api/client'
import { useCustomerList, type CustomerList } from '../../customers/list/useCustomerList'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled, waitUntil } from '../helpers/wait'

describe.skipIf(!standInAvailable)('customer list loads against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
  })
  afterEach(() => standIn.clearRules())

  async function mountList(path = '/customers') {
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push(path)
    let list!: CustomerList
    const Host = defineComponent({
      setup() {
        list = useCustomerList(() => false)
        list.start()
        return () => h('div')
      },
    })
    const wrapper = mount(Host, { global: { plugins: [getActivePinia()!, router] } })
    await waitUntil('the customer list to load', () => expect(list.loading.value).toBe(false))
    await flushPromises()
    return { wrapper, list, router }
  }

  test('a slow first answer is dropped for the newer one; statistics fill the cards', async () => {
    const { wrapper, list } = await mountList()
    expect(list.total.value).toBe(40)
    await waitUntil('the first card\'s total', () => expect(list.cards.value[0]?.value).toBe('40'))
    await standIn.rule({ method: 'GET', path: '/api/customers', holdUntilReleased: true, times: 1 })
    list.filters.customer_keyword = '王芳'
    await flushPromises()
    // the held request is the keyword's; the next filter supersedes it
    list.filters.customer_keyword = '陈杰杰'
    const names = () => [...new Set(list.rows.value.map((r) => r.customer_name))]
    await waitUntil('the search result', () => expect(names()).toEqual(['陈杰杰']))
    // the superseded answer arrives only now, and is dropped
    expect((await standIn.release()).released).toBe(1)
    await domSettled()
    await flushPromises()
    expect(names()).toEqual(['陈杰杰'])
    wrapper.unmount()
  })

  test('page 4 of a list that shrank to one page loads page 1', async () => {
    const { wrapper, list } = await mountList()
    list.page.value = 4
    await waitUntil('ten rows', () => expect(list.rows.value).toHaveLength(10))
    list.filters.customer_keyword = '王芳'
    await waitUntil('page 1', () => expect(list.page.value).toBe(1))
    await waitUntil('only 王芳\'s rows', () => expect(list.rows.value.every((r) => r.customer_name.includes('王芳'))).toBe(true))
    // a page past the end of the shorter list answers empty: back to page 1 with its rows
    await standIn.clearRequests()
    list.page.value = 4
    await waitUntil('page 1', () => expect(list.page.value).toBe(1))
    await waitUntil('the pages asked for', async () => expect((await standIn.requests()).filter((r) => r.path === '/api/customers').map((r) => r.query.page)).toEqual(['4', '1']))
    await waitUntil('the customer list to load', () => expect(list.loading.value).toBe(false))
    expect(list.rows.value.length).toBeGreaterThan(0)
    expect(list.rows.value.every((r) => r.customer_name.includes('王芳'))).toBe(true)
    wrapper.unmount()
  })

  test('the workbench context picks the pending status and the store on every route change', async () => {
    const { wrapper, list, router } = await mountList('/customers?workbench_context=customer-follow-ups&store_id=s1')
    expect(list.status.value).toBe('pending')
    expect(list.filters.store_id).toBe('s1')
    await router.push('/customers?workbench_context=customer-follow-ups')
    await flushPromises()
    expect(list.filters.store_id).toBe('all')
    const asked = (await standIn.requests()).filter((r) => r.path === '/api/customers' && r.query.statistics_only !== 'true')
    expect(asked.at(-1)?.query).toMatchObject({ no_follow_since: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) })
    wrapper.unmount()
  })
})
