// Leave quotas: the rules as tables; the page's query and the window's two
// answers against the stand-in.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent, h } from 'vue'
import { configureApiClient } from '../../../core/api/client'
import { leaveQuotasApi } from '../../../office/api'
import {
  batchMessage, quotaFormPayload, quotaFormProblem, quotaQuery, quotaRow, quotaTypeLabel, quotaUserName, shanghaiYear, type QuotaMode,
} from '../../../office/quotas/rules'
import { QUOTAS_PAGE_KEY, useLeaveQuotas } from '../../../office/quotas/useLeaveQuotas'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { moduleActionAsker } from '../../helpers/moduleActions'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

describe('leave quota rules', () => {
  const me = { user_id: 'u1', real_name: '系统管理员' }
  test.each<[string, QuotaMode, Record<string, unknown>, { used_days: number; reserved_days: number } | undefined, string | null]>([
    ['edit below used plus reserved', 'edit', { user_ids: ['u'], year: 2026, total_days: 4.5 }, { used_days: 3, reserved_days: 2 }, '总额度不能小于已用与预占天数之和'],
    ['edit at used plus reserved', 'edit', { user_ids: ['u'], year: 2026, total_days: 5 }, { used_days: 3, reserved_days: 2 }, null],
    ['generate with 0 days', 'generate', { user_ids: ['u'], year: 2026, total_days: 0 }, undefined, '请输入有效的总额度'],
    ['create with 0 days', 'create', { user_ids: ['u'], year: 2026, total_days: 0 }, undefined, null],
    ['no user', 'batch', { user_ids: [], year: 2026, total_days: 3 }, undefined, '请选择员工'],
    ['a year with a fraction', 'create', { user_ids: ['u'], year: 2026.5, total_days: 3 }, undefined, '请输入有效年份'],
    ['year 10000', 'create', { user_ids: ['u'], year: 10000, total_days: 3 }, undefined, '请输入有效年份'],
    ['no total', 'create', { user_ids: ['u'], year: 2026, total_days: undefined }, undefined, '请输入有效的总额度'],
    ['a total of two decimals, once rounded to one', 'create', { user_ids: ['u'], year: 2026, total_days: 2.55 }, undefined, '请输入有效的总额度'],
  ])('form check: %s', (_name, mode, draft, quota, out) => {
    expect(quotaFormProblem(mode, draft, quota)).toBe(out)
  })

  test.each<[string, 'my' | 'all', boolean, string, Record<string, unknown>]>([
    ['a non-administrator on 全部配额 still asks for the own rows', 'all', false, 'u9', { user_id: 'u1' }],
    ['an administrator on 我的配额', 'my', true, 'u9', { user_id: 'u1' }],
    ['an administrator on 全部配额 with a user', 'all', true, 'u9', { user_id: 'u9' }],
    ['an administrator on 全部配额 without one', 'all', true, '', {}],
  ])('query: %s', (_name, tab, admin, userId, extra) => {
    expect(quotaQuery({ tab, year: 2026, type: '', userId }, admin, 'u1', 2, 20)).toEqual({ page: 2, per_page: 20, year: 2026, ...extra })
  })

  test('rows, labels, payloads, messages', () => {
    const row = quotaRow({ quota_id: 'q', user_id: 'u2', user_name: '', year: 2026, type: 'unknown', total_days: 5, used_days: 0, reserved_days: 0.5, remaining_days: 4.5 }, me)
    expect([row.user_name, row.typeLabel, row.deletable]).toEqual(['未命名员工', '其他假期', false])
    expect(quotaRow({ quota_id: 'q', user_id: 'u1', user_name: '旧名' }, me).user_name).toBe('系统管理员')
    expect(['annual', 'sick', 'personal', 'maternity', 'other'].map(quotaTypeLabel)).toEqual(['年假', '病假', '事假', '产假', '其他'])
    expect([quotaUserName({ employee_name: '员工名' }), quotaUserName({ username: 'zhang' }), quotaUserName({})]).toEqual(['员工名', 'zhang', '未命名员工'])
    expect(quotaFormPayload('batch', me, 2027).draft).toEqual({ user_ids: [], year: 2027, type: 'annual', total_days: 10 })
    expect(quotaFormPayload('create', me, 2027)).toMatchObject({ title: '新增配额', draft: { user_ids: ['u1'] } })
    expect(quotaFormPayload('edit', me, 2027, row)).toMatchObject({ title: '编辑配额', quota: row, draft: { user_ids: ['u2'], year: 2026, type: 'unknown', total_days: 5 } })
    expect(batchMessage({ created: 1, updated: 2 })).toBe('配额已保存：新增 1 项，更新 2 项')
    // the Shanghai year has turned while New York is still in the old one
    expect(shanghaiYear(Date.UTC(2026, 11, 31, 17, 0))).toBe(2027)
  })
})

describe.skipIf(!standInAvailable)('the quota page against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const WINDOW = 'dialog-leave-quota-1700000000000-1'
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null
  let page!: ReturnType<typeof useLeaveQuotas>

  async function open(user: string) {
    await standIn.reset()
    await signInAs(user)
    host = new FakeHost()
    host.install('main')
    wrapper = mount(defineComponent({ setup: () => ((page = useLeaveQuotas()), () => h('div')) }))
    await page.load()
  }
  afterEach(() => {
    wrapper?.unmount()
    uninstallHost()
  })
  const { ask } = moduleActionAsker(() => host, WINDOW, QUOTAS_PAGE_KEY)

  test('an administrator: users through the page, a batch save, one save at a time, other labels refused', async () => {
    await open('admin')
    const found = await ask('查询配额员工', { page: 'x', per_page: 20, keyword: '张', status: 'active' })
    expect(found).toMatchObject({ success: true, data: { total: 1, data: [{ real_name: '张伟', username: 'staff' }] } })
    const users = (await standIn.requests()).filter((r) => r.path === '/api/users').at(-1)
    expect(users?.query).toEqual({ page: '1', per_page: '20', keyword: '张', status: 'active' })

    const everyone = (await leaveQuotasApi.listQuotaUsers({ page: 1, per_page: 20, status: 'active' })).data.map((u) => String(u.user_id))
    const year = shanghaiYear()
    const draft = { user_ids: everyone.slice(0, 3), year, type: 'annual', total_days: 12 }
    await standIn.rule({ method: 'PUT', path: '/api/leave-quotas/batch', delayHeadersMs: 400, times: 1 })
    const first = ask('保存配额', { mode: 'batch', draft })
    await waitUntil('saving to start', () => expect(page.saving.value).toBe(true))
    const second = await ask('保存配额', { mode: 'batch', draft })
    expect(second).toMatchObject({ success: false, message: '配额正在保存，请稍候' })
    expect(await first).toMatchObject({ success: true, message: expect.stringMatching(/^配额已保存：新增 \d 项，更新 \d 项$/) })
    expect(await ask('删除配额', {})).toMatchObject({ success: false, message: '不支持的配额操作' })
    expect(await ask('保存配额', { mode: 'other', draft })).toMatchObject({ success: false, message: '不支持的配额操作' })
  })

  test('a non-administrator reads the own rows only and is refused the answers', async () => {
    await open('staff')
    page.filters.tab = 'all'
    page.filters.userId = 'someone-else'
    await page.fromFirst()
    await flushPromises()
    expect(page.rows.value.length).toBeGreaterThan(0)
    expect(new Set(page.rows.value.map((r) => r.user_name))).toEqual(new Set(['张伟']))
    expect(page.rows.value.find((r) => r.type === 'annual')).toMatchObject({ used_days: 3, reserved_days: 2, remaining_days: 5, deletable: false })
    expect(await ask('查询配额员工', { page: 1 })).toMatchObject({ success: false, message: '仅管理员可维护请假配额' })
  })
})
