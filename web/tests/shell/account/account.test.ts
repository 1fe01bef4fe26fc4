import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { accountApi } from '../../../shell/account/api'
import { useSessionStore } from '../../../core/session/store'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'
import { waitUntil } from '../../helpers/wait'

const toasts: Array<[string, string]> = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))

const rules = await import('../../../shell/account/rules')
const { installAccountSettingsHandler } = await import('../../../shell/account/handler')
const AccountSettingsForm = (await import('../../../shell/account/AccountSettingsForm.vue')).default

const WINDOW = 'dialog-account-settings-1700000000000-7'

describe('password rules, in their order', () => {
  const fields = (oldPassword: string, newPassword: string, confirmPassword = newPassword) => ({ oldPassword, newPassword, confirmPassword })
  test.each([
    ['an empty field', fields('', 'Abcdefg1'), '请完整填写密码信息'],
    ['a mismatch before the length', fields('old', 'short', 'other'), '两次输入的新密码不一致'],
    ['seven characters', fields('old', 'Abcdef1'), '新密码长度需为 8 至 72 个字符'],
    ['eight characters with upper, lower and digit', fields('old', 'Abcdefg1'), null],
    ['no upper-case letter', fields('old', 'abcdefg1'), '新密码需包含大写字母、小写字母和数字'],
    ['all capitals', fields('old', 'ABCDEFG1'), '新密码需包含大写字母、小写字母和数字'],
    ['no digit', fields('old', 'Abcdefgh'), '新密码需包含大写字母、小写字母和数字'],
    ['72 characters', fields('old', 'Aa1' + 'x'.repeat(69)), null],
    ['73 characters', fields('old', 'Aa1' + 'x'.repeat(70)), '新密码长度需为 8 至 72 个字符'],
    ['blanks are kept, not trimmed', fields(' ', ' Abcdef1'), null],
  ])('%s', (_name, value, expected) => expect(rules.passwordProblem(value)).toBe(expected))
})

describe('avatar and name rules', () => {
  const MB5 = 5 * 1024 * 1024
  test.each([
    [{ type: 'image/png', size: MB5 }, null],
    [{ type: 'image/jpeg', size: MB5 + 1 }, '头像文件不能超过 5MB'],
    [{ type: 'image/webp', size: 10 }, null],
    [{ type: 'image/gif', size: 10 }, '仅支持 JPG、PNG、WEBP 格式头像'],
    // the type is checked before the size
    [{ type: 'image/gif', size: MB5 + 1 }, '仅支持 JPG、PNG、WEBP 格式头像'],
  ])('avatar %j → %s', (file, expected) => expect(rules.avatarProblem(file)).toBe(expected))

  test.each([
    ['  ', '请输入姓名'],
    ['名'.repeat(100), null],
    ['名'.repeat(101), '姓名不能超过 100 个字符'],
    [' 王海燕 ', null],
  ])('name %j → %s', (name, expected) => expect(rules.nameProblem(name)).toBe(expected))

  test('request ids and guards', () => {
    expect(rules.accountRequestId('profile', 36 ** 3)).toMatch(/^account-settings-profile-1000-[0-9a-z]{6}$/)
    const base = { requestID: 'x', replyTo: WINDOW }
    expect(rules.isAccountSettingsRequest({ ...base, action: 'update-profile', realName: 'a' })).toBe(true)
    expect(rules.isAccountSettingsRequest({ ...base, action: 'update-profile' })).toBe(false)
    expect(rules.isAccountSettingsRequest({ ...base, action: 'change-password', oldPassword: 'a' })).toBe(false)
    expect(rules.isAccountSettingsRequest({ action: 'change-password', oldPassword: 'a', newPassword: 'b', requestID: 'x' })).toBe(false)
    expect(rules.isAccountSettingsRequest({ ...base, action: 'update-profile', realName: 'a', avatar: { fileName: 'a' } })).toBe(false)
    expect(rules.isAccountSettingsResult({ ...base, action: 'change-password', success: true, message: '' })).toBe(true)
    expect(rules.isAccountSettingsResult({ ...base, action: 'change-password', success: 'yes', message: '' })).toBe(false)
  })
})

describe('AccountSettingsForm', () => {
  beforeEach(() => {
    toasts.length = 0
  })

  function chooseFile(wrapper: ReturnType<typeof mount>, file: File) {
    const input = wrapper.find('input[type="file"]')
    Object.defineProperty(input.element, 'files', { value: [file], configurable: true })
    return input.trigger('change')
  }

  test('saving without an avatar sends the trimmed name and no file; 101 characters are refused first', async () => {
    const wrapper = mount(AccountSettingsForm, { props: { phone: '13800000000', displayName: '王海燕', role: '店长' } })
    const nameInput = wrapper.findAll('input').find((i) => i.attributes('placeholder') === '请输入姓名')!
    await nameInput.setValue('名'.repeat(101))
    await wrapper.findAll('button').find((b) => b.text() === '保存资料')!.trigger('click')
    expect(toasts).toEqual([['warning', '姓名不能超过 100 个字符']])
    expect(wrapper.emitted('saveProfile')).toBeUndefined()
    await nameInput.setValue(' 王海燕二 ')
    await wrapper.findAll('button').find((b) => b.text() === '保存资料')!.trigger('click')
    expect(wrapper.emitted('saveProfile')).toEqual([[{ realName: '王海燕二', avatarFile: null }]])
  })

  test('a GIF is refused; a PNG replaces the preview and releases the previous one', async () => {
    const created: string[] = []
    const revoked: string[] = []
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
      created.push(`blob:${created.length}`)
      return created[created.length - 1]!
    })
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url))
    const wrapper = mount(AccountSettingsForm, { props: { displayName: '王海燕' } })
    await chooseFile(wrapper, new File(['gif'], 'a.gif', { type: 'image/gif' }))
    expect(toasts).toEqual([['warning', '仅支持 JPG、PNG、WEBP 格式头像']])
    await chooseFile(wrapper, new File(['png'], 'a.png', { type: 'image/png' }))
    await chooseFile(wrapper, new File(['png2'], 'b.png', { type: 'image/png' }))
    expect(created).toEqual(['blob:0', 'blob:1'])
    expect(revoked).toEqual(['blob:0'])
    expect(wrapper.find('img').attributes('src')).toBe('blob:1')
    // with a new file chosen the name no longer follows the shown name
    await wrapper.setProps({ displayName: '别的名字' })
    await wrapper.findAll('button').find((b) => b.text() === '保存资料')!.trigger('click')
    const [[payload]] = wrapper.emitted('saveProfile') as [[{ realName: string; avatarFile: File }]]
    expect([payload.realName, payload.avatarFile.name]).toEqual(['王海燕', 'b.png'])
    wrapper.unmount()
    expect(revoked).toEqual(['blob:0', 'blob:1'])
    vi.restoreAllMocks()
  })

  test('the password reset token empties the fields', async () => {
    const wrapper = mount(AccountSettingsForm, { props: { passwordResetToken: 0 } })
    await wrapper.find('#tab-password').trigger('click')
    const inputs = wrapper.findAll('input[type="password"]')
    expect(inputs).toHaveLength(3)
    for (const input of inputs) await input.setValue('Abcdefg1')
    await wrapper.findAll('button').find((b) => b.text() === '更新密码')!.trigger('click')
    expect(wrapper.emitted('changePassword')).toEqual([[{ oldPassword: 'Abcdefg1', newPassword: 'Abcdefg1' }]])
    await wrapper.setProps({ passwordResetToken: 1 })
    expect(wrapper.findAll('input[type="password"]').map((i) => (i.element as HTMLInputElement).value)).toEqual(['', '', ''])
  })
})

describe('main-window handler', () => {
  let host: FakeHost
  let stop: () => void

  beforeEach(() => {
    setActivePinia(createPinia())
    host = new FakeHost()
    host.install('main')
    stop = installAccountSettingsHandler()
  })
  afterEach(() => {
    stop()
    uninstallHost()
    vi.restoreAllMocks()
  })

  async function ask(payload: Record<string, unknown>, source = WINDOW) {
    await flush()
    const since = host.mark()
    host.deliver('larkspan:account-settings:request', payload, source)
    return host.next('larkspan:account-settings:result', (p) => (p as { requestID?: unknown }).requestID === payload.requestID, since)
  }

  test('profile with avatar: upload first, then the name; the session follows; the answer repeats the request', async () => {
    const calls: string[] = []
    vi.spyOn(accountApi, 'uploadCurrentUserAvatar').mockImplementation(async (file) => {
      calls.push(`upload:${(file as File).type}:${(file as File).size}`)
      return { user_id: 'u1', real_name: '旧名', avatar: '/uploads/a/b.png' }
    })
    vi.spyOn(accountApi, 'updateCurrentUserProfile').mockImplementation(async (name) => {
      calls.push(`profile:${name}`)
      return { user_id: 'u1', real_name: name, avatar: '/uploads/a/b.png' }
    })
    const sent = await ask({
      action: 'update-profile',
      requestID: 'account-settings-profile-1-abcdef',
      replyTo: WINDOW,
      realName: ' 新名 ',
      avatar: { fileName: 'b.png', fileDataBase64: btoa('png!'), fileType: 'image/png' },
    })
    expect(calls).toEqual(['upload:image/png:4', 'profile:新名'])
    expect(sent.to).toBe(WINDOW)
    expect(sent.payload).toMatchObject({
      action: 'update-profile',
      requestID: 'account-settings-profile-1-abcdef',
      replyTo: WINDOW,
      success: true,
      message: '账号资料已保存',
      user: { real_name: '新名' },
    })
    expect(useSessionStore().user.name).toBe('新名')
  })

  test.each([
    ['a GIF avatar', { realName: 'a', avatar: { fileName: 'a.gif', fileDataBase64: btoa('gif'), fileType: 'image/gif' } }, '仅支持 JPG、PNG、WEBP 格式头像'],
    ['broken base64', { realName: 'a', avatar: { fileName: 'a.png', fileDataBase64: '%%%', fileType: 'image/png' } }, '头像读取失败'],
    ['an empty name', { realName: '  ' }, '请输入姓名'],
  ])('re-checks the profile: %s is refused before any request', async (_name, body, message) => {
    const upload = vi.spyOn(accountApi, 'uploadCurrentUserAvatar')
    const profile = vi.spyOn(accountApi, 'updateCurrentUserProfile')
    const sent = await ask({ action: 'update-profile', requestID: 'r', replyTo: WINDOW, ...body })
    expect(sent.payload).toMatchObject({ success: false, message })
    expect(upload).not.toHaveBeenCalled()
    expect(profile).not.toHaveBeenCalled()
  })

  test('the avatar went through but the name failed: said so, with the saved avatar; a failed upload stays a plain failure', async () => {
    const upload = vi.spyOn(accountApi, 'uploadCurrentUserAvatar').mockResolvedValueOnce({ user_id: 'u1', real_name: '旧名', avatar: '/uploads/new.png' })
    vi.spyOn(accountApi, 'updateCurrentUserProfile').mockRejectedValue(new Error('姓名含有敏感词'))
    const avatar = { fileName: 'b.png', fileDataBase64: btoa('png!'), fileType: 'image/png' }
    const partly = await ask({ action: 'update-profile', requestID: 'q1', replyTo: WINDOW, realName: '新名', avatar })
    expect(partly.payload).toMatchObject({ success: false, message: '头像已保存，姓名保存失败：姓名含有敏感词', avatarSaved: true, user: { avatar: '/uploads/new.png' } })
    expect(useSessionStore().user.avatar).toContain('/uploads/new.png')
    upload.mockRejectedValueOnce(new Error('上传失败'))
    const failed = await ask({ action: 'update-profile', requestID: 'q2', replyTo: WINDOW, realName: '新名', avatar })
    expect(failed.payload).toMatchObject({ success: false, message: '上传失败' })
    expect(failed.payload).not.toHaveProperty('avatarSaved')
  })

  test('password: re-checked, then the server error reaches the window', async () => {
    const change = vi.spyOn(accountApi, 'changeCurrentUserPassword').mockRejectedValue(new Error('原密码不正确'))
    const weak = await ask({ action: 'change-password', requestID: 'p1', replyTo: WINDOW, oldPassword: 'x', newPassword: 'weakpass' })
    expect(weak.payload).toMatchObject({ success: false, message: '新密码需包含大写字母、小写字母和数字', requestID: 'p1' })
    expect(change).not.toHaveBeenCalled()
    host.sent.length = 0
    const wrong = await ask({ action: 'change-password', requestID: 'p2', replyTo: WINDOW, oldPassword: 'x', newPassword: 'Abcdefg1' })
    expect(wrong.payload).toMatchObject({ success: false, message: '原密码不正确', action: 'change-password', replyTo: WINDOW })
  })

  test('ignores requests failing the guard, with a bad address or from another window', async () => {
    const change = vi.spyOn(accountApi, 'changeCurrentUserPassword').mockResolvedValue(null)
    await flush()
    host.deliver('larkspan:account-settings:request', { action: 'change-password', requestID: 'a', replyTo: WINDOW, oldPassword: 'x' }, WINDOW)
    host.deliver('larkspan:account-settings:request', { action: 'change-password', requestID: 'b', replyTo: 'main', oldPassword: 'x', newPassword: 'Abcdefg1' }, 'main')
    host.deliver('larkspan:account-settings:request', { action: 'change-password', requestID: 'c', replyTo: WINDOW, oldPassword: 'x', newPassword: 'Abcdefg1' }, 'dialog-action-1-1')
    // the genuine request after them is the only one answered, and the only change made
    const genuine = await ask({ action: 'change-password', requestID: 'd', replyTo: WINDOW, oldPassword: 'x', newPassword: 'Abcdefg1' })
    expect(genuine.payload).toMatchObject({ requestID: 'd', success: true })
    expect(change).toHaveBeenCalledOnce()
    expect(host.sent.map((s) => (s.payload as { requestID?: unknown }).requestID)).toEqual(['d'])
  })
})

describe('AccountSettingsWindowView', () => {
  let host: FakeHost

  beforeEach(() => {
    toasts.length = 0
    setActivePinia(createPinia())
    host = new FakeHost()
    host.install(WINDOW)
  })
  afterEach(() => {
    uninstallHost()
  })

  async function mountWindow(payload: unknown) {
    const { createRouter, createMemoryHistory } = await import('vue-router')
    const { encodeDialogPayload } = await import('../../../shell/windows/payload')
    const View = (await import('../../../shell/account/views/AccountSettingsWindowView.vue')).default
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/desktop-dialog/account-settings', component: View }] })
    await router.push({ path: '/desktop-dialog/account-settings', query: { payload: encodeDialogPayload(payload) } })
    await router.isReady()
    const wrapper = mount(View, { global: { plugins: [router] } })
    return { wrapper, form: wrapper.findComponent(AccountSettingsForm) }
  }

  const requests = () => host.sent.filter((s) => s.event === 'larkspan:account-settings:request')

  test('profile and password share one pending request: a second one is refused while it runs; the answer updates the name', async () => {
    const { form } = await mountWindow({ user: { phone: '13800000000', name: '王海燕', role: '店长', avatar: '' } })
    form.vm.$emit('saveProfile', { realName: '新名', avatarFile: null })
    await waitUntil('one password request', () => expect(requests()).toHaveLength(1))
    expect(form.props('locked')).toBe(true)
    form.vm.$emit('changePassword', { oldPassword: 'Old12345', newPassword: 'New12345' })
    await flush()
    expect(requests()).toHaveLength(1)
    const sent = requests()[0]!
    expect(sent.to).toBe('main')
    expect(sent.payload).toEqual({ action: 'update-profile', realName: '新名', replyTo: WINDOW, requestID: expect.stringMatching(/^account-settings-profile-[0-9a-z]+-[0-9a-z]{6}$/) })
    const requestID = (sent.payload as { requestID: string }).requestID
    // another window's answer is not ours
    host.deliver('larkspan:account-settings:result', { action: 'update-profile', requestID: 'other', replyTo: WINDOW, success: true, message: 'x' }, 'main')
    await flush()
    expect(form.props('locked')).toBe(true)
    host.deliver(
      'larkspan:account-settings:result',
      { action: 'update-profile', requestID, replyTo: WINDOW, success: true, message: '账号资料已保存', user: { real_name: '新名' } },
      'main',
    )
    await waitUntil('the form to unlock', () => expect(form.props('locked')).toBe(false))
    expect(form.props('displayName')).toBe('新名')
    expect(toasts).toEqual([['success', '账号资料已保存']])
  })

  test('a profile answer whose avatar went through drops the chosen file and shows the saved avatar; a plain failure keeps it', async () => {
    const { form } = await mountWindow({ user: { phone: '1', name: 'a', role: '', avatar: '' } })
    for (const [n, extra] of [[1, {}], [2, { avatarSaved: true, user: { real_name: 'a', avatar: '/uploads/new.png' } }]] as const) {
      form.vm.$emit('saveProfile', { realName: 'b', avatarFile: null })
      await waitUntil('a profile request', () => expect(requests()).toHaveLength(n))
      const { requestID } = requests()[n - 1]!.payload as { requestID: string }
      host.deliver('larkspan:account-settings:result', { action: 'update-profile', requestID, replyTo: WINDOW, success: false, message: `失败${n}`, ...extra }, 'main')
      await waitUntil('the error toast', () => expect(toasts.at(-1)).toEqual(['error', `失败${n}`]))
    }
    expect(form.props('avatarSavedToken')).toBe(1)
    expect(form.props('avatar')).toBe('/uploads/new.png')
  })

  test('a password change that fails on the server shows its message; without a payload user the profile is refused', async () => {
    const { form } = await mountWindow({ user: { phone: '1', name: 'a', role: '', avatar: '' } })
    form.vm.$emit('changePassword', { oldPassword: 'wrong', newPassword: 'New12345a' })
    await waitUntil('one password request', () => expect(requests()).toHaveLength(1))
    const { requestID } = requests()[0]!.payload as { requestID: string }
    expect(requestID).toMatch(/^account-settings-password-/)
    host.deliver('larkspan:account-settings:result', { action: 'change-password', requestID, replyTo: WINDOW, success: false, message: '原密码不正确' }, 'main')
    await waitUntil('the error toast', () => expect(toasts).toEqual([['error', '原密码不正确']]))
    expect(form.props('passwordSaving')).toBe(false)
    expect(form.props('passwordResetToken')).toBe(0)

    const empty = await mountWindow(null)
    empty.form.vm.$emit('saveProfile', { realName: 'x', avatarFile: null })
    await flush()
    expect(toasts.at(-1)).toEqual(['error', '未找到当前账号资料'])
    expect(requests()).toHaveLength(1)
  })
})

describe('AccountSettingsDialog', () => {
  beforeEach(() => {
    toasts.length = 0
    setActivePinia(createPinia())
  })
  afterEach(() => vi.restoreAllMocks())

  test('an avatar saved before the name failed is said as saved and not uploaded again by the next save', async () => {
    const upload = vi.spyOn(accountApi, 'uploadCurrentUserAvatar').mockResolvedValue({ user_id: 'u1', real_name: '旧名', avatar: '/uploads/new.png' })
    const profile = vi
      .spyOn(accountApi, 'updateCurrentUserProfile')
      .mockRejectedValueOnce(new Error('网络中断'))
      .mockImplementation(async (name) => ({ user_id: 'u1', real_name: name, avatar: '/uploads/new.png' }))
    const Dialog = (await import('../../../shell/account/AccountSettingsDialog.vue')).default
    const wrapper = mount(Dialog, { attachTo: document.body })
    await waitUntil('the form', () => expect(wrapper.findComponent(AccountSettingsForm).exists()).toBe(true))
    const form = wrapper.findComponent(AccountSettingsForm)
    const input = form.find('input[type="file"]')
    Object.defineProperty(input.element, 'files', { value: [new File(['png'], 'a.png', { type: 'image/png' })], configurable: true })
    await input.trigger('change')
    await form.findAll('input').find((i) => i.attributes('placeholder') === '请输入姓名')!.setValue('新名')
    const save = () => form.findAll('button').find((b) => b.text() === '保存资料')!.trigger('click')
    await save()
    await waitUntil('the partial failure', () => expect(toasts).toEqual([['error', '头像已保存，姓名保存失败：网络中断']]))
    expect(useSessionStore().user.avatar).toContain('/uploads/new.png')
    await waitUntil('the form to unlock', () => expect(form.props('profileSaving')).toBe(false))
    await save()
    await waitUntil('the success', () => expect(toasts.at(-1)).toEqual(['success', '账号资料已保存']))
    expect(upload).toHaveBeenCalledOnce()
    expect(profile.mock.calls).toEqual([['新名'], ['新名']])
    wrapper.unmount()
  })
})
