// The one read of the user's stores, against the stand-in: whatever shape the answer's data has, a list.
import { beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { readCurrentStores } from '../../../core/api/currentStores'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'

describe.skipIf(!standInAvailable)('readCurrentStores', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(() => signInAs('admin'))

  test('the seeded stores of the administrator', async () => {
    expect((await readCurrentStores<{ store_name: string }>()).map((s) => s.store_name)).toEqual(['朝阳总店', '海淀门店', '通州门店'])
  })

  test.each<[string, unknown, string[]]>([
    ['a list', [{ store_id: 's1' }], ['s1']],
    ['a page of rows', { data: [{ store_id: 's2' }], total: 1 }, ['s2']],
    ['nothing', null, []],
    ['a record', { store_id: 's3' }, []],
  ])('an answer with %s', async (_name, data, ids) => {
    await standIn.rule({ path: '/api/stores/current', fail: { status: 200, body: { code: 0, message: 'ok', data } }, times: 1 })
    expect((await readCurrentStores<{ store_id: string }>()).map((s) => s.store_id)).toEqual(ids)
  })
})
