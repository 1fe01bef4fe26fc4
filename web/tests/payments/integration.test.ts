// The merchant connection form: its checks over platform, mode and editing, the values it
// hands on, the key renewed on every change, the new-order switch and the emptied secrets;
// the windows' reading of the page's answers.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, test } from 'vitest'
import PaymentIntegrationForm from '../../payments/components/PaymentIntegrationForm.vue'
import { blankIntegration, integrationProblem, submittedValues, type IntegrationValues } from '../../payments/integration/form'
import { callbackThroughPage, saveThroughPage } from '../../payments/integration/windows'
import { WebModeDialog } from '../../core/ui/WebModeDialog'

type Doc = Record<string, unknown>
const WECHAT_SET = { api_v3_key: 'k'.repeat(32), merchant_private_key_pem: 'PRIVATE', merchant_certificate_pem: 'CERT' }
const form = (patch: Partial<Omit<IntegrationValues, 'credentials'>> & { credentials?: Partial<IntegrationValues['credentials']> } = {}): IntegrationValues => {
  const base = blankIntegration()
  return { ...base, ...patch, credentials: { ...base.credentials, ...(patch.credentials ?? {}) } }
}
const wechatNew = { merchant_id: '1900', app_id: 'wx1', merchant_certificate_serial: 'S1', credentials: WECHAT_SET }

describe('checks before a submission', () => {
  test.each<[string, IntegrationValues, boolean, string]>([
    ['no name', form({ ...wechatNew, display_name: ' ' }), false, '请选择支付方式并填写接入名称'],
    ['new without merchant', form({ ...wechatNew, merchant_id: '' }), false, '请填写商户身份'],
    ['new partner without its number', form({ merchant_mode: 'partner' }), false, '请填写特约商户号'],
    ['new partner with a serial', form({ merchant_mode: 'partner', merchant_id: '16', merchant_certificate_serial: 'S' }), false, '服务商特约商户模式不需要上传证书或密钥'],
    ['new partner, number only', form({ merchant_mode: 'partner', merchant_id: '16' }), false, ''],
    ['new wechat without app id', form({ ...wechatNew, app_id: '' }), false, '请填写应用标识'],
    ['new wechat without serial', form({ ...wechatNew, merchant_certificate_serial: '' }), false, '请填写微信商户证书序列号'],
    ['new wechat, part of the set', form({ ...wechatNew, credentials: { ...WECHAT_SET, merchant_certificate_pem: ' ' } }), false, '请完整填写微信支付的 API v3 密钥、商户私钥和商户证书'],
    ['new wechat complete', form(wechatNew), false, ''],
    ['new alipay without app id', form({ platform_code: 'alipay', display_name: '支付宝', merchant_id: '2088' }), false, '请填写应用标识'],
    ['new alipay one credential', form({ platform_code: 'alipay', display_name: '支付宝', merchant_id: '2088', app_id: 'a', credentials: { app_private_key_pem: 'p' } }), false, '请完整填写支付宝应用私钥和支付宝公钥或证书'],
    ['new jialian, no app id needed, signing key alone', form({ platform_code: 'jialianpay', display_name: '嘉联', merchant_id: 'J', credentials: { sign_private_key_pem: 'k' } }), false, ''],
    ['new jialian, public part only', form({ platform_code: 'jialianpay', display_name: '嘉联', merchant_id: 'J', credentials: { sign_public_certificate_pem: 'c' } }), false, '请至少填写嘉联接口密钥或签名私钥'],
    ['edit, nothing typed keeps the stored set', form(), true, ''],
    ['edit wechat, a lone serial', form({ merchant_certificate_serial: 'S2' }), true, '变更微信商户证书序列号时，请同时提交完整的微信凭据轮换'],
    ['edit wechat, a partial rotation', form({ credentials: { api_v3_key: 'new' } }), true, '请完整填写微信支付的 API v3 密钥、商户私钥和商户证书'],
    ['edit wechat, a whole rotation with serial', form({ merchant_certificate_serial: 'S2', credentials: WECHAT_SET }), true, ''],
    ['edit partner with a key', form({ merchant_mode: 'partner', credentials: { api_v3_key: 'x' } }), true, '服务商特约商户模式不需要上传证书或密钥'],
    ['edit alipay partial', form({ platform_code: 'alipay', credentials: { alipay_public_key_or_certificate: 'c' } }), true, '请完整填写支付宝应用私钥和支付宝公钥或证书'],
  ])('%s', (_name, values, editing, expected) => {
    expect(integrationProblem(values, editing)).toBe(expected)
  })

  test('handed-on values: trimmed, partner without serial or credentials, activation only when newly on', () => {
    const partner = submittedValues(form({ merchant_mode: 'partner', merchant_id: ' 16 ', display_name: ' 特约 ', merchant_certificate_serial: 'S', credentials: { api_v3_key: 'x' }, enable_new_orders: true }), 'K', false)
    expect(partner).toMatchObject({ submission_idempotency_key: 'K', activation_requested: true, merchant_id: '16', display_name: '特约', merchant_certificate_serial: '' })
    expect(Object.values(partner.credentials).every((v) => v === '')).toBe(true)
    expect(partner).not.toHaveProperty('integration_account_id')
    expect(submittedValues(form({ integration_account_id: 'A', enable_new_orders: true }), 'K', true).activation_requested).toBe(false)
  })
})

describe('the form component', () => {
  afterEach(() => {
    document.body.innerHTML = ''
  })
  const capabilities: Doc[] = [
    { platform_code: 'wechatpay', merchant_modes: ['direct', 'partner'], runtime_adapter_available: true },
    { platform_code: 'alipay', merchant_modes: ['direct'], runtime_adapter_available: true },
    { platform_code: 'jialianpay', merchant_modes: ['direct'], runtime_adapter_available: false, activation_eligibility_reason: '嘉联支付 Adapter 尚未上线' },
  ]
  type State = { values: IntegrationValues; key: string }
  const mountForm = (application: Doc | null = null) => {
    const wrapper = mount(PaymentIntegrationForm, { props: { application, platformCapabilities: capabilities }, global: { components: { ElDialog: WebModeDialog } }, attachTo: document.body })
    const state = (wrapper.vm as unknown as { $: { setupState: State } }).$.setupState
    const submitted = () => (wrapper.emitted('submit') ?? []).map(([v]) => v as IntegrationValues)
    const click = async () => {
      ;(wrapper.find('.integration-form__submit').element as HTMLButtonElement).click()
      await flushPromises()
    }
    return { wrapper, state, submitted, click }
  }

  test('an unchanged form sent again keeps its key; any change makes a new one; partner empties and hides the credentials', async () => {
    const { wrapper, state, submitted, click } = mountForm()
    Object.assign(state.values, { merchant_id: '1900', app_id: 'wx1', merchant_certificate_serial: 'S1' })
    Object.assign(state.values.credentials, WECHAT_SET)
    await flushPromises()
    await click()
    await click()
    expect(submitted()).toHaveLength(2)
    expect(submitted()[0]!.submission_idempotency_key).toBe(submitted()[1]!.submission_idempotency_key)
    state.values.display_name = '总部微信收款'
    await flushPromises()
    await click()
    expect(submitted()[2]!.submission_idempotency_key).not.toBe(submitted()[0]!.submission_idempotency_key)

    // the secret inputs ask browsers not to fill them
    expect(wrapper.find('.integration-form__v3 input').attributes('autocomplete')).toBe('new-password')
    expect(wrapper.find('.integration-form__merchant input').attributes('autocomplete')).toBe('off')

    ;(wrapper.vm as unknown as { $: { setupState: { onMode: (m: string) => void } } }).$.setupState.onMode('partner')
    await flushPromises()
    expect(Object.values(state.values.credentials).every((v) => v === '')).toBe(true)
    expect(state.values.merchant_certificate_serial).toBe('')
    expect(wrapper.find('.integration-form__v3').exists()).toBe(false)
    await click()
    expect(submitted()[3]).toMatchObject({ merchant_mode: 'partner', merchant_certificate_serial: '' })
    wrapper.unmount()
  })

  test.each<[string, Doc | null, string, boolean, boolean]>([
    // name, application, platform chosen, switch on at the end, switch disabled
    ['a platform without its adapter turns the switch off', null, 'jialianpay', false, true],
    ['a ready platform lets it on', null, 'alipay', true, false],
    ['an enabled connection keeps it on and fixed', { integration_account_id: 'A', platform_code: 'wechatpay', status: 'active', new_order_enabled: true, activation_eligibility: { can_activate: false } }, '', true, true],
    ['an ineligible connection cannot turn it on', { integration_account_id: 'B', platform_code: 'wechatpay', status: 'pending_validation', new_order_enabled: false, activation_eligibility: { can_activate: false, reason: '尚未提交商户凭据' } }, '', false, true],
  ])('switch: %s', async (_name, application, platform, on, disabled) => {
    const { wrapper, state } = mountForm(application)
    // turned on before the platform changes; a connection's own flag stands as loaded
    if (platform) state.values.enable_new_orders = true
    if (platform) (wrapper.vm as unknown as { $: { setupState: { onPlatform: (p: string) => void } } }).$.setupState.onPlatform(platform)
    await flushPromises()
    expect(state.values.enable_new_orders).toBe(on)
    expect(wrapper.find('.integration-form__orders').classes().includes('is-disabled')).toBe(disabled)
    wrapper.unmount()
  })

  test('editing shows masks, fixes platform and mode, and forgets typed secrets on request and when it goes away', async () => {
    const { wrapper, state } = mountForm({ integration_account_id: 'A', platform_code: 'wechatpay', display_name: '', merchant_identity_masked: '1900****01', status: 'pending_validation' })
    expect(state.values.display_name).toBe('微信支付')
    expect(document.body.textContent).toContain('留空则保留当前加密凭据')
    expect((wrapper.find('.integration-form__merchant-masked input').element as HTMLInputElement).value).toBe('1900****01')
    Object.assign(state.values.credentials, WECHAT_SET)
    ;(wrapper.vm as unknown as { clearSecrets: () => void }).clearSecrets()
    expect(Object.values(state.values.credentials).every((v) => v === '')).toBe(true)
    Object.assign(state.values.credentials, WECHAT_SET)
    const kept = state.values.credentials
    wrapper.unmount()
    expect(Object.values(kept).every((v) => v === '')).toBe(true)
  })
})

describe("the windows' reading of the page's answers", () => {
  const payload = { dialog: { pageKey: 'payment-configuration', actionLabel: 'load-payment-callback-url', title: '账户专属回调地址' }, integration_account_id: 'A' }
  const answering = (answer: Doc) => {
    const sent: Array<{ values: Doc; timeoutMs: number }> = []
    const send = async (request: { values: Doc }, options: { timeoutMs: number }) => {
      sent.push({ values: request.values, timeoutMs: options.timeoutMs })
      return { submissionId: 's', success: false, message: '', ...answer }
    }
    return { sent, send }
  }

  test.each<[string, unknown, Doc, string, string]>([
    ['no dialog', { integration_account_id: 'A' }, { success: true }, '', '未找到支付接入配置'],
    ['no id', { dialog: payload.dialog }, { success: true }, '', '未找到支付接入配置'],
    ['a failure', payload, { success: false, message: '支付接入不存在' }, '', '支付接入不存在'],
    ['no address', payload, { success: true, data: { callback_url: ' ' } }, '', '回调地址响应无效'],
    ['an address', payload, { success: true, data: { callback_url: 'https://pay.example/cb/1', status: 'active' } }, 'https://pay.example/cb/1', ''],
  ])('callback: %s', async (_name, given, answer, url, error) => {
    const { sent, send } = answering(answer)
    const got = await callbackThroughPage(given, send)
    expect([got.address?.callbackURL ?? '', got.error]).toEqual([url, error])
    for (const s of sent) expect(s).toEqual({ values: { integration_account_id: 'A' }, timeoutMs: 15000 })
  })

  test('save: 300 s, the message or its default', async () => {
    const save = { dialog: { pageKey: 'payment-configuration', actionLabel: 'save-payment-channel-application', title: '新增支付接入' } }
    const ok = answering({ success: true, message: '' })
    expect(await saveThroughPage(save, { display_name: 'x' }, ok.send)).toEqual({ success: true, message: '支付接入已保存' })
    expect(ok.sent[0]!.timeoutMs).toBe(300000)
    expect(await saveThroughPage(save, {}, answering({ success: false, message: '' }).send)).toEqual({ success: false, message: '保存支付接入失败' })
    expect(await saveThroughPage(null, {}, ok.send)).toEqual({ success: false, message: '未找到支付接入配置' })
  })
})
