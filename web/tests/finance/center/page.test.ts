// The finance page in the main window against the stand-in: a row's title opens its detail,
// and a save in a finance window brings the list back to its first page.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { configureApiClient } from '../../../core/api/client'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { financeUpdateNotice } from '../../../finance/actions/topic'
import FinanceCenterView from '../../../finance/views/FinanceCenterView.vue'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { domSettled, waitUntil } from '../../helpers/wait'

const WINDOW = 'dialog-finance-action-1700000000000-3'
// a table that draws nothing but takes the page's ticks
const BareTable = defineComponent({ methods: { clearSelection() {}, toggleRowSelection() {} }, render: () => null })

describe.skipIf(!standInAvailable)('收支明细 in the main window', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let unmount = () => {}
  afterEach(async () => {
    unmount()
    uninstallHost()
    await domSettled()
    document.body.innerHTML = ''
  })

  // `withoutTable`: the rows' table left out where only the pager and its line count (drawing it is most of the time)
  async function open(withoutTable = false) {
    await standIn.reset()
    await signInAs('admin')
    host = new FakeHost().windowsOpen(true)
    host.install('main')
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push('/finance/records')
    const wrapper = mount(FinanceCenterView, {
      props: { pageKey: 'finance-records' },
      global: { plugins: [getActivePinia()!, router], components: { ElDialog: WebModeDialog }, stubs: withoutTable ? { ElTable: BareTable } : {} },
      attachTo: document.body,
    })
    unmount = () => wrapper.unmount()
    const line = () => wrapper.find('.finance-center__list-line').text()
    await waitUntil('the first page', () => expect(line()).toMatch(/当前显示 1-10 条/))
    return { wrapper, line }
  }

  test('a save in a finance window brings the list back to page 1', async () => {
    const { wrapper, line } = await open(true)
    await wrapper.find('.el-pager li:nth-child(2)').trigger('click')
    await waitUntil('page 2', () => expect(line()).toMatch(/当前显示 11-20 条/))
    host.deliver(financeUpdateNotice.event, { id: 'r1' }, WINDOW)
    await waitUntil('page 1 again', () => expect(line()).toMatch(/当前显示 1-10 条/))
  })

  test('the title of a row opens the detail of that row', async () => {
    const { wrapper } = await open()
    const title = wrapper.find('button.finance-center__title-text')
    expect(title.exists()).toBe(true)
    const mark = host.calls.length
    await title.trigger('click')
    await flushPromises()
    await waitUntil('the detail window', () =>
      expect(host.calls.slice(mark).some((c) => c.cmd === 'plugin:webview|create_webview_window' && String((c.args?.options as { label?: string })?.label).startsWith('dialog-finance-detail-'))).toBe(true),
    )
  })
})
