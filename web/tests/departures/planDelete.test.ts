// 删除团期 on the plan page against the stand-in: a list row does not carry the roster, so a
// departure without orders is read in full first, and one with registered tourists is refused
// with the service's reason before anything is asked or written.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { configureApiClient } from '../../core/api/client'
import { departuresApi } from '../../departures/api'
import { departureRecord } from '../../departures/mappers'
import { useDeparturePlan } from '../../departures/plan/useDeparturePlan'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

const asked = vi.hoisted(() => [] as string[])
vi.mock('../../shell/confirm', async (original) => ({
  ...(await original<typeof import('../../shell/confirm')>()),
  askToConfirm: async (request: { message: string }) => {
    asked.push(request.message)
    return false
  },
}))

describe.skipIf(!standInAvailable)('deleting a departure', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    await signInAs('admin')
    asked.length = 0
  })

  async function mountPlan() {
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push('/tour/departures')
    let plan!: ReturnType<typeof useDeparturePlan>
    const Host = defineComponent({ setup: () => ((plan = useDeparturePlan()), () => h('div')) })
    const wrapper = mount(Host, { global: { plugins: [getActivePinia()!, router] } })
    return { wrapper, plan }
  }

  test.each<[string, boolean, string]>([
    ['registered tourists: refused with the reason, nothing asked', true, '该团期已登记游客，不能删除'],
    ['nobody on it: the confirmation is asked', false, ''],
  ])('%s', async (_n, registered, refusal) => {
    const page = await departuresApi.listDepartures({ per_page: 100 })
    const source = (page.data ?? []).find((d) => Number(d.order_count) === 0)
    expect(source, 'a departure without orders').toBeTruthy()
    const row = departureRecord(source!)
    if (registered) await departuresApi.registerDepartureTourists(row.id, [{ name: '登记游客', tourist_type: 'adult' }])
    const { wrapper, plan } = await mountPlan()
    await standIn.clearRequests()
    await plan.remove(row)
    await flushPromises()
    if (refusal) await waitUntil('the refusal', () => expect(document.body.textContent).toContain(refusal))
    expect(asked.length).toBe(refusal ? 0 : 1)
    expect((await standIn.requests()).filter((r) => r.method === 'DELETE')).toEqual([])
    wrapper.unmount()
  })
})
