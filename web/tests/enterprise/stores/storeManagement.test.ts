// The stores page against the stand-in: store writes are offered only on the stores the
// signed-in user may write (every store for administrators).
import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { enterpriseApi } from '../../../enterprise/api'
import { storeId as storeIdOf } from '../../../enterprise/stores/storeRules'
import { MEMBER_LABELS, PAGE_KEY } from '../../../enterprise/stores/useStoreManagement'
import { decodeDialogPayload } from '../../../shell/windows/payload'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../../core/ui/WebModeDrawer'
import { expectConsole } from '../../helpers/console'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { moduleActionAsker } from '../../helpers/moduleActions'
import { domSettled, waitUntil } from '../../helpers/wait'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'

const View = (await import('../../../enterprise/views/StoreManagementView.vue')).default

describe.skipIf(!standInAvailable)('store writes only on writable rows', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let wrapper: ReturnType<typeof mount> | null = null
  // the page's loads still under way end before the next case signs in again: a token change
  // cuts them, and their cut connections would be that case's console errors
  afterEach(async () => {
    wrapper?.unmount()
    wrapper = null
    uninstallHost()
    await domSettled()
  })

  async function open(username: string) {
    await standIn.reset()
    await signInAs(username)
    wrapper = mount(View, { global: { plugins: [getActivePinia()!], components: { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer } }, attachTo: document.body })
    await waitUntil('the store rows', () => expect(wrapper!.findAll('.store-page__table tr.el-table__row')).toHaveLength(3))
    // the overview opens on the primary store, whose figures a store manager may not read
    if (username === 'manager') await expectConsole('error', /^GET \S+\/api\/statistics\/dashboard-summary\?\S* 403 /)
  }
  /** Per row (in list order): the name and the write buttons it offers. */
  const offered = () =>
    wrapper!.findAll('.store-page__table tr.el-table__row').map((row) => [
      row.find('.store-page__title').text(),
      row.findAll('.store-page__edit, .store-page__more').map((b) => b.text()),
    ])

  test.each([
    ['manager', [['朝阳总店', []], ['海淀门店', ['维护资料']], ['通州门店', []]]],
    ['admin', [['朝阳总店', ['编辑', '更多']], ['海淀门店', ['编辑', '更多']], ['通州门店', ['编辑', '更多']]]],
  ])('%s', async (username, rows) => {
    await open(username)
    await waitUntil('the offered writes', () => expect(offered()).toEqual(rows))
  })

  // the service makes no disabled store primary and gives it no members
  test('a disabled store: 设为主门店 disabled with the reason, and the drawer says why no member is added', async () => {
    await open('admin')
    const row = (name: string) => wrapper!.findAll('.store-page__table tr.el-table__row').find((r) => r.text().includes(name))!
    // a row's menu is labelled by its 更多 button
    const primaryItem = (name: string) => {
      const menu = document.querySelector(`.el-dropdown-menu[aria-labelledby="${row(name).find('.store-page__more').attributes('id')}"]`)
      return [...(menu?.querySelectorAll('.el-dropdown-menu__item') ?? [])].find((i) => i.textContent?.trim() === '设为主门店')
    }
    const attributes = (item: Element | undefined) => [item?.getAttribute('aria-disabled'), item?.getAttribute('title') ?? null]
    expect([attributes(primaryItem('通州门店')), attributes(primaryItem('海淀门店'))]).toEqual([['true', '停用门店不能设为主门店'], ['false', null]])
    await row('通州门店').find('.store-page__view').trigger('click')
    await waitUntil('the disabled store drawer', () => expect(document.body.textContent).toContain('通州门店 · 门店详情'))
    await waitUntil('the reason shown', () => expect(document.querySelector('.store-detail__join-refusal')?.textContent).toContain('停用门店不能添加成员'))
    expect(document.querySelector('.store-detail__join')).toBeNull()
    await row('海淀门店').find('.store-page__view').trigger('click')
    await waitUntil('an enabled store offers adding members', () => expect(document.querySelector('.store-detail__join')).not.toBeNull())
    expect(document.querySelector('.store-detail__join-refusal')).toBeNull()
  })

  test('in the desktop: a disabled store\'s detail window offers no 添加成员, and a member added to it from a window is refused before any request', async () => {
    await standIn.reset()
    await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    // each detail window fails to open, so the payload it was given is all there is to read
    host.windowsOpen(false)
    wrapper = mount(View, { global: { plugins: [getActivePinia()!], components: { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer } }, attachTo: document.body })
    await waitUntil('the store rows', () => expect(wrapper!.findAll('.store-page__table tr.el-table__row')).toHaveLength(3))
    const detailActions = async (name: string) => {
      const since = host.calls.length
      await wrapper!.findAll('.store-page__table tr.el-table__row').find((r) => r.text().includes(name))!.find('.store-page__view').trigger('click')
      await waitUntil(`the detail window of ${name}`, () => expect(host.calls.slice(since).some((c) => c.cmd === 'plugin:webview|create_webview_window')).toBe(true))
      const url = String((host.calls.slice(since).find((c) => c.cmd === 'plugin:webview|create_webview_window')!.args!.options as { url: string }).url)
      return (decodeDialogPayload(new URLSearchParams(url.split('?')[1]).get('payload')) as { secondaryActions: string[] }).secondaryActions
    }
    expect(await detailActions('通州门店')).toEqual(['调整成员岗位', '设为成员主门店', '移出成员', '任命负责人', '迁移并删除'])

    const tongzhou = (await enterpriseApi.listStores()).find((st) => st.store_name === '通州门店')!
    const employee = (await enterpriseApi.listEmployees({ per_page: 100 })).data.find((e) => !(Array.isArray(e.store_ids) && e.store_ids.includes(storeIdOf(tongzhou))))!
    await standIn.clearRequests()
    const { ask } = moduleActionAsker(() => host, 'dialog-action-1700000000000-1', PAGE_KEY)
    expect(await ask(MEMBER_LABELS.add, { employee_id: employee.employee_id, role_in_store: 'member' }, { recordId: storeIdOf(tongzhou) })).toMatchObject({ success: false, message: '停用门店不能添加成员' })
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path.endsWith('/members'))).toEqual([])
  })

  test('the drawer of another store offers no team writes; of the own store it does', async () => {
    await open('manager')
    await waitUntil('the own store writable', () => expect(offered()[1]).toEqual(['海淀门店', ['维护资料']]))
    const view = (name: string) => wrapper!.findAll('.store-page__table tr.el-table__row').find((r) => r.text().includes(name))!.find('.store-page__view')
    await view('朝阳总店').trigger('click')
    await waitUntil('the head office drawer', () => expect(document.querySelector('.store-detail__members')).not.toBeNull())
    await waitUntil('its members', () => expect(document.body.textContent).toContain('朝阳总店 · 门店详情'))
    expect(document.querySelector('.store-detail__join')).toBeNull()
    await view('海淀门店').trigger('click')
    await waitUntil('the own store drawer offers adding members', () => expect(document.querySelector('.store-detail__join')).not.toBeNull())
  })

  test("another store's overview figures never stand under the store chosen while its own load", async () => {
    await open('admin')
    const overviewText = () => document.querySelector('.store-page__overview .summary-cards')?.textContent ?? ''
    await waitUntil('the primary store\'s figures', () => expect(overviewText()).toMatch(/今日：\d+ 单/))
    const haidian = storeIdOf((await enterpriseApi.listStores()).find((st) => st.store_name === '海淀门店')!)
    await standIn.rule({ method: 'GET', path: '/api/statistics/dashboard-summary', query: { store_id: haidian }, holdUntilReleased: true, times: 1 })
    try {
      const select = wrapper!.findAllComponents({ name: 'ElSelect' }).find((c) => c.classes('store-page__overview-store'))!
      select.vm.$emit('update:modelValue', haidian)
      select.vm.$emit('change', haidian)
      await waitUntil('海淀门店 asked', async () => expect(await standIn.held()).toEqual({ waiting: 1 }))
      expect(overviewText()).toContain('今日：- 单')
      await standIn.release()
      await waitUntil('海淀门店\'s figures', () => expect(overviewText()).toMatch(/今日：\d+ 单/))
    } finally {
      await standIn.clearRules()
      await standIn.release()
    }
  })
})
