// The event panel in the page (browser mode), against the stand-in.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { useSessionStore } from '../../core/session/store'
import { customersApi } from '../../customers/api'
import { marketingEventsApi } from '../../marketing/api'
import { directActivityData } from '../../marketing/panel/dataSource'
import { runActivityOperation } from '../../marketing/shellHandlers'
import MarketingActivityDetailPanel from '../../marketing/components/MarketingActivityDetailPanel.vue'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled, waitUntil } from '../helpers/wait'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

const global = { components: { ElDialog: WebModeDialog } }
const body = () => document.body.textContent ?? ''
const toasts = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim() ?? '')
const buttons = (label: string) => [...document.querySelectorAll<HTMLButtonElement>('button')].filter((b) => b.textContent?.trim() === label)
const tabTo = async (label: string) => {
  ;[...document.querySelectorAll<HTMLElement>('.el-tabs__item')].find((t) => t.textContent?.trim() === label)!.click()
  await flushPromises()
}

describe.skipIf(!standInAvailable)('MarketingActivityDetailPanel', { timeout: LONG_CASE_LIMIT_MS }, () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const events: Record<string, string> = {}
  let wrapper: VueWrapper | null = null
  const open = async (key: string, actionLabel = '进行中') => {
    wrapper = mount(MarketingActivityDetailPanel, { props: { payload: { recordId: events[key], pageTitle: key, actionLabel } }, global, attachTo: document.body })
    await waitUntil('the loaded panel', () => expect(!document.querySelector('.el-loading-mask') && body().includes('邀约客户列表')).toBe(true))
    return wrapper
  }
  const logged = async (method: string, part: string) => (await standIn.requests()).filter((r) => r.method === method && r.path.includes(part))

  beforeAll(async () => {
    await standIn.reset()
    await signInAs('manager')
    for (const e of (await marketingEventsApi.listHuixiaoEvents({ per_page: 50 })).data) events[String(e.status)] = String(e.event_id)
  })
  beforeEach(async () => {
    await standIn.reset()
    await signInAs('manager')
    await standIn.clearRequests()
  })
  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    document.body.innerHTML = ''
  })

  test('an ongoing event: pending guests first; a check-in is sent, reloads and shows the guest checked in', async () => {
    await open('ongoing')
    const statuses = [...document.querySelectorAll('#pane-invitations .el-table__body tr')].map((tr) => tr.textContent ?? '').map((t) => (t.includes('已签到') ? 'in' : 'pending'))
    expect(statuses.indexOf('in')).toBeGreaterThan(statuses.lastIndexOf('pending'))
    const listQuery = (await logged('GET', '/invitations'))[0]!.query
    expect(listQuery).toMatchObject({ page: '1', per_page: '20', page_size: '20' })
    const before = buttons('签到').length
    expect(before).toBeGreaterThan(0)
    buttons('签到')[0]!.click()
    await waitUntil('one check-in button fewer', () => expect(buttons('签到')).toHaveLength(before - 1))
    const [put] = await logged('PUT', '/api/huixiao/invitations/')
    expect(put!.body).toEqual({ checkin_status: 'checked_in' })
    // the notice comes once everything is read again, after the list: a case that
    // ended before it would see it land in the next case's page
    await waitUntil('the notice', () => expect(toasts()).toEqual([expect.stringMatching(/已签到$/)]))
  })

  test('a check-in whose reload fails: one notice that says it is done and the list was not refreshed', async () => {
    await open('ongoing')
    await standIn.rule({ method: 'GET', path: `/api/huixiao/events/${events.ongoing}/invitations`, fail: { status: 500, body: { message: '邀约服务暂不可用' } } })
    buttons('签到')[0]!.click()
    await waitUntil('the notice', () => expect(toasts().some((t) => t.includes('已签到'))).toBe(true))
    await domSettled()
    expect((await logged('PUT', '/api/huixiao/invitations/')).length).toBe(1)
    expect(toasts()).toEqual([expect.stringMatching(/已签到，列表刷新失败：邀约服务暂不可用$/)])
    await expectConsole('error', /^GET \S+\/invitations\?\S* 500 /)
    await standIn.clearRules()
  })

  test('an upcoming event: check-in disabled; a walk-in ticked for check-in is sent without it', async () => {
    await open('upcoming', '即将开始')
    buttons('临时邀约')[0]!.click()
    await waitUntil('the walk-in form', () => expect(body()).toContain('保存后立即签到'))
    const checkbox = document.querySelector<HTMLInputElement>('.el-checkbox input')!
    expect(checkbox.disabled).toBe(true)
    const inputs = [...document.querySelectorAll<HTMLInputElement>('.el-dialog input')]
    const type = async (placeholder: string, value: string) => {
      const input = inputs.find((i) => i.placeholder === placeholder)!
      input.value = value
      input.dispatchEvent(new Event('input'))
      await flushPromises()
    }
    await type('请输入客户姓名', '现场客户')
    await type('请输入手机号', '13911112222')
    buttons('确认临时邀约')[0]!.click()
    await waitUntil('the walk-in form closed', () => expect(body()).not.toContain('保存后立即签到'))
    const [post] = await logged('POST', '/invitations/temporary')
    expect(post!.body).toMatchObject({ customer_name: '现场客户', customer_phone: '13911112222', auto_checkin: false, attendance_period: 'morning' })
    expect(String((post!.body as Record<string, unknown>).attendance_date)).toMatch(/^\d{4}-\d{2}-\d{2}T00:00:00\+08:00$/)
    await waitUntil('the walk-in guest listed', () => expect(body()).toContain('现场客户'))
    const row = [...document.querySelectorAll('#pane-invitations .el-table__body tr')].find((tr) => tr.textContent?.includes('现场客户'))!
    expect(row.querySelector<HTMLButtonElement>('button')!.disabled).toBe(true)
  })

  test('check-ins are read 500 at a time and grouped by day; the statistics tab opens first for a statistics label', async () => {
    await standIn.family('huixiao', 'checkins', { count: 520 })
    await open('ended', '活动统计')
    expect(document.querySelector('.el-tabs__item.is-active')?.textContent?.trim()).toBe('活动统计')
    await waitUntil('the check-in count', () => expect(body()).toContain('524'))
    await tabTo('已签到客户')
    await waitUntil('the day groups', () => expect(document.querySelectorAll('.activity-group h4').length).toBeGreaterThan(0))
    // no page is read after the ones in the log, and all of them are shown
    await domSettled()
    await flushPromises()
    const pages = (await logged('GET', '/invitations')).filter((r) => r.query.status === 'checked_in').map((r) => r.query.page)
    expect(pages).toEqual(['1', '2'])
    const headings = [...document.querySelectorAll('.activity-group h4')].map((h) => h.textContent ?? '')
    expect(headings[0]).toMatch(/^第1天 \d{4}-\d{2}-\d{2} 上午 · 已签到 \d+ 人$/)
    expect(headings.some((h) => h.startsWith('第3天'))).toBe(true)
  })

  test('an invitation asked of main twice with its form key (a window that timed out and tried again) is written once', async () => {
    const event = events.upcoming!
    const day = String((await marketingEventsApi.getHuixiaoEvent(event)).start_date)
    const userId = String(useSessionStore().user.user_id)
    const invitations = async () => (await marketingEventsApi.listHuixiaoInvitations(event, { page: 1, per_page: 500 })).data
    const invited = new Set((await invitations()).map((i) => String(i.customer_id)))
    const customer = (await customersApi.listCustomers({ per_page: 100 })).data.find((c) => !invited.has(String(c.customer_id)))!
    const before = (await invitations()).length
    const plan = { attendance_date: day, attendance_period: 'morning' }
    const cases: [string, unknown[]][] = [
      ['createInvitations', [event, { ...plan, customer_ids: [customer.customer_id], invite_type: 'normal' }, 'activity-invitations:k1']],
      ['createTemporaryInvitation', [event, { ...plan, customer_name: '重发客户', customer_phone: '13911113333' }, 'activity-temporary:k1']],
    ]
    for (const [operation, args] of cases) {
      const ask = () => runActivityOperation(directActivityData(), { operation: operation as never, args }, userId)
      const first = await ask()
      expect(await ask()).toEqual(first)
    }
    expect((await invitations()).length).toBe(before + 2)
  })
})
