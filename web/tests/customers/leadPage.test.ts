// The lead page against the stand-in: a converted lead offers only its detail, and the drawer
// (the detail when no window opens) offers what the detail window does.
import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterAll, beforeAll, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../core/ui/WebModeDrawer'
import { domSettled, waitUntil } from '../helpers/wait'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const View = (await import('../../customers/views/IntentCustomerManagementView.vue')).default

describe.skipIf(!standInAvailable)('the lead page', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let wrapper: ReturnType<typeof mount> | null = null
  // one page for both cases: mounting it is the slow part, a hook's time
  beforeAll(async () => {
    await standIn.reset()
    await signInAs('admin')
    wrapper = mount(View, { global: { plugins: [getActivePinia()!], components: { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer } }, attachTo: document.body })
    await waitUntil('a converted lead among the rows', () => expect(rows().some((r) => r.text().includes('已转化'))).toBe(true))
  })
  afterAll(async () => {
    wrapper?.unmount()
    wrapper = null
    await domSettled()
  })

  const rows = () => wrapper!.findAll('tr.el-table__row').filter((r) => r.find('.lead-page__detail').exists())
  const actions = (row: ReturnType<typeof rows>[number]) => row.findAll('.lead-page__detail, .lead-page__order, .lead-page__edit, .lead-page__delete').map((b) => b.text())

  test('a converted lead offers only 详情; the others 详情, 下单, 编辑 and 删除', async () => {
    for (const row of rows()) expect(actions(row)).toEqual(row.text().includes('已转化') ? ['详情'] : ['详情', '下单', '编辑', '删除'])
  })

  test('the drawer shows the facts, assigns an owner and converts outside the follow-up form', async () => {
    const pending = rows().find((r) => !r.text().includes('已转化'))!
    await pending.find('.lead-page__detail').trigger('click')
    await waitUntil('the drawer', () => expect(document.querySelector('.lead-drawer__facts')).not.toBeNull())
    const labels = [...document.querySelectorAll('.lead-drawer__facts dt')].map((d) => d.textContent)
    expect(labels).toEqual(['姓名', '手机', '来源', '意向目的地', '计划出行', '出行人数', '预算', '下次跟进', '负责人', '最近订单', '状态', '备注'])
    const convert = document.querySelector('.lead-drawer__convert')
    expect(convert).not.toBeNull()
    expect(convert!.closest('.lead-drawer__follow')).toBeNull()
    expect(document.querySelector('.lead-drawer__assign')).not.toBeNull()
    expect(document.querySelector('.lead-drawer__owner')).not.toBeNull()
  })
})
