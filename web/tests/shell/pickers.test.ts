// The remote pickers against the stand-in: the employee picker and the
// product multi-select search through the catalogue look-up, resolve the
// labels of selected ids and fall back to their fixed texts.
import { mount } from '@vue/test-utils'
import { setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { createApp, nextTick } from 'vue'
import { apiRequest, clearAuthToken, configureApiClient } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { createStoreContainer } from '../../core/stores/container'
import EmployeeRemoteSelect from '../../enterprise/components/EmployeeRemoteSelect.vue'
import ProductRemoteMultiSelect from '../../products/components/ProductRemoteMultiSelect.vue'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

async function signIn(username: string): Promise<void> {
  clearAuthToken()
  const pinia = createStoreContainer()
  createApp({}).use(pinia)
  setActivePinia(pinia)
  await useSessionStore().login(username, DEMO_PASSWORD)
}

function selectedText(wrapper: { find: (s: string) => { text: () => string } }): string {
  return wrapper.find('.el-select__selected-item:not(.el-select__input-wrapper)').text()
}


describe.skipIf(!standInAvailable)('remote pickers', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(() => standIn.reset())
  afterEach(() => {
    document.body.innerHTML = ''
  })

  test('employee picker: the selected label, a search of 20 with its total, a keyword from page 1', async () => {
    await signIn('admin')
    const page = await apiRequest<{ data: { employee_id: string; name: string }[]; total: number }>('employees', { query: { keyword: '王海燕' } })
    const manager = page.data[0]!
    const wrapper = mount(EmployeeRemoteSelect, { props: { modelValue: manager.employee_id }, attachTo: document.body })
    await waitUntil('the selected label', () => expect(selectedText(wrapper)).toBe('王海燕'))

    await standIn.clearRequests()
    type Setup = { onVisible: (open: boolean) => void; onPage: (p: number) => void; onRemote: (q: string) => void; options: { value: string; label: string }[]; loading: boolean }
    const setup = (wrapper.vm as unknown as { $: { setupState: Setup } }).$.setupState
    // a search is under way from the call on, until its answer is in
    const searched = () => waitUntil('the search answered', () => expect(setup.loading).toBe(false))
    setup.onVisible(true)
    await searched()
    setup.onPage(2)
    await searched()
    expect(setup.options[0]).toEqual({ value: manager.employee_id, label: '王海燕' })
    expect(setup.options).toHaveLength(1 + 9)
    setup.onRemote('孙')
    await searched()
    const sent = (await standIn.requests()).filter((r) => r.path === '/api/employees').map((r) => r.query)
    expect(sent).toEqual([
      { page: '1', per_page: '20' },
      { page: '2', per_page: '20' },
      { keyword: '孙', page: '1', per_page: '20' },
    ])
    expect(setup.options.map((o) => o.label)).toEqual(['王海燕', '孙丽'])
    await wrapper.setProps({ modelValue: 'all' })
    await waitUntil('the selection dropped', () => expect(setup.options.map((o) => o.label)).toEqual(['孙丽']))
  })

  test('employee picker without employee.view: disabled, its own placeholder and selected label', async () => {
    await signIn('staff')
    const wrapper = mount(EmployeeRemoteSelect, { props: { modelValue: 'e-1' }, attachTo: document.body })
    await waitUntil('the disabled picker', () => expect(wrapper.find('.el-select__wrapper').classes()).toContain('is-disabled'))
    expect(selectedText(wrapper)).toBe('已选员工（无资料查看权限）')
    await wrapper.setProps({ modelValue: 'all' })
    await nextTick()
    expect(wrapper.find('.el-select__placeholder').text()).toBe('无员工查询权限')
  })

  test('product multi-select: known and unreachable selected ids, a failed search', async () => {
    await signIn('admin')
    const page = await apiRequest<{ data: { product_id: string; product_name: string }[] }>('products', { query: { per_page: 1 } })
    const product = page.data[0]!
    const missing = '00000000-0000-4000-8000-000000000000'
    const wrapper = mount(ProductRemoteMultiSelect, { props: { modelValue: [product.product_id, missing] }, attachTo: document.body })
    await expectConsole('error', notOkAnswer('GET', `/api/products/${missing}`, 404))
    const setup = (wrapper.vm as unknown as { $: { setupState: { options: { value: string; label: string }[]; onVisible: (o: boolean) => void; error: string } } }).$.setupState
    await waitUntil('both selected labels', () =>
      expect(setup.options.slice(0, 2)).toEqual([
        { value: product.product_id, label: product.product_name },
        { value: missing, label: '已选线路（不可访问）' },
      ]),
    )

    await standIn.rule({ path: '/api/products', fail: { status: 500 }, times: 1 })
    setup.onVisible(true)
    await expectConsole('error', notOkAnswer('GET', '/api/products?page=1&per_page=20', 500))
    await waitUntil('the search failure', () => expect(setup.error).not.toBe(''))
    expect(setup.options.map((o) => o.value)).toEqual([product.product_id, missing])
  })
})
