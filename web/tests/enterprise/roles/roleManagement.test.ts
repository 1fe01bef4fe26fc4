// The roles page's rules, and its save steps against the stand-in: window
// submissions (own role, a repeated creation, forged senders) and refusals.
import { mount } from '@vue/test-utils'
import { setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createApp } from 'vue'
import { clearAuthToken, configureApiClient } from '../../../core/api/client'
import { useSessionStore } from '../../../core/session/store'
import { permits } from '../../../shell/useAccess'
import { createStoreContainer } from '../../../core/stores/container'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { expectConsole } from '../../helpers/console'
import { inTimeZone } from '../../helpers/timeZone'
import { waitUntil } from '../../helpers/wait'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../../helpers/standIn'

const toasts: Array<[string, string]> = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))

const rules = await import('../../../enterprise/roles/rules')
const { roleFormTopic } = await import('../../../enterprise/roles/topics')
const { enterpriseApi } = await import('../../../enterprise/api')
const View = (await import('../../../enterprise/views/RoleManagementView.vue')).default

const draft = (over: Partial<import('../../../enterprise/roles/rules').RoleDraft> = {}) => ({
  name: '订单专员', description: '', status: 'active' as const, permissionCodes: ['employee.view'], ...over,
})

describe('save rules', () => {
  const admin = { role_code: 'admin' }
  const viewer = { role_code: 'custom', permission_codes: ['role.view', 'role.create'] }
  type Case = [string, import('../../../core/permissions').PermissionSubject, boolean, ReturnType<typeof draft>, string]
  test.each<Case>([
    ['edit without role.update', viewer, true, draft(), '当前账号暂无编辑角色权限'],
    ['create without role.create', { role_code: 'custom', permission_codes: ['role.view'] }, false, draft(), '当前账号暂无创建角色权限'],
    ['the right comes before the name', { role_code: 'custom', permission_codes: [] }, false, draft({ name: ' ' }), '当前账号暂无创建角色权限'],
    ['an empty trimmed name', viewer, false, draft({ name: '  ' }), '请输入角色名称'],
    ['an administrator may edit', admin, true, draft(), ''],
  ])('%s', (_name, user, editing, d, refusal) => expect(rules.saveRefusal((code) => permits(user, code), editing, d)).toBe(refusal))

  test('the body: codes cleaned, menus derived with the stored underived ones kept, sort and code of the edited role', () => {
    const stored = { role_id: 'r1', code: 'custom_x', sort: 7, menus: ['/finance/payables', '/old/menu', '/orders'] }
    expect(rules.roleSaveBody(draft({ name: ' 财务助理 ', description: ' 说明 ', permissionCodes: [' finance.view', 'finance.view', '', 'legacy.code', 'dashboard.view'] }), stored)).toEqual({
      name: '财务助理', description: '说明', permissions: ['finance.view', 'legacy.code', 'dashboard.view'],
      menus: ['/dashboard', '/finance', '/finance/payables', '/old/menu'], sort: 7, status: 'active', code: 'custom_x',
    })
    expect(rules.roleSaveBody(draft({ permissionCodes: [] }), null)).toEqual({ name: '订单专员', description: '', permissions: [], menus: [], sort: 0, status: 'active' })
    expect(rules.draftName('STAFF', '改名')).toBe('员工')
    expect(rules.draftName('custom_1', ' 改名 ')).toBe('改名')
  })

  test('rows and cards', () => {
    const records = [
      { role_id: 'a', code: 'admin', name: 'x', permissions: ['a', 'b'], menus: ['/m'], status: 'active', created_at: '2026-03-01T04:05:06Z' },
      { role_id: 'b', code: '', name: '前台', description: ' ', permissions: ['b', 'c'], status: 'INACTIVE', created_at: '昨天' },
      { role_id: 'c', code: 'c1', name: '临时', is_system: true },
    ]
    // the agency's clock, also on a computer in New York
    const rows = inTimeZone('America/New_York', () => rules.roleListRows(records, 2, 20))
    expect(rows.map((r) => [r.index, r.label, r.code, r.description, r.type, r.counts, r.status, r.system])).toEqual([
      [21, '管理员', 'admin', '-', '系统角色', '1 / 2', '启用', true],
      [22, '前台', 'b', '-', '自定义角色', '0 / 2', '禁用', false],
      [23, '临时', 'c1', '-', '系统角色', '0 / 0', '启用', true],
    ])
    expect(rows.map((r) => r.createdAt)).toEqual(['2026-03-01 12:05:06', '昨天', '-'])
    expect(rules.roleCards(records, 41, null, { role_code: 'finance', role: '财务' })).toEqual({
      total: '41', systemOnPage: '当前页系统角色 2 个', activeOnPage: '2', codes: '281', codesUsedOnPage: '当前页已使用 3 项', current: '财务',
    })
    expect(rules.roleCards([], 0, { code: 'c9', name: '自建' }, {}).current).toBe('自建')
    expect(rules.ownRoleId('00000000-0000-0000-0000-000000000000')).toBe('')
  })
})

const WINDOW = 'dialog-role-form-1700000000000-3'

describe.skipIf(!standInAvailable)('the roles page answers role-form windows', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null

  beforeEach(async () => {
    toasts.length = 0
    await standIn.reset()
    clearAuthToken()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    await useSessionStore().login('hr', DEMO_PASSWORD)
    host = new FakeHost()
    host.install('main')
    wrapper = mount(View, { global: { plugins: [pinia] } })
    await waitUntil('the renamed role in the page', () => expect(wrapper!.text()).toContain('人事专员'))
  })
  afterEach(() => {
    wrapper?.unmount()
    uninstallHost()
  })

  const answers = () => host.sent.filter((s) => s.event === roleFormTopic.resultEvent)
  const submit = (payload: Record<string, unknown>, source = WINDOW) =>
    host.deliver(roleFormTopic.requestEvent, { sourceWindowLabel: WINDOW, ...payload }, source)

  test('saving the own role refreshes the session without signing in again', async () => {
    const session = useSessionStore()
    const own = await enterpriseApi.getRole(session.user.role_id)
    expect(session.user.permission_codes).toContain('store.view')
    const codes = (own.permissions ?? []).filter((c) => c !== 'store.view')
    submit({ roleId: own.role_id, draft: draft({ name: '人事专员', permissionCodes: codes }), submissionId: 'role-form-1-own' })
    await waitUntil('1 answer(s)', () => expect(answers()).toHaveLength(1))
    expect(answers()[0]).toMatchObject({ to: WINDOW, payload: { submissionId: 'role-form-1-own', success: true, message: '角色已保存，当前会话权限已刷新' } })
    expect(session.user.permission_codes).not.toContain('store.view')
    expect(session.user.menu_codes).not.toContain('/stores')
    expect(session.user.permission_codes).toContain('role.update')
  })

  test('a repeated submission id creates one role and gets the same answer; the POST carries its key', async () => {
    await standIn.clearRequests()
    const payload = { draft: draft({ name: '只建一次' }), submissionId: 'role-form-2-twice' }
    submit(payload)
    submit(payload)
    await waitUntil('2 answer(s)', () => expect(answers()).toHaveLength(2))
    submit(payload)
    await waitUntil('3 answer(s)', () => expect(answers()).toHaveLength(3))
    expect(answers().map((a) => (a.payload as { message: string }).message)).toEqual(['角色创建成功', '角色创建成功', '角色创建成功'])
    const posts = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/roles')
    expect(posts).toHaveLength(1)
    // the page's POST carried the key made from the submission id: the same request with it is a replay
    await enterpriseApi.createRole(rules.roleSaveBody(payload.draft, null), 'role-create:role-form-2-twice')
    const listed = await enterpriseApi.listRoles({ keyword: '只建一次' })
    expect(listed.total).toBe(1)
  })

  test('refusals are answered; forged senders and bad drafts are not', async () => {
    submit({ draft: draft({ permissionCodes: ['salary.view'] }), submissionId: 'role-form-3-beyond' })
    await waitUntil('1 answer(s)', () => expect(answers()).toHaveLength(1))
    await expectConsole('error', /403/)
    expect(answers()[0]?.payload).toMatchObject({ success: false, message: '不能授予超出当前账号的权限' })
    submit({ draft: draft(), submissionId: 'role-form-3-forged' }, 'dialog-role-form-1700000000000-9')
    submit({ draft: { ...draft(), status: 'paused' }, submissionId: 'role-form-3-bad' })
    submit({ draft: draft(), submissionId: 'role-form-3-nolabel', sourceWindowLabel: 'main' })
    // a sound submission sent after the three is the marker: when its answer is in, theirs would be too
    submit({ draft: draft({ name: '标记角色' }), submissionId: 'role-form-3-marker' })
    await host.next(roleFormTopic.resultEvent, (p) => (p as { submissionId?: string }).submissionId === 'role-form-3-marker')
    expect(answers().map((a) => (a.payload as { submissionId: string }).submissionId)).toEqual(['role-form-3-beyond', 'role-form-3-marker'])
  })
})
