// The payment configuration page: label tables, keys and bodies; the page's
// state against the stand-in (tabs by permission, request numbers, the
// configuration switch, saving with one key and one activation question).
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { configureApiClient } from '../../core/api/client'
import {
  activationText,
  applicationStatus,
  configurationKey,
  failureCategoryLabel,
  fenText,
  matchStatus,
  merchantModeLabel,
  paymentStatus,
  platformLabel,
  processingStatus,
  timeText,
  verificationStatus,
} from '../../payments/configuration/labels'
import { applicationBody, usePaymentConfiguration, type PaymentConfiguration } from '../../payments/configuration/usePaymentConfiguration'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

const confirmBox = vi.hoisted(() => ({ answers: [] as boolean[], asked: 0 }))
vi.mock('element-plus/es', async (original) => {
  const real = await original<typeof import('element-plus/es')>()
  return {
    ...real,
    ElMessageBox: {
      ...real.ElMessageBox,
      confirm: vi.fn(() => {
        confirmBox.asked += 1
        return confirmBox.answers.shift() === false ? Promise.reject(new Error('cancel')) : Promise.resolve('confirm')
      }),
    },
  }
})

describe('labels', () => {
  test.each<[string, string, string]>([
    ['platform', platformLabel(' WeChat '), '微信支付'],
    ['platform jialian', platformLabel('jialian'), '嘉联支付'],
    ['platform other', platformLabel('unionpay'), '其它支付渠道'],
    ['mode partner', merchantModeLabel('service_provider'), '服务商/特约商户'],
    ['mode other', merchantModeLabel('x'), '直连商户'],
    ['status text 待验证', applicationStatus('待验证').text, '待校验'],
    ['status blocked', applicationStatus('Blocked').text, '已停用'],
    ['status unknown', applicationStatus('x').text, '状态未知'],
    ['payment manual_review', paymentStatus('manual_review').text, '待人工处置'],
    ['payment unknown', paymentStatus('weird').text, '状态未知'],
    ['verification rejected', verificationStatus('rejected').text, '验签失败'],
    ['verification empty', verificationStatus('').text, '验签状态未知'],
    ['processing dead_letter', processingStatus('dead_letter').text, '待人工处置'],
    ['match mismatch', matchStatus('mismatch').text, '匹配异常'],
    ['failure empty', failureCategoryLabel(''), '-'],
    ['failure known', failureCategoryLabel('amount_mismatch'), '金额不匹配'],
    ['failure other', failureCategoryLabel('boom'), '其它异常'],
    ['usd fen', fenText(12345, 'usd'), 'US$123.45'],
    ['hkd fen', fenText('1000000', 'HKD'), 'HK$10,000.00'],
    ['cny fen', fenText(5, 'cny'), '￥0.05'],
    ['no amount', fenText('x'), '-'],
    ['time in Shanghai', timeText('2026-01-31T16:30:05Z'), '2026-02-01 00:30:05'],
    ['not a time', timeText('昨天'), '昨天'],
    ['no time', timeText(''), '-'],
  ])('%s', (_name, actual, expected) => {
    expect(actual).toBe(expected)
  })

  test('tones', () => {
    expect([applicationStatus('active').tone, applicationStatus('validating').tone, applicationStatus('rejected').tone, applicationStatus('disabled').tone]).toEqual(['success', 'warn', 'danger', 'muted'])
    expect([paymentStatus('provider_paid').tone, paymentStatus('business_sync_pending').tone, paymentStatus('paid').tone, paymentStatus('closed').tone]).toEqual(['info', 'warn', 'success', 'muted'])
    expect([processingStatus('received').tone, processingStatus('retry_wait').tone, processingStatus('failed').tone]).toEqual(['info', 'warn', 'danger'])
  })

  test.each<[string, unknown, string]>([
    ['none', null, '等待服务端核验'],
    ['can activate', { can_activate: true }, '满足启用条件'],
    ['reasons and missing fields', { reasons: ['尚未提交商户凭据'], missing_fields: ['app_id'] }, '尚未提交商户凭据；缺少app_id'],
    ['waiting for the adapter', { status: 'waiting_for_adapter' }, '等待平台 Adapter'],
    ['adapter reason', { status: 'pending_runtime_adapter', message: '稍后开放' }, '稍后开放'],
    ['otherwise', { status: 'x' }, '尚未满足启用条件'],
  ])('activation: %s', (_name, eligibility, expected) => {
    expect(activationText(eligibility)).toBe(expected)
  })

  test('keys: word cleaned and cut, a UUID, at most 128 characters', () => {
    expect(configurationKey('channel-application')).toMatch(/^payment-configuration-channel-application-[0-9a-f-]{36}$/)
    expect(configurationKey('停 用!')).toMatch(/^payment-configuration------[0-9a-f-]{36}$/)
    expect(configurationKey('x'.repeat(50))).toMatch(new RegExp(`^payment-configuration-${'x'.repeat(32)}-`))
    expect(configurationKey('')).toMatch(/^payment-configuration-save-/)
    expect(configurationKey('a'.repeat(32)).length).toBeLessThanOrEqual(128)
  })

  test('application body: trimmed, identifiers and credentials only when typed', () => {
    expect(
      applicationBody({ platform_code: ' alipay ', display_name: ' 总部 ', merchant_mode: 'direct', merchant_id: ' 2088 ', app_id: '', enable_new_orders: true, credentials: { app_private_key_pem: ' k ', alipay_public_key_or_certificate: '' } }),
    ).toEqual({ platform_code: 'alipay', display_name: '总部', merchant_mode: 'direct', merchant_id: '2088', enable_new_orders: true, credentials: { app_private_key_pem: 'k' } })
    expect(applicationBody({ platform_code: 'wechatpay', display_name: 'x', merchant_mode: 'partner', credentials: {} })).not.toHaveProperty('credentials')
  })
})

describe.runIf(standInAvailable)('the page against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(async () => undefined)
  beforeEach(async () => {
    await standIn.reset()
    confirmBox.answers = []
    confirmBox.asked = 0
  })
  afterEach(() => {
    document.body.innerHTML = ''
  })

  async function pageAs(username: string, codes?: string[]): Promise<{ page: PaymentConfiguration; unmount: () => void }> {
    const session = await signInAs(username)
    if (codes) session.user.permission_codes = codes
    let page!: PaymentConfiguration
    const wrapper = mount(defineComponent({ setup: () => ((page = usePaymentConfiguration()), () => h('div')) }))
    await page.open()
    await flushPromises()
    return { page, unmount: () => wrapper.unmount() }
  }

  test('finance sees three tabs; one with only payment.transaction.view sees 支付流水 and refresh reloads it alone', async () => {
    const finance = await pageAs('finance')
    expect(finance.page.tabs.value.map((t) => t.label)).toEqual(['支付接入', '支付流水', '回调记录'])
    expect(finance.page.lists.channels.total).toBe(2)
    finance.unmount()

    const only = await pageAs('finance', ['payment.transaction.view'])
    expect(only.page.tabs.value.map((t) => t.label)).toEqual(['支付流水'])
    expect(only.page.lists.transactions.total).toBe(3)
    await standIn.clearRequests()
    await only.page.refresh()
    const paths = (await standIn.requests()).map((r) => r.path)
    expect(paths).toEqual(['/api/payments/tenant/payment-transactions'])
    only.unmount()
  })

  test('a slow answer after a newer request is ignored; filters replace the old ones and go to page 1', async () => {
    const { page, unmount } = await pageAs('finance')
    page.showTab('transactions')
    await flushPromises()
    await standIn.rule({ method: 'GET', path: '/api/payments/tenant/payment-transactions', holdBodyUntilReleased: true, times: 1 })
    const slow = page.load('transactions', { filters: { status: 'failed' } })
    await waitUntil('the slow answer held', async () => (await standIn.held()).waiting === 1)
    const fast = page.load('transactions', { filters: { status: 'succeeded', business_no: '' } })
    await fast
    await standIn.release()
    await slow
    expect(page.lists.transactions.filters).toEqual({ status: 'succeeded' })
    expect(page.lists.transactions.rows.map((r) => r.payment_status)).toEqual(['succeeded'])
    unmount()
  })

  test('with the status failing, configuring is closed with the fixed reason and the list is not asked for', async () => {
    await standIn.rule({ method: 'GET', path: '/api/payments/tenant/payment-configuration-status', fail: { status: 500 } })
    const { page, unmount } = await pageAs('admin')
    await expectConsole('error', /payment-configuration-status 500/)
    expect(page.status.value).toEqual({ enabled: false, reason: '支付平台尚未完成初始化', hint: '请联系平台管理员完成支付平台初始化后重试' })
    expect(page.lists.channels.rows).toEqual([])
    const paths = (await standIn.requests()).map((r) => r.path)
    expect(paths).not.toContain('/api/payments/tenant/payment-channel-applications')
    unmount()
  })

  test('saving the same form twice sends one key, asks the activation question once and creates one connection', async () => {
    const { page, unmount } = await pageAs('admin')
    const values = {
      platform_code: 'wechatpay', display_name: '分店微信', merchant_mode: 'direct', merchant_id: '1900077701', app_id: 'wx1',
      merchant_certificate_serial: 'S1', enable_new_orders: true, activation_requested: true,
      submission_idempotency_key: 'payment-configuration-channel-application-fixed',
      credentials: { api_v3_key: 'k'.repeat(32), merchant_private_key_pem: 'p', merchant_certificate_pem: 'c' },
    }
    await standIn.clearRequests()
    expect(await page.saveApplication(values)).toEqual({ success: true, message: '支付接入已保存并启用新订单收款' })
    expect(await page.saveApplication(values)).toEqual({ success: true, message: '支付接入已保存并启用新订单收款' })
    expect(confirmBox.asked).toBe(1)
    const posts = (await standIn.requests()).filter((r) => r.method === 'POST')
    expect(posts).toHaveLength(2)
    expect(page.lists.channels.total).toBe(3)
    // a declined activation of a new key sends nothing
    confirmBox.answers = [false]
    expect(await page.saveApplication({ ...values, submission_idempotency_key: 'other' })).toEqual({ success: false, message: '已取消启用新订单收款' })
    expect(page.lists.channels.total).toBe(3)
    unmount()
  })
  test('outside the desktop the editor and the callback address open in the page; a save there closes the editor', async () => {
    const { page, unmount } = await pageAs('admin')
    await page.openEditor(null)
    expect(page.editor).toMatchObject({ visible: true, application: null })
    await page.submitEditor({ platform_code: 'wechatpay', display_name: '分店微信', merchant_mode: 'partner', merchant_id: '1600000009', submission_idempotency_key: 'k-in-page', credentials: {} })
    expect(page.editor.visible).toBe(false)
    expect(page.lists.channels.total).toBe(3)
    // a refused save keeps it open
    await page.openEditor(null)
    await page.submitEditor({ platform_code: 'wechatpay', display_name: '再来', merchant_mode: 'partner', merchant_id: '1600000009', submission_idempotency_key: 'k-again', credentials: {} })
    expect(page.editor.visible).toBe(true)
    await expectConsole('error', /409/)

    const row = page.lists.channels.rows.find((r) => r.display_name === '分店微信')!
    await page.openCallbackURL(row)
    expect(page.callback.visible).toBe(true)
    expect(page.callback.url).toMatch(/\/api\/payments\/callbacks\/wechatpay\//)
    await page.openCallbackURL({ ...row, integration_account_id: '00000000-0000-4000-8000-000000000000', application_id: undefined })
    expect([page.callback.url, page.callback.error]).toEqual(['', expect.stringMatching(/.+/)])
    await expectConsole('error', /404/)
    unmount()
  })
})
