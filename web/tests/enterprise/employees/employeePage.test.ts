// The employees page's list against the stand-in.
import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { beforeEach, describe, expect, test } from 'vitest'
import { defineComponent, h } from 'vue'
import { configureApiClient } from '../../../core/api/client'
import { useEmployeeManagement } from '../../../enterprise/employees/useEmployeeManagement'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

describe.skipIf(!standInAvailable)('employees page list', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    await signInAs('admin')
  })

  test('重置 after a name search lists every employee again', async () => {
    let page!: ReturnType<typeof useEmployeeManagement>
    const wrapper = mount(defineComponent({ setup: () => ((page = useEmployeeManagement()), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    await waitUntil('the employees', () => expect(page.total.value).toBeGreaterThan(1))
    const everyone = page.total.value
    const name = page.rows.value[0]!.employee_name
    page.filters.name = name
    page.search()
    await waitUntil('the one found', () => expect(page.rows.value.map((r) => r.employee_name)).toEqual([name]))
    await standIn.clearRequests()
    page.reset()
    expect(page.filters.name).toBe('')
    await waitUntil('every employee again', () => expect(page.total.value).toBe(everyone))
    const lists = (await standIn.requests()).filter((r) => r.path === '/api/employees' && r.query.per_page !== '1')
    // one reload, without the name
    expect(lists.map((r) => r.query.name)).toEqual([undefined])
    wrapper.unmount()
  })
})
