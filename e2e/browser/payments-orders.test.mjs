// Payments and composing orders in Chromium against the stand-in: the payment
// configuration page (tabs, details, a user with only payment.transaction.view)
// and an order created in the page (customer picker, route, departure,
// tourists from relatives, coupon, balance plus cash) checked on the stand-in;
// a payment and a refund from the list's row actions, each written once; a
// CSV batch with one failing row, retried alone; the WeChat merchant
// onboarding (automatic save, materials, submit and withdraw, signing
// addresses, a non-administrator's preview behind a second confirmation).
import { after, afterEach, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import zlib from 'node:zlib'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, listsClosed, optionsOf, pickOption, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('payments and orders in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site, ctl, service
  let context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ site, ctl, service } = run)
  })
  after(() => run?.stop(context))
  beforeEach(async () => {
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
  })
  afterEach(async (t) => {
    if (!page.isClosed()) await checkLayout(page, `payments-orders-${t.name}`)
  })

  async function api(method, path, token, body) {
    const res = await fetch(`${service.url}/api/${path}`, {
      method,
      headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), ...(body ? { 'Content-Type': 'application/json' } : {}) },
      body: body ? JSON.stringify(body) : undefined,
    })
    return (await res.json()).data
  }
  const login = async (username) => (await api('POST', 'users/login', null, { username, password: DEMO_PASSWORD, client_type: 'enterprise_desktop' })).token

  async function signIn(name, hash) {
    await page.goto(`${site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill(name)
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
    await page.goto(`${site.url}/#${hash}`)
  }

  test('configuration page: three tabs for finance, transactions filtered, a detail in the page', async () => {
    await signIn('finance', '/finance/payment-configurations')
    await page.getByRole('heading', { name: '支付配置' }).waitFor()
    await page.locator('.payment-channels__table tbody tr').first().waitFor({ timeout: hangMs(15000) })
    assert.deepEqual(await page.locator('.el-tabs__item').allTextContents(), ['支付接入', '支付流水', '回调记录'])
    assert.match(await page.locator('.payment-channels').textContent(), /共 2 条企业商户接入配置/)
    assert.match(await page.locator('.payment-channels__table').textContent(), /总部微信收款.*1900\*\*\*\*01/s)
    await checkLayout(page, 'payment-configuration-channels')
    await page.locator('.payment-channels__table tbody tr').filter({ hasText: '总部微信收款' }).getByRole('button', { name: '详情' }).click()
    const detail = page.locator('.payment-detail-dialog')
    await detail.getByText('凭据状态').waitFor()
    assert.match(await detail.textContent(), /已加密保存/)
    await checkLayout(page, 'payment-configuration-detail')
    await detail.getByRole('button', { name: '关闭' }).last().click()

    await page.getByRole('tab', { name: '支付流水' }).click()
    await page.locator('.payment-transactions__table tbody tr').first().waitFor()
    assert.match(await page.locator('.payment-transactions').textContent(), /共 3 条符合当前条件的流水/)
    await pickOption(page, page.locator('.payment-transactions__status'), '已完成')
    await page.getByRole('button', { name: '查询' }).click()
    await page.waitForFunction(() => document.querySelector('.payment-transactions')?.textContent?.includes('共 1 条'))
    await checkLayout(page, 'payment-configuration-transactions')
    await page.getByRole('tab', { name: '回调记录' }).click()
    await page.locator('.payment-callbacks__table tbody tr').first().waitFor()
    assert.match(await page.locator('.payment-callbacks__table').textContent(), /验签失败/)
  })

  test('a WeChat Pay connection in the page editor, a partial rotation refused, its callback address', async () => {
    await signIn('admin', '/finance/payment-configurations')
    await page.locator('.payment-channels__table tbody tr').first().waitFor({ timeout: hangMs(15000) })
    await page.locator('.payment-channels__create').click()
    const editor = page.locator('.payment-integration-dialog')
    await editor.getByText('接入基本信息').waitFor()
    await editor.locator('.integration-form__name input').fill('门店微信')
    await editor.locator('.integration-form__merchant input').fill('1900055501')
    await editor.locator('.integration-form__app input').fill('wx0055')
    await editor.locator('.integration-form__serial input').fill('SERIAL55')
    await editor.locator('.integration-form__v3 input').fill('v'.repeat(32))
    await editor.locator('.integration-form__cert textarea').fill('-----BEGIN CERTIFICATE-----a')
    await editor.locator('.integration-form__key textarea').fill('-----BEGIN PRIVATE KEY-----b')
    assert.equal(await editor.locator('.integration-form__v3 input').getAttribute('autocomplete'), 'new-password')
    await checkLayout(page, 'payment-integration-dialog')
    await editor.locator('.integration-form__submit').click()
    await page.getByText('支付接入加密草稿已保存').waitFor()
    await editor.waitFor({ state: 'hidden' })
    const row = page.locator('.payment-channels__table tbody tr').filter({ hasText: '门店微信' })
    await row.waitFor()

    // editing: a lone API key is a partial rotation, refused before any request
    await row.getByRole('button', { name: '编辑' }).click()
    await editor.getByText('留空则保留当前加密凭据').waitFor()
    assert.equal(await editor.locator('.integration-form__v3 input').inputValue(), '')
    const writes = []
    page.on('request', (r) => r.method() === 'PUT' && writes.push(r.url()))
    await editor.locator('.integration-form__v3 input').fill('w'.repeat(32))
    await editor.locator('.integration-form__submit').click()
    await page.getByText('请完整填写微信支付的 API v3 密钥、商户私钥和商户证书').first().waitFor()
    assert.deepEqual(writes, [])
    await editor.locator('.integration-form__cancel').click()
    await editor.waitFor({ state: 'hidden' })

    await page.locator('.payment-channels__table tbody tr').filter({ hasText: '总部微信收款' }).getByRole('button', { name: '回调地址' }).click()
    const callback = page.locator('.payment-callback-dialog')
    await callback.getByText('总部微信收款的回调地址').waitFor()
    await page.waitForFunction(() => /\/api\/payments\/callbacks\/wechatpay\//.test(document.querySelector('.callback-url__field input')?.value ?? ''))
    await checkLayout(page, 'payment-callback-dialog')
  })

  test('a user with only payment.transaction.view sees 支付流水 alone', async () => {
    const token = await login('finance')
    const profile = await api('GET', 'users/current', token)
    const only = { ...profile, permissions: ['payment.transaction.view'], menus: ['/finance/payment-configurations'], role_data: { ...profile.role_data, permissions: ['payment.transaction.view'], menus: ['/finance/payment-configurations'] } }
    await ctl.rule({ method: 'GET', path: '/api/users/current', fail: { status: 200, body: { code: 0, message: 'success', data: only, errors: null } } })
    await signIn('finance', '/finance/payment-configurations')
    await page.locator('.payment-transactions__table tbody tr').first().waitFor({ timeout: hangMs(15000) })
    assert.deepEqual(await page.locator('.el-tabs__item').allTextContents(), ['支付流水'])
    await ctl.clearRequests()
    await page.locator('.payment-configuration__refresh').click()
    // a refresh reads the status and the platforms before its list, so once the list is asked the rest would be in the log
    const paths = await settled('the list asked again', async () => {
      const asked = (await ctl.requests()).map((r) => r.path).filter((p) => p.startsWith('/api/payments'))
      assert.ok(asked.includes('/api/payments/tenant/payment-transactions'))
      return asked
    })
    assert.deepEqual([...new Set(paths)], ['/api/payments/tenant/payment-transactions'])
  })

  test('an order created in the page: picker, departure, tourists from relatives, coupon, balance plus cash', async () => {
    const admin = await login('admin')
    // a customer with relatives, a balance and a coupon it can still use
    let customer = null
    let fallback = null
    for (const c of (await api('GET', 'customers?per_page=100', admin)).data) {
      const relatives = await api('GET', `customers/${c.customer_id}/relatives`, admin)
      const balance = await api('GET', `customer-balances/${c.customer_id}`, admin)
      if (!relatives.length || !(balance.available_cents > 10000)) continue
      fallback ??= c
      if ((await api('GET', `coupons/available?customer_id=${c.customer_id}`, admin)).length) {
        customer = c
        break
      }
    }
    customer ??= fallback
    assert.ok(customer, 'a seeded customer with relatives and a balance')
    const balanceBefore = (await api('GET', `customer-balances/${customer.customer_id}`, admin)).available_cents
    assert.ok(balanceBefore > 10000)

    await signIn('admin', '/orders')
    await page.getByRole('heading', { name: '旅游订单' }).waitFor()
    await page.getByRole('button', { name: '新增订单' }).click()
    const dialog = page.locator('.order-create-dialog')
    await dialog.getByText('客户来源').waitFor()
    await dialog.locator('.order-create').waitFor()
    await page.waitForFunction(() => !document.querySelector('.order-create.el-loading-parent--relative .el-loading-mask'), null, { timeout: hangMs(20000) })

    const picked = async () => {
      await pickOption(page, dialog.locator('.customer-remote-select'), customer.phone, { typed: customer.phone })
      await listsClosed(page)
      return dialog.locator('.order-tourists__row').nth(1).waitFor({ timeout: hangMs(7500) }).then(() => true, () => false)
    }
    // a click lost while the search's answer redrew the list is made once more; then say what the form shows
    if (!(await picked()) && !(await picked())) {
      const toasts = await page.evaluate(() => [...(window.__e2eToasts ?? [])])
      assert.fail(`no relative among the tourists; the customer select shows "${await dialog.locator('.customer-remote-select').textContent()}", toasts: ${JSON.stringify(toasts)}`)
    }
    const tourists = await dialog.locator('.order-tourists__row').count()
    assert.ok(tourists >= 2, 'the customer and its relatives')

    await pickOption(page, dialog.locator('.order-create__route'), 0)
    await pickOption(page, dialog.locator('.order-create__departure'), 0)
    await checkLayout(page, 'order-create-in-page-upper')

    await dialog.locator('.order-tourists__coupon-select .el-select__wrapper').first().click()
    const offered = (await optionsOf(dialog.locator('.order-tourists__coupon-select').first())).and(page.locator(':not(.is-disabled)')).filter({ hasNotText: '无优惠券' })
    const couponOffered = await offered.count()
    if (couponOffered) await offered.first().click()
    await listsClosed(page)

    await pickOption(page, dialog.locator('.order-payment__status'), '已登记全款')
    await pickOption(page, dialog.locator('.order-payment__method'), '余额 + 其他方式')
    await dialog.getByText('客户可用余额').waitFor()
    await page.waitForFunction(() => !document.querySelector('.order-payment__balance')?.textContent?.includes('正在加载'))
    const balancePart = Number((await dialog.locator('.order-payment__balance-part input').inputValue()).replace(/,/g, ''))
    assert.ok(balancePart > 0)
    await checkLayout(page, 'order-create-in-page-payment')

    await dialog.locator('.order-create-dialog__confirm').click()
    await toastShown(page, '订单创建成功', 20000)

    const created = (await api('GET', `orders?customer_id=${customer.customer_id}&per_page=100`, admin)).data
      .sort((a, b) => String(b.created_at).localeCompare(String(a.created_at)))[0]
    const order = await api('GET', `orders/${created.order_id}`, admin)
    assert.equal(order.tourists.length, tourists)
    const methods = order.payments.map((p) => p.payment_method).sort()
    assert.deepEqual(methods, ['cash', 'customer_balance'])
    const balanceAfter = (await api('GET', `customer-balances/${customer.customer_id}`, admin)).available_cents
    assert.equal(balanceAfter, balanceBefore - Math.round(balancePart * 100))
    if (couponOffered) {
      assert.ok(order.coupon_code)
      const left = await api('GET', `coupons/available?customer_id=${customer.customer_id}`, admin)
      assert.ok(!left.some((c) => c.coupon_id === order.coupon_code), 'the coupon was used')
    }
  })
  test("the list's row actions: a payment pre-filled with what is left, a refund by tourist, each written once", async () => {
    const admin = await login('admin')
    const products = (await api('GET', 'products?status=active&per_page=50', admin)).data
    let route = null
    for (const product of products) {
      const departure = (await api('GET', `tour-departures?product_id=${product.product_id}&per_page=100`, admin)).data.find((d) => d.status === 'recruiting')
      if (departure) {
        route = { product, departure }
        break
      }
    }
    assert.ok(route, 'a recruiting departure')
    const order = await api('POST', 'orders', admin, {
      customer_name: '行操作客户', contact_phone: '13900000123', auto_create_customer: true, product_id: route.product.product_id,
      departure_id: route.departure.departure_id, total_amount: 3000, order_type: 'confirmed', idempotency_key: `e2e-row-actions-${Date.now()}`,
      tourists: [{ name: '行操作客户', tourist_type: 'adult', tourist_price: 2000 }, { name: '家属', tourist_type: 'child', tourist_price: 1000 }],
    })
    await api('POST', `orders/${order.order_id}/payments`, admin, { amount: 1000, payment_method: 'cash', idempotency_key: `e2e-row-pay-${Date.now()}` })
    await fetch(`${service.url}/__control/orders/confirm-payments`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ order_id: order.order_id }) })

    await signIn('admin', '/orders')
    await page.getByPlaceholder('请输入订单编号或客户姓名').fill(order.order_no)
    const row = page.locator('.module-table .el-table__body-wrapper tr').filter({ hasText: order.order_no })
    await row.first().waitFor({ timeout: hangMs(15000) })
    await checkLayout(page, 'order-list-row-actions')
    const fixedRow = page.locator('.module-table .el-table__fixed-right tr, .module-table tr').filter({ has: page.locator('.module-row-actions') }).first()

    // 新增收款 from 更多: 金额 starts at what is left (2000), not the total
    await fixedRow.locator('.module-row-actions__more').click()
    await page.locator('.el-dropdown-menu__item.module-row-actions__payment_order:visible').click()
    const form = page.locator('.module-action-dialog, .el-dialog').filter({ hasText: '新增收款' }).last()
    await form.waitFor()
    assert.equal(Number((await form.locator('.number-field input').first().inputValue()).replace(/,/g, '')), 2000)
    await checkLayout(page, 'order-list-payment-form')
    await form.getByRole('button', { name: /保存|提交/ }).last().click()
    await toastShown(page, '已提交，订单状态已从后端刷新')
    const payments = await api('GET', `orders/${order.order_id}/payments`, admin)
    assert.deepEqual(payments.map((p) => p.amount).sort((a, b) => a - b), [1000, 2000])

    // 新增退款: by tourist, the one refundable tourist... here two, pick the child
    await fixedRow.locator('.module-row-actions__more').click()
    await page.locator('.el-dropdown-menu__item.module-row-actions__refund_order:visible').click()
    const refund = page.locator('.order-refund').first()
    await refund.waitFor({ timeout: hangMs(15000) })
    const dialog = page.locator('.el-dialog').filter({ has: page.locator('.order-refund') })
    assert.match(await dialog.textContent(), /订单号：.*当前可退：￥1,000\.00/s)
    await dialog.locator('.order-refund__tourist').filter({ hasText: '家属' }).locator('.el-checkbox').click()
    await dialog.getByPlaceholder('请输入退款原因').fill('行程变更')
    await checkLayout(page, 'order-refund-in-page')
    await dialog.getByRole('button', { name: '提交退款' }).click()
    await toastShown(page, '退款已提交，待财务确认')
    const refunds = await api('GET', `orders/${order.order_id}/refunds`, admin)
    assert.equal(refunds.length, 1)
    assert.equal(refunds[0].refund_scope, 'tourist')
  })
  test('a CSV batch with one failing row, retried alone: three orders, none twice', async () => {
    const admin = await login('admin')
    let route = null
    for (const product of (await api('GET', 'products?status=active&per_page=50', admin)).data) {
      const departure = (await api('GET', `tour-departures?product_id=${product.product_id}&per_page=100`, admin)).data.find((d) => d.status === 'recruiting')
      if (departure) {
        route = { product, departure }
        break
      }
    }
    assert.ok(route, 'a recruiting departure')
    const tag = String(Date.now()).slice(-6)
    const names = ['批量甲', '批量乙', '批量丙'].map((n) => `${n}${tag}`)
    // a title line above the header; the second customer's phone is refused by the service
    const csv = [
      '批量下单导入表,,',
      '姓名,身份证号（必填）,手机',
      `${names[0]},11010119900101${tag.slice(0, 4)},1390${tag}1`,
      `"${names[1]}",11010119900102${tag.slice(0, 4)},139${tag}`,
      `${names[2]},11010119900103${tag.slice(0, 4)},1390${tag}3`,
    ].join('\r\n')

    await signIn('admin', '/orders')
    await page.getByRole('heading', { name: '旅游订单' }).waitFor()
    await page.getByRole('button', { name: '批量下单' }).click()
    const dialog = page.locator('.order-batch-dialog')
    await dialog.getByText('公共信息').waitFor()
    await page.waitForFunction(() => !document.querySelector('.order-batch.el-loading-parent--relative .el-loading-mask'), null, { timeout: hangMs(20000) })
    await pickOption(page, dialog.locator('.order-batch__route'), route.product.title)
    await pickOption(page, dialog.locator('.order-batch__departure'), route.departure.departure_date.slice(0, 10))

    await dialog.locator('.order-batch__file').setInputFiles({ name: '客户名单.csv', mimeType: 'text/csv', buffer: Buffer.from('\ufeff' + csv, 'utf8') })
    await dialog.getByText('已填入 3 行').waitFor({ timeout: hangMs(15000) })
    assert.equal(await dialog.locator('.order-batch__row').count(), 3)
    assert.match(await dialog.locator('.order-batch__row').nth(1).textContent(), /未匹配到已有客户/)
    await checkLayout(page, 'order-batch-in-page-imported')

    await dialog.locator('.order-batch-dialog__confirm').click()
    await dialog.locator('.order-batch__results li').nth(2).waitFor({ timeout: hangMs(20000) })
    const results = await dialog.locator('.order-batch__results li').allTextContents()
    assert.match(results[0], /第 1 行：成功，订单号：/)
    assert.match(results[1], /第 2 行：失败：.*联系电话/)
    assert.match(results[2], /第 3 行：成功/)
    await toastShown(page, '批量下单完成，成功 2 条')
    // the page read the orders again from the service, and says so
    await toastShown(page, '批量下单成功 2 笔，已从后端刷新订单列表')
    await checkLayout(page, 'order-batch-in-page-results')

    await dialog.locator('.order-batch__row').nth(1).locator('.order-batch__phone input').fill(`1390${tag}2`)
    await dialog.locator('.order-batch-dialog__secondary').filter({ hasText: '仅重试失败行' }).click()
    await toastShown(page, '批量下单完成，成功 1 条', 20000)
    assert.match(await dialog.locator('.order-batch__results li').nth(1).textContent(), /第 2 行：成功/)
    // a full submission now has nothing left to send
    await dialog.locator('.order-batch-dialog__confirm').click()
    await toastShown(page, '当前没有需要提交的客户行')

    const orders = (await api('GET', 'orders?per_page=200', admin)).data.filter((o) => names.includes(o.customer_name))
    assert.deepEqual(orders.map((o) => o.customer_name).sort(), [...names].sort())
    assert.ok(orders.every((o) => o.departure_id === route.departure.departure_id))
  })
  /** A small valid PNG (a 160 × 100 grey-green area), so a preview has something to show. */
  function png(width = 160, height = 100) {
    const chunk = (type, data) => {
      const body = Buffer.concat([Buffer.from(type, 'latin1'), data])
      const out = Buffer.alloc(8 + data.length + 4)
      out.writeUInt32BE(data.length, 0)
      body.copy(out, 4)
      out.writeUInt32BE(zlib.crc32(body) >>> 0, 8 + data.length)
      return out
    }
    const header = Buffer.alloc(13)
    header.writeUInt32BE(width, 0)
    header.writeUInt32BE(height, 4)
    header.set([8, 2, 0, 0, 0], 8)
    const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, Buffer.from([120, 170, 140]))])
    const pixels = zlib.deflateSync(Buffer.concat(Array.from({ length: height }, () => row)))
    return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))])
  }
  const PNG = png()
  const MATERIALS = ['identity_info.license_copy', 'identity_info.id_card_copy', 'identity_info.id_card_national']
  /** Clicks 刷新进度 until every uploaded material has passed its scan. */
  async function untilScanned(count) {
    for (;;) {
      const clean = await page.locator('.merchant-materials__table tbody tr').filter({ hasText: '扫描通过' }).count()
      if (clean >= count) return
      await page.locator('.merchant-onboarding__refresh').click()
      await page.waitForFunction(() => !document.querySelector('.merchant-onboarding__refresh.is-loading'))
    }
  }

  test('merchant onboarding: automatic save, materials, submit and withdraw, a refused then a shown signing address', async () => {
    await signIn('admin', '/finance/wechat-merchant')
    await page.getByRole('heading', { name: '创建进件申请' }).waitFor({ timeout: hangMs(15000) })
    const writes = []
    page.on('request', (r) => r.method() !== 'GET' && r.url().includes('wechat-merchant-applications') && writes.push(`${r.method()} ${r.url().replace(/.*applications/, '')}`))
    await page.locator('.merchant-form__merchant_shortname input').fill('青禾旅行')
    await page.getByRole('heading', { name: '进件进度' }).waitFor()
    assert.deepEqual(writes, ['POST '])
    await checkLayout(page, 'merchant-onboarding-draft')

    await page.locator('.merchant-form__steps .el-step').filter({ hasText: '声明' }).click()
    await page.locator('.merchant-form__declaration').click()
    await page.waitForFunction(() => document.querySelector('.merchant-onboarding__save.is-loading') === null)
    for (const field of MATERIALS) {
      await page.locator(`[data-field="${field}"] input[type=file]`).setInputFiles({ name: `${field}.png`, mimeType: 'image/png', buffer: PNG })
      await page.locator(`[data-field="${field}"]`).getByText('已上传').waitFor()
    }
    await untilScanned(3)
    await checkLayout(page, 'merchant-onboarding-materials')
    await page.locator('.merchant-onboarding__submit').click()
    await toastShown(page, '已提交平台审核')
    await page.locator('.merchant-onboarding__status').getByText('平台审核中').waitFor()
    assert.equal(await page.locator('.merchant-onboarding__application').count(), 0)
    await page.locator('.merchant-onboarding__withdraw-button').click()
    await toastShown(page, '已撤回平台审核，可继续修改资料')
    await page.locator('.merchant-onboarding__application').waitFor()

    // the platform moves it to signing; an address off the QR host is refused, the right one shows
    await ctl.family('wechat-merchant', 'move', { status: 'wechat_to_be_signed', sign_url: 'http://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1' })
    await page.locator('.merchant-onboarding__refresh').click()
    await page.locator('.merchant-onboarding__qr').click()
    await toastShown(page, '后端返回的签约二维码地址无效，请稍后刷新进件状态')
    assert.equal(await page.locator('.merchant-qr-dialog').isVisible().catch(() => false), false)
    await ctl.family('wechat-merchant', 'move', { sign_url: 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1' })
    await page.locator('.merchant-onboarding__qr').click()
    const qr = page.locator('.merchant-qr-dialog')
    await qr.getByText('请使用微信扫码完成账户验证或签约').waitFor()
    await checkLayout(page, 'merchant-onboarding-qr')
    await qr.locator('.el-dialog__footer').getByRole('button', { name: '关闭' }).click()
    await qr.waitFor({ state: 'hidden' })
    assert.equal(await page.locator('.merchant-qr-dialog__image').count(), 0)
    assert.equal(writes.filter((w) => w === 'POST ').length, 1)

    // WeChat finishes: the merchant card, the readiness notice, the Native authorization recorded
    await ctl.family('wechat-merchant', 'move', { status: 'wechat_finished', readiness: 'configured' })
    await page.locator('.merchant-onboarding__refresh').click()
    await page.getByText('已自动添加至支付配置').waitFor()
    assert.equal(await page.locator('.merchant-onboarding__application').count(), 0)
    await checkLayout(page, 'merchant-onboarding-finished')
    await page.locator('.merchant-onboarding__native').click()
    await toastShown(page, '已记录授权确认，请前往支付配置启用收款')
    // the page's notice; the time line names the same event
    await page.locator('.el-alert__title', { hasText: '已确认 Native 支付授权' }).waitFor()
    await page.locator('.el-timeline-item__content', { hasText: '已确认 Native 支付授权' }).waitFor()
  })

  test("merchant onboarding: a non-administrator's preview, a wrong then the right password", async () => {
    const admin = await login('admin')
    const app = await api('POST', 'payments/tenant/wechat-merchant-applications', admin, { payload: { merchant_shortname: '青禾' }, version: 0 })
    const form = new FormData()
    form.append('revision_id', app.revision.id)
    form.append('version', String(app.version))
    form.append('field_path', MATERIALS[0])
    form.append('file', new Blob([PNG], { type: 'image/png' }), '执照.png')
    const res = await fetch(`${service.url}/api/payments/tenant/wechat-merchant-applications/${app.id}/files`, { method: 'POST', headers: { Authorization: `Bearer ${admin}`, 'If-Match': String(app.version) }, body: form })
    assert.equal(res.status, 200)

    await signIn('finance', '/finance/wechat-merchant')
    await page.getByRole('heading', { name: '进件进度' }).waitFor({ timeout: hangMs(15000) })
    // finance may look, not apply: no form, the materials read-only
    assert.equal(await page.locator('.merchant-onboarding__application').count(), 0)
    assert.equal(await page.locator('.merchant-materials__remove').count(), 0)
    await page.locator('.merchant-materials__preview').click()
    const confirm = page.locator('.merchant-sensitive-dialog')
    await confirm.getByText('敏感资料仅在当前窗口内存中短时可用').waitFor()
    await checkLayout(page, 'merchant-sensitive-dialog')
    await confirm.locator('.merchant-sensitive-dialog__password input').fill('wrong-password')
    await confirm.locator('.merchant-sensitive-dialog__reason textarea').fill('核对营业执照')
    await confirm.locator('.merchant-sensitive-dialog__confirm').click()
    await toastShown(page, '登录密码不正确')
    assert.equal(await confirm.locator('.merchant-sensitive-dialog__password input').inputValue(), '')
    await confirm.locator('.merchant-sensitive-dialog__password input').fill(DEMO_PASSWORD)
    await confirm.locator('.merchant-sensitive-dialog__confirm').click()
    const preview = page.locator('.merchant-preview-dialog')
    await preview.locator('img.merchant-preview-dialog__image[src^="blob:"]').waitFor()
    await checkLayout(page, 'merchant-preview-dialog')
    await preview.locator('.el-dialog__headerbtn').click()
    await preview.waitFor({ state: 'hidden' })
    assert.equal(await page.locator('.merchant-preview-dialog__image').count(), 0)
  })
})
