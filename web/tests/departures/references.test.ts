// Reference lists settle one by one: a list the account may not read leaves its field
// empty with a note, while the departure detail and the order form's other lists still load.
import { describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { loadReferenceLists, REFERENCE_FAILED_NOTE, REFERENCE_REFUSED_NOTE } from '../../core/api/references'
import { ApiRequestError } from '../../core/api/types'
import { departuresApi } from '../../departures/api'
import { useDepartureStore } from '../../departures/store'
import { orderReferences } from '../../orders/orderWindows'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe('loadReferenceLists', () => {
  test.each([
    ['refused', new ApiRequestError('权限不足', 403), REFERENCE_REFUSED_NOTE],
    ['failed', new ApiRequestError('服务器处理异常', 500), REFERENCE_FAILED_NOTE],
    ['not an answer', new Error('boom'), REFERENCE_FAILED_NOTE],
  ])('a %s list keeps its note and the others their values', async (_name, error, note) => {
    const lists = await loadReferenceLists({ a: () => Promise.resolve([1]), b: () => Promise.reject(error) })
    expect(lists.a).toEqual({ ok: true, value: [1], note: '' })
    expect(lists.b).toMatchObject({ ok: false, value: undefined, note })
  })
})

describe.skipIf(!standInAvailable)('against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))

  test('staff without the employee and ground-agent lists still open a departure', async () => {
    await standIn.reset()
    await signInAs('staff')
    const page = (await departuresApi.listDepartures({ page: 1, per_page: 1 })) as unknown as { data: { departure_id: string }[] }
    const id = page.data[0]!.departure_id
    const store = useDepartureStore()
    const record = await store.loadDetail(id)
    expect(record.id).toBe(id)
    expect(store.productOptions.length).toBeGreaterThan(0)
    expect(store.employeeOptions).toEqual([])
    expect(store.referenceNotes).toEqual({ employees: REFERENCE_REFUSED_NOTE, groundAgents: REFERENCE_REFUSED_NOTE })
    await expectConsole('error', [notOkAnswer('GET', '/api/employees?page=1&per_page=500', 403), /\/api\/ground-agents\?page=1&per_page=500 403 /])
  })

  test.each([
    ['staff', { employees: REFERENCE_REFUSED_NOTE }, [/\/api\/employees\?page=1&per_page=500 403 /, /\/api\/ground-agents\?page=1&per_page=500 403 /]],
    ['custom', { departures: REFERENCE_REFUSED_NOTE, employees: REFERENCE_REFUSED_NOTE }, [/\/api\/tour-departures\?page=1&per_page=20 403 /, /\/api\/employees\?page=1&per_page=500 403 /, /\/api\/ground-agents\?page=1&per_page=500 403 /]],
  ])('the order form of %s offers its routes and notes the refused lists', async (username, notes, refused) => {
    await standIn.reset()
    await signInAs(username)
    const references = await orderReferences(false)
    expect((references.products as unknown[]).length).toBeGreaterThan(0)
    expect(references.employees).toEqual([])
    expect(references.notes).toEqual(notes)
    await expectConsole('error', refused)
  })

  test('a list that fails for another reason than the rights counts as a window that cannot open', async () => {
    await standIn.reset()
    await signInAs('admin')
    await standIn.rule({ method: 'GET', path: '/api/products', times: 1, fail: { status: 500, body: { message: '线路暂不可用' } } })
    await expect(orderReferences(false)).rejects.toThrow('线路暂不可用')
    await expectConsole('error', /\/api\/products\S* 500 /)
  })
})
