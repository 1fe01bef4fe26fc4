// @vitest-environment jsdom
// The onboarding page's form and sensitive data: the form's reactions and markers, the readiness
// notice, the preview's own typing, and the second confirmation against the stand-in (an
// administrator without a password, another user with a wrong then the right one, the signing
// address checked before it shows).
import { Blob as NodeBlob, File as NodeFile } from 'node:buffer'
import { mount } from '@vue/test-utils'
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import MerchantOnboardingForm from '../../payments/components/MerchantOnboardingForm.vue'
import { wechatMerchantApi } from '../../payments/api'
import { defaultDraft, readDraft, type MerchantDraft } from '../../payments/onboarding/draft'
import { changedBinding, fieldView, newBinding, readinessNotice, STORED_PLACEHOLDER, timeText, withSubjectType } from '../../payments/onboarding/form'
import { inTimeZone } from '../helpers/timeZone'
import { previewType, TEXT_BAD_SIGN_URL, TEXT_ENABLED, useSensitiveAccess } from '../../payments/onboarding/sensitiveAccess'
import { signInAs } from '../helpers/signIn'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

type Doc = Record<string, unknown>
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0])

describe('form rules', () => {
  test('the subject type sets settlement and account type, both ways', () => {
    const individual = withSubjectType(defaultDraft(), 'individual_business')
    expect([individual.settlement_info.settlement_id, individual.bank_account_info.bank_account_type]).toEqual(['719', 'personal'])
    const back = withSubjectType(individual, 'enterprise')
    expect([back.settlement_info.settlement_id, back.bank_account_info.bank_account_type, back.settlement_info.qualification_type]).toEqual(['716', 'corporate', '休闲娱乐/旅游服务'])
  })

  test.each<[string, string, unknown, Doc]>([
    ['mini program to a related subject', 'subject_relation', 'related_subject', { joint_operation_status: 'needs_review' }],
    ['type to app', 'app_type', 'app', { platforms: ['ios'] }],
    ['type to website', 'app_type', 'website', { domain: '' }],
    ['the app id keeps the condition', 'app_id', 'wx1', { joint_operation_status: 'not_applicable' }],
  ])('binding: %s', (_name, field, value, condition) => {
    const mini = changedBinding(newBinding(1), 'app_type', 'mini_program')
    expect(mini.condition_payload).toEqual({ joint_operation_status: 'not_applicable' })
    expect(changedBinding(mini, field, value).condition_payload).toEqual(condition)
    // and back to the same subject
    const related = changedBinding(mini, 'subject_relation', 'related_subject')
    expect(changedBinding(related, 'subject_relation', 'same_subject').condition_payload).toEqual({ joint_operation_status: 'not_applicable' })
  })

  test('fields, readiness notices, times', () => {
    expect(fieldView({ has_value: true }, '请输入')).toEqual({ value: '', placeholder: STORED_PLACEHOLDER })
    expect(fieldView('张三', '请输入')).toEqual({ value: '张三', placeholder: '请输入' })
    expect(readinessNotice('configured', '')).toMatchObject({ kind: 'info', title: '已自动添加至支付配置' })
    expect(readinessNotice('native_authorization_blocked', ' 授权被拒 ')).toEqual({ kind: 'error', title: '微信 Native 支付授权未生效', description: '授权被拒' })
    expect(readinessNotice('other', null)).toEqual({ kind: 'info', title: '正在自动添加至支付配置', description: '进件已完成，系统正在创建支付接入配置。' })
    expect([timeText(''), timeText('x'), timeText(null)]).toEqual(['-', '-', '-'])
    expect(inTimeZone('America/New_York', () => timeText('2026-12-16T08:05:00Z'))).toBe('2026-12-16 16:05:00')
  })

  test.each<[string, number[], string, string | null]>([
    ['png', [0x89, 0x50, 0x4e, 0x47], 'image/png', 'image/png'],
    ['jpeg declared otherwise', [0xff, 0xd8, 0xff, 0xe0], 'image/png', 'image/jpeg'],
    ['pdf', [...'%PDF-1.4'].map((c) => c.charCodeAt(0)), 'application/pdf; charset=binary', 'application/pdf'],
    ['pdf bytes as html', [...'%PDF-1.4'].map((c) => c.charCodeAt(0)), 'text/html', null],
    ['image bytes as pdf', [0x89, 0x50, 0x4e, 0x47], 'application/pdf', null],
    ['html', [...'<html>'].map((c) => c.charCodeAt(0)), 'image/png', null],
    ['empty', [], 'image/png', null],
  ])('preview type: %s', (_name, head, declared, expected) => {
    expect(previewType(new Uint8Array(head), declared)).toBe(expected)
  })
})

describe('the application form', () => {
  afterEach(() => {
    document.body.innerHTML = ''
  })

  test('a stored marker shows empty and goes back unchanged; typing replaces it; a new payload emits nothing', async () => {
    const payload = readDraft({ merchant_shortname: '青禾', identity_info: { legal_person_id_number: { has_value: true } } })
    const wrapper = mount(MerchantOnboardingForm, { props: { payload, editable: true }, attachTo: document.body })
    await wrapper.find('.merchant-form__next').trigger('click')
    const id = wrapper.find('.merchant-form__legal_person_id_number input')
    expect([(id.element as HTMLInputElement).value, id.attributes('placeholder')]).toEqual(['', STORED_PLACEHOLDER])

    await wrapper.find('.merchant-form__legal_person_name input').setValue('张三')
    const first = wrapper.emitted('update')!.at(-1)![0] as MerchantDraft
    expect(first.identity_info).toMatchObject({ legal_person_name: '张三', legal_person_id_number: { has_value: true } })
    await id.setValue('110101199001011234')
    expect((wrapper.emitted('update')!.at(-1)![0] as MerchantDraft).identity_info.legal_person_id_number).toBe('110101199001011234')

    const count = wrapper.emitted('update')!.length
    await wrapper.setProps({ payload: readDraft({ merchant_shortname: '别名' }) })
    expect(wrapper.emitted('update')!.length).toBe(count)
    await wrapper.find('.merchant-form__prev').trigger('click')
    expect((wrapper.find('.merchant-form__merchant_shortname input').element as HTMLInputElement).value).toBe('别名')
    wrapper.unmount()
  })

  test('not editable: the fields are disabled, the steps still move', async () => {
    const wrapper = mount(MerchantOnboardingForm, { props: { payload: defaultDraft(), editable: false }, attachTo: document.body })
    expect(wrapper.find('.merchant-form__merchant_shortname input').attributes('disabled')).toBeDefined()
    for (let i = 0; i < 7; i++) await wrapper.find('.merchant-form__next').trigger('click')
    expect(wrapper.find('.merchant-form__next').exists()).toBe(false)
    expect(wrapper.text()).toContain('我已阅读并确认授权声明（版本 wechat-merchant-onboarding-v20260730）。')
    wrapper.unmount()
  })
})

// Node's fetch cannot send jsdom's form bodies: uploads use Node's own FormData, File and Blob
const domParts = { FormData: globalThis.FormData, File: globalThis.File, Blob: globalThis.Blob }

describe.runIf(standInAvailable)('sensitive access against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(async () => {
    const NodeFormData = (await new Response(new URLSearchParams('a=1')).formData()).constructor
    Object.assign(globalThis, { FormData: NodeFormData, File: NodeFile, Blob: NodeBlob })
  })
  afterAll(() => {
    Object.assign(globalThis, domParts)
  })

  let said: string[] = []
  let windows: Doc[] = []
  let made: string[] = []
  let revoked: string[] = []
  let appId = ''
  let fileId = ''
  const notices = { success: (t: string) => said.push(`ok:${t}`), warning: (t: string) => said.push(`warn:${t}`), error: (t: string) => said.push(`error:${t}`) }
  const access = (admin: boolean, desktop = false, windowOpens = true) =>
    useSensitiveAccess({
      applicationID: () => appId,
      canSensitive: () => true,
      isAdmin: () => admin,
      desktop: () => desktop,
      openWindow: async (title, payload, showInPage) => {
        windows.push({ title, ...payload })
        if (!windowOpens) showInPage()
        return windowOpens
      },
      notices,
      objectURLs: { create: () => (made.push(`blob:${made.length}`), `blob:${made.length - 1}`), revoke: (u) => void revoked.push(u) },
    })

  beforeEach(async () => {
    await standIn.reset()
    await signInAs('admin')
    const app = await wechatMerchantApi.createDraft({ payload: { merchant_shortname: '青禾' }, version: 0 })
    const stored = await wechatMerchantApi.uploadMerchantFile(String(app.id), {
      revisionId: String((app.revision as Doc).id), version: Number(app.version), fieldPath: 'identity_info.license_copy', file: new Blob([PNG], { type: 'image/png' }), fileName: '执照.png',
    })
    appId = String(stored.id)
    fileId = String((stored.files as Doc[])[0]!.id)
    said = []
    windows = []
    made = []
    revoked = []
  })

  test('an administrator previews without a password; closing releases the memory', async () => {
    const a = access(true)
    await a.start('预览受控材料', 'file_preview', { id: fileId, file_name: '执照.png' })
    expect(a.state.dialog.visible).toBe(false)
    expect(a.state.preview).toMatchObject({ visible: true, url: 'blob:0', type: 'image/png', name: '执照.png' })
    expect(said).toEqual([`ok:${TEXT_ENABLED}`])
    a.closePreview()
    expect([a.state.preview.url, revoked]).toEqual(['', ['blob:0']])
  })

  test('another user: the window in the desktop, else the dialog; a wrong password keeps it open, the right one shows the preview', async () => {
    await signInAs('finance')
    const inDesktop = access(false, true)
    await inDesktop.start('预览受控材料', 'file_preview', { id: fileId })
    expect(windows).toEqual([{ title: '预览受控材料', applicationID: appId, purpose: 'file_preview', fileID: fileId }])
    expect(inDesktop.state.dialog.visible).toBe(false)
    // the window's request: a wrong password answers its failure
    expect(await inDesktop.answerWindow({ password: 'wrong', reason: '核对执照', purpose: 'file_preview', fileID: fileId })).toEqual({ success: false, message: '登录密码不正确' })

    const a = access(false, true, false)
    await a.start('预览受控材料', 'file_preview', { id: fileId })
    expect(a.state.dialog).toMatchObject({ visible: true, title: '预览受控材料', password: '', reason: '' })
    await a.confirmDialog()
    expect(said.at(-1)).toBe('warn:请填写登录密码和访问原因')
    Object.assign(a.state.dialog, { password: 'wrong', reason: '核对执照' })
    await a.confirmDialog()
    expect([a.state.dialog.visible, a.state.dialog.password, said.at(-1)]).toEqual([true, '', 'error:登录密码不正确'])
    Object.assign(a.state.dialog, { password: DEMO_PASSWORD })
    await a.confirmDialog()
    expect([a.state.dialog.visible, a.state.preview.type, said.at(-1)]).toEqual([false, 'image/png', `ok:${TEXT_ENABLED}`])
  })

  test('the signing address shows only after its check and is forgotten on close', async () => {
    const a = access(true)
    await standIn.family('wechat-merchant', 'move', { status: 'wechat_to_be_signed', sign_url: 'https://evil.example/cgi-bin/showqrcode?ticket=T' })
    await a.start('查看签约二维码')
    expect([a.state.qr.visible, said]).toEqual([false, [`warn:${TEXT_BAD_SIGN_URL}`, `ok:${TEXT_ENABLED}`]])
    await standIn.family('wechat-merchant', 'move', { sign_url: 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1' })
    await a.start('查看签约二维码')
    expect(a.state.qr).toMatchObject({ visible: true, url: 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1' })
    a.forgetAll()
    expect(a.state.qr).toEqual({ visible: false, url: '', failed: false })
  })
})
