// Approval types: the normaliser, the code rule and the fresh form; the
// approvals page answering the type-settings window against the stand-in.
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { getActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { moduleActionTopic } from '../../../engine/moduleActionBridge'
import { encodeDialogPayload } from '../../../shell/windows/payload'
import { configureApiClient } from '../../../core/api/client'
import { approvalTypesApi } from '../../../office/api'
import {
  approvalType, approvalTypeBody, approvalTypes, creatableTypes, freshTypeDraft, keptTypes, TYPE_CODE_INVALID, TYPE_NAME_MISSING,
} from '../../../office/approvals/types'
import { APPROVALS_PAGE_KEY, TOGGLE_TYPE } from '../../../office/approvals/useApprovalTypes'
import { expectConsole } from '../../helpers/console'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { moduleActionAsker } from '../../helpers/moduleActions'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const View = (await import('../../../office/views/ApprovalManagementView.vue')).default

describe('approval type rules', () => {
  test.each<[string, unknown, unknown]>([
    ['id, names and flags as sent', { type_id: 't1', name: '用车', code: 'car', sort: 30, is_enabled: true, is_system: false }, { id: 't1', name: '用车', code: 'car', sort: 30, enabled: true, isSystem: false }],
    ['id and type_name, sort not a number, is_active false', { id: 't2', type_name: '采购', sort: 'x', is_active: false }, { id: 't2', name: '采购', code: '', sort: 0, enabled: false, isSystem: false }],
    ['no name; flags only when exactly true or false', { id: 't3', is_enabled: 0, is_system: 'true' }, { id: 't3', name: '未命名类型', code: '', sort: 0, enabled: true, isSystem: false }],
    ['no id', { name: '无编号' }, null],
  ])('normaliser: %s', (_name, raw, out) => {
    expect(approvalType(raw)).toEqual(out)
  })

  test.each<[string, string, unknown]>([
    ['upper case saved lower', ' Vehicle_Apply ', 'vehicle_apply'],
    ['empty accepted', '  ', ''],
    ['hyphen and digits', 'a-1', 'a-1'],
    ['50 characters', 'a'.repeat(50), 'a'.repeat(50)],
    ['begins with a digit', '1car', TYPE_CODE_INVALID],
    ['one character', 'a', TYPE_CODE_INVALID],
    ['51 characters', 'a'.repeat(51), TYPE_CODE_INVALID],
    ['a space inside', 'car use', TYPE_CODE_INVALID],
  ])('code rule: %s', (_name, code, out) => {
    const body = approvalTypeBody({ name: '用车申请', code, sort: 10, enabled: true })
    expect(typeof body === 'string' ? body : body.code).toEqual(out)
  })

  test('a normalised type survives the window payload as it is', () => {
    const list = approvalTypes([{ type_id: 'l', name: '请假', code: 'leave', is_system: true, is_enabled: true, sort: 10 }, { id: 'b', name: '出差', is_active: false, sort: 50 }])
    expect(keptTypes(JSON.parse(JSON.stringify(list)))).toEqual(list)
    expect(keptTypes([{ name: '无编号' }, null, 'x'])).toEqual([])
  })

  test('body: trimmed name required, sort 0 when not a number', () => {
    expect(approvalTypeBody({ name: '  ', code: '' })).toBe(TYPE_NAME_MISSING)
    expect(approvalTypeBody({ name: ' 用印 ', code: '', sort: Number.NaN, enabled: false })).toEqual({ name: '用印', code: '', sort: 0, is_enabled: false })
    // a sort typed out of range is refused as typed, not brought to 0 or 9999
    expect(approvalTypeBody({ name: '用印', code: '', sort: -1 })).toBe('排序必须在 0 至 9999 之间')
    expect(approvalTypeBody({ name: '用印', code: '', sort: 10000 })).toBe('排序必须在 0 至 9999 之间')
  })

  test('fresh form after the highest sort; only enabled types offered, by sort', () => {
    const list = approvalTypes([{ id: 'b', sort: 50 }, { id: 'a', sort: 10, is_active: false }, { id: 'c', sort: 20 }, { name: '无编号', sort: 900 }])
    expect(freshTypeDraft(list)).toEqual({ id: '', name: '', code: '', sort: 60, enabled: true })
    expect(freshTypeDraft([]).sort).toBe(10)
    expect(creatableTypes(list).map((t) => t.id)).toEqual(['c', 'b'])
  })
})

describe.skipIf(!standInAvailable)('the approvals page answers the type-settings window', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const WINDOW = 'dialog-office-approval-1700000000000-1'
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null

  async function open(user: string) {
    await standIn.reset()
    await signInAs(user)
    host = new FakeHost()
    host.install('main')
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push('/office/approvals')
    wrapper = mount(View, { global: { plugins: [getActivePinia()!, router] } })
    await standIn.clearRequests()
  }
  afterEach(() => {
    wrapper?.unmount()
    uninstallHost()
  })
  const { send: sendAction, answerOf } = moduleActionAsker(() => host, WINDOW, APPROVALS_PAGE_KEY)
  const submit = (label: string, values: Record<string, unknown>, extra: Record<string, unknown> = {}) => sendAction(label, values, extra)
  const typeByCode = async (code: string) => {
    return approvalTypes(await approvalTypesApi.listApprovalTypes()).find((t) => t.code === code)!
  }

  describe('as administrator', () => {
    beforeEach(() => open('admin'))

    test('a repeated save under one form key writes once and gets the same answer with the type', async () => {
      await waitUntil('the approval type settings', () => expect(wrapper!.text()).toContain('审批类型设置'))
      const values = { type: { id: '', name: '用印申请', code: 'Seal', sort: 60, enabled: true } }
      const first = await answerOf(submit('保存审批类型', values, { idempotencyKey: 'form-1' }))
      const again = await answerOf(submit('保存审批类型', values, { idempotencyKey: 'form-1' }))
      expect(first).toMatchObject({ success: true, message: '审批类型已保存', data: { name: '用印申请', code: 'seal', sort: 60, enabled: true, isSystem: false } })
      expect(again).toMatchObject({ success: true, message: '审批类型已保存', data: first.data })
      const posts = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/approval-types')
      expect(posts).toHaveLength(1)
      const bad = await answerOf(submit('保存审批类型', { type: { name: '坏', code: '9x' } }, { idempotencyKey: 'form-2' }))
      expect(bad).toMatchObject({ success: false, message: TYPE_CODE_INVALID })
    })

    test('toggle, delete, and the refusals of system and unknown types', async () => {
      const vehicle = await typeByCode('vehicle_apply')
      const leave = await typeByCode('leave')
      await waitUntil('one settings panel', () => expect(wrapper!.findAll('.approvals__type-settings')).toHaveLength(1))
      // the page must know the types before it answers for them
      await waitUntil('the status switch answer', async () => expect(await answerOf(submit('切换审批类型状态', { typeID: vehicle.id }, { recordId: vehicle.id }))).toMatchObject({ success: true }))
      expect(await typeByCode('vehicle_apply')).toMatchObject({ enabled: false })
      expect(await answerOf(submit('删除审批类型', { typeID: leave.id }, { recordId: leave.id }))).toMatchObject({ success: false, message: '系统审批类型不能删除' })
      expect(await answerOf(submit('删除审批类型', { typeID: 'nope' }, { recordId: 'nope' }))).toMatchObject({ success: false, message: '未找到审批类型' })
      expect(await answerOf(submit('删除审批类型', { typeID: vehicle.id }, { recordId: vehicle.id }))).toMatchObject({ success: true, message: '审批类型已删除' })
      expect(await typeByCode('vehicle_apply')).toBeUndefined()
    })
  })

  test('a toggle that went through while the list could not be read again is answered as done, saying the list was not refreshed', async () => {
    await open('admin')
    const vehicle = await typeByCode('vehicle_apply')
    await waitUntil('the page knows the types', () => expect(wrapper!.text()).toContain('审批类型设置'))
    await waitUntil('the type list', async () => expect(await answerOf(submit('删除审批类型', { typeID: 'nope' }, { recordId: 'nope' }))).toMatchObject({ message: '未找到审批类型' }))
    await standIn.rule({ method: 'GET', path: '/api/approval-types', fail: { status: 500, body: { message: '类型列表暂不可用' } } })
    const answer = await answerOf(submit('切换审批类型状态', { typeID: vehicle.id }, { recordId: vehicle.id }))
    await expectConsole('error', /500/)
    await standIn.clearRules()
    expect(answer).toMatchObject({ success: true, message: '审批类型状态已更新，审批类型列表刷新失败：类型列表暂不可用' })
    expect(await typeByCode('vehicle_apply')).toMatchObject({ enabled: false })
  })

  test('a user without the type setting right gets the server refusal', async () => {
    await open('staff')
    const answer = await answerOf(submit('保存审批类型', { type: { name: '员工建的', code: '' } }, { idempotencyKey: 'form-3' }))
    await expectConsole('error', /403/)
    expect(answer).toMatchObject({ success: false, message: '权限不足，无法执行此操作' })
  })
})

describe('the type-settings window', () => {
  const WINDOW = 'dialog-office-approval-1700000000000-2'
  afterEach(() => {
    uninstallHost()
    document.body.innerHTML = ''
  })

  test('a switch pressed again after a failed answer is the same submission; once answered with success, the next press is a new one', async () => {
    const host = new FakeHost()
    host.install(WINDOW)
    const type = { id: 't1', name: '用车申请', code: 'vehicle_apply', sort: 10, enabled: true, isSystem: false }
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/w', component: (await import('../../../office/views/ApprovalWindowView.vue')).default }] })
    await router.push(`/w?payload=${encodeURIComponent(encodeDialogPayload({ mode: 'type-settings', approvalTypes: [type] }))}`)
    const wrapper = mount(defineComponent({ setup: () => () => h(RouterView) }), { global: { plugins: [router], components: { ElDialog: WebModeDialog } }, attachTo: document.body })
    await flushPromises()
    const press = async (answer: { success: boolean; message: string; data?: unknown }) => {
      const since = host.mark()
      document.querySelector<HTMLElement>('.approval-types__switch')!.click()
      const sent = await host.next(moduleActionTopic.requestEvent, undefined, since)
      const request = sent.payload as { submissionId: string; dialog: { actionLabel: string; idempotencyKey?: string }; values: unknown }
      host.deliver(moduleActionTopic.resultEvent, { submissionId: request.submissionId, ...answer }, 'main')
      await waitUntil('the switch free again', () => expect(document.querySelector('.approval-types__switch .is-loading')).toBeNull())
      return request
    }
    const failed = await press({ success: false, message: '主窗口未响应' })
    const again = await press({ success: true, message: '审批类型状态已更新', data: { ...type, enabled: false } })
    const next = await press({ success: true, message: '审批类型状态已更新', data: type })
    expect(failed.dialog.actionLabel).toBe(TOGGLE_TYPE)
    expect(failed.values).toEqual({ typeID: 't1' })
    expect([again.submissionId, again.dialog.idempotencyKey]).toEqual([failed.submissionId, failed.dialog.idempotencyKey])
    expect(failed.dialog.idempotencyKey).toMatch(/\S/)
    expect(next.submissionId).not.toBe(failed.submissionId)
    expect(next.dialog.idempotencyKey).not.toBe(failed.dialog.idempotencyKey)
    wrapper.unmount()
  })
})
