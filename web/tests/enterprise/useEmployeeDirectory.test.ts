// The profile directory against the stand-in: six requests in flight at most,
// nothing fetched twice unless forced, a failed profile retried, answers
// dropped once the right changes.
import { setActivePinia } from 'pinia'
import { beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { createApp, nextTick, ref } from 'vue'
import { clearAuthToken, configureApiClient } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { createStoreContainer } from '../../core/stores/container'
import { enterpriseApi } from '../../enterprise/api'
import { useEmployeeDirectory } from '../../enterprise/useEmployeeDirectory'
import { expectConsole } from '../helpers/console'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

describe.skipIf(!standInAvailable)('useEmployeeDirectory', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let ids: string[] = []
  beforeAll(async () => {
    await standIn.reset()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    clearAuthToken()
    await useSessionStore().login('admin', DEMO_PASSWORD)
    const listed = await enterpriseApi.listEmployees({ per_page: 12 })
    ids = listed.data.map((e) => String(e.employee_id))
  })
  beforeEach(async () => {
    await standIn.clearRules()
    await standIn.clearRequests()
  })
  const profileRequests = async () => (await standIn.requests()).filter((r) => r.method === 'GET' && /^\/api\/employees\/.+/.test(r.path))

  test('ten new ids: six in flight while held, then the rest; again sends nothing unless forced', async () => {
    // the first six wait for the release, however slow the machine; the rest are answered at once
    await standIn.rule({ path: '/api/employees/*', holdUntilReleased: true, times: 6 })
    const asked = vi.spyOn(enterpriseApi, 'getEmployee')
    const dir = useEmployeeDirectory(() => true)
    const wanted = ids.slice(0, 10)
    const done = dir.ensure([...wanted, '', wanted[0]])
    await waitUntil('six profile requests', async () => expect(await profileRequests()).toHaveLength(6))
    // while the six are held none ends, so no seventh may have been asked for
    expect(asked).toHaveBeenCalledTimes(6)
    asked.mockRestore()
    expect((await standIn.release()).released).toBe(6)
    await done
    expect(await profileRequests()).toHaveLength(10)
    expect(dir.employees.value.map((e) => e.employee_id).sort()).toEqual([...wanted].sort())
    await standIn.clearRules()
    await dir.ensure(wanted)
    expect(await profileRequests()).toHaveLength(10)
    await dir.ensure(wanted.slice(0, 2), true)
    expect(await profileRequests()).toHaveLength(12)
    expect(dir.employees.value).toHaveLength(10)
  })

  test('a profile that fails is unavailable until a forced retry succeeds', async () => {
    const id = ids[10] as string
    await standIn.rule({ path: `/api/employees/${id}`, fail: { status: 500, body: { code: 500, message: '员工服务繁忙', data: null, errors: null } }, times: 1 })
    const dir = useEmployeeDirectory(() => true)
    await dir.ensure([id, ids[11]])
    await expectConsole('error', /500/)
    expect(dir.unavailable.value).toEqual([id])
    expect(dir.error.value).toBe('员工服务繁忙')
    expect(dir.employees.value.map((e) => e.employee_id)).toEqual([ids[11]])
    await dir.ensure([id])
    expect(dir.unavailable.value).toEqual([])
    expect(dir.error.value).toBe('')
    expect(dir.employees.value).toHaveLength(2)
  })

  test('a change of right empties the directory and drops answers under way; without it nothing is asked', async () => {
    const allowed = ref(true)
    const dir = useEmployeeDirectory(() => allowed.value)
    await standIn.rule({ path: '/api/employees/*', delayHeadersMs: 300 })
    const done = dir.ensure(ids.slice(0, 3))
    await waitUntil('a profile request', async () => expect((await profileRequests()).length).toBeGreaterThan(0))
    allowed.value = false
    await nextTick()
    await done
    expect(dir.employees.value).toEqual([])
    await standIn.clearRequests()
    await dir.ensure(ids.slice(0, 3))
    expect(await profileRequests()).toHaveLength(0)
  })
})
