// A department's employee rows belong to the department shown: an answer for the one shown
// before never lands under another, nor after the department is gone.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, test, vi } from 'vitest'
import { useSessionStore } from '../../../core/session/store'
import type { CatalogPage, CatalogQuery } from '../../../shell/catalog'

const asked: { query: CatalogQuery; answer: (page: CatalogPage) => void }[] = []
vi.mock('../../../shell/catalog', () => ({
  CATALOG_PAGE_SIZE: 20,
  lookupCatalog: (query: CatalogQuery) => new Promise<CatalogPage>((answer) => asked.push({ query, answer })),
}))
const Table = (await import('../../../enterprise/components/DepartmentEmployeeTable.vue')).default

beforeEach(() => {
  asked.length = 0
  setActivePinia(createPinia())
  useSessionStore().user = { id: 'u1', role_code: 'operator', permission_codes: ['employee.view'] } as unknown as ReturnType<typeof useSessionStore>['user']
})

const page = (...names: string[]): CatalogPage => ({ data: names.map((name) => ({ name })), total: names.length })

test('the rows shown are always the shown department\'s', async () => {
  const wrapper = mount(Table, { props: { departmentId: 'd1' } })
  const names = () => wrapper.findAll('.department-employees__rows tbody tr').map((r) => r.find('td').text())
  asked[0]!.answer(page('张三'))
  await flushPromises()
  expect(names()).toEqual(['张三'])

  // d2 under way: d1's rows are not shown as d2's
  await wrapper.setProps({ departmentId: 'd2' })
  expect(asked.map((a) => a.query.departmentId)).toEqual(['d1', 'd2'])
  expect(names()).toEqual([])

  // the department is gone before d2's answer came
  await wrapper.setProps({ departmentId: '' })
  asked[1]!.answer(page('李四'))
  await flushPromises()
  expect(names()).toEqual([])
  wrapper.unmount()
})
