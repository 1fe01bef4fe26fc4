// Tour products in Chromium against the stand-in: the planner creates a route
// with two price options, a day, a pasted description (its markup cleaned),
// an uploaded image and the pages of a PDF as images, then edits it; an
// administrator's delete of a route with departures is refused with the
// service's reason, the detail and the share link of a route are shown, and a
// route type is added and removed again (the type filter forgetting it); a
// route's base costs are drafted, previewed and confirmed in the page's
// dialog, go stale when an order leaves, are re-allocated to V2 and refuse a
// void while a final settlement refers to them.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, pickOption, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')

describe('tour products in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page, fixture

  async function signIn(username) {
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill(username)
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
    await page.goto(`${run.site.url}/#/tour/products`)
    await rows().first().waitFor()
  }
  /** Reads the service as a user (to check what was stored). */
  async function serviceAs(username) {
    const login = await fetch(`${run.service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username, password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    const { token } = (await login.json()).data
    return async (p) => (await (await fetch(`${run.service.url}/api/${p}`, { headers: { authorization: `Bearer ${token}` } })).json()).data
  }
  const rows = () => page.locator('.tour-products__table .el-table__body-wrapper tbody tr')
  /** Types a search and waits for the list it answers (a row of the list before it would take the click). */
  async function searchFor(name) {
    await page.locator('.tour-products__keyword input').fill(name)
    await settled(`the list searched for ${name}`, async () => {
      const shown = await rows().allInnerTexts()
      assert.ok(shown.length > 0 && shown.every((t) => t.includes(name)), shown.join(' | '))
    })
  }
  const dialog = () => page.locator('.route-form.el-dialog, .el-dialog.route-form').first()
  const item = (label) => dialog().locator('.el-form-item').filter({ has: page.locator('.el-form-item__label', { hasText: new RegExp(`^${label}$`) }) }).first()
  const pick = (label, option) => pickOption(page, item(label), option)

  before(async () => {
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-products-'))
    await writeFile(path.join(fixture, 'dot.png'), PNG)
    execFileSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', `-sOutputFile=${path.join(fixture, 'pages.pdf')}`,
      '-c', '/Helvetica findfont 20 scalefont setfont 72 700 moveto (one) show showpage 72 700 moveto (two) show showpage'])
    run = await startBrowserRun()
  })
  after(async () => {
    await run?.stop(context)
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })

  test('the planner creates a route with options, a day, a cleaned description, an image and PDF pages, then edits it', async () => {
    await signIn('planner')
    await checkLayout(page, 'products-page')
    assert.equal(await page.locator('.tour-products__delete').count(), 0, 'no delete without its right')
    await page.locator('.tour-products__create').click()
    await dialog().getByText('线路价格').waitFor()
    await checkLayout(page, 'products-form')

    const name = `洱海环线 ${Date.now()}`
    await item('线路名称').locator('input').fill(name)
    await pick('线路类型', '国内游')
    await pick('长短线', '长线')
    await item('出发城市').locator('input').fill('上海')
    await item('目的地').locator('input').fill('大理')
    await dialog().locator('.route-form__add-price').click()
    const second = dialog().locator('.route-form__price').nth(1)
    await second.locator('input').first().fill('早鸟价')
    await second.locator('.route-form__default').click()
    await dialog().locator('.route-form__add-day').click()
    await dialog().getByPlaceholder('例如：各地出发 - 抵达丽江 - 专车接机').fill('抵达大理')

    const area = dialog().locator('.route-editor__area')
    await area.click()
    await area.evaluate((el) => {
      const data = new DataTransfer()
      data.setData('text/html', '<p style="text-align:center" onclick="alert(1)">苍山洱海</p><script>alert(2)</script><img src="javascript:alert(3)">')
      data.setData('text/plain', '苍山洱海')
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }))
    })
    assert.equal(await area.innerHTML(), '<p style="text-align: center;">苍山洱海</p>')
    await dialog().locator('.route-editor input[type=file]').first().setInputFiles(path.join(fixture, 'dot.png'))
    await toastShown(page, '图片已上传并插入线路描述')
    await dialog().locator('.route-editor input[type=file]').nth(1).setInputFiles(path.join(fixture, 'pages.pdf'))
    await toastShown(page, 'PDF 已转换为 2 张图片并插入线路描述')
    assert.equal(await area.locator('img[alt="线路描述图片"]').count(), 3)

    await dialog().locator('.route-form__confirm').click()
    await toastShown(page, '线路已创建')
    await page.locator('.tour-products__keyword input').fill(name)
    await page.locator('.tour-products__range', { hasText: '共 1 条' }).waitFor()
    await rows().filter({ hasText: name }).first().waitFor()

    const api = await serviceAs('planner')
    const saved = (await api(`products?per_page=50&keyword=${encodeURIComponent(name)}`)).data.find((p) => p.product_name === name)
    assert.ok(saved, 'the route was saved')
    assert.match(saved.description, /^<p style="text-align: center;">苍山洱海<\/p>(<p><img src="http:\/\/127\.0\.0\.1:\d+\/uploads\/[^"]+" alt="线路描述图片"><\/p>){3}$/)
    assert.equal(saved.adult_price, 0)
    assert.deepEqual(saved.price_options.map((o) => [o.description, o.is_default]), [['默认价格', false], ['早鸟价', true]])

    await rows().filter({ hasText: name }).first().locator('.tour-products__edit').click()
    await dialog().getByText('编辑旅游线路').waitFor()
    assert.equal(await area.locator('img').count(), 3)
    await item('目的地').locator('input').fill('大理 丽江')
    await dialog().locator('.route-form__confirm').click()
    await toastShown(page, '线路已更新')
    await rows().filter({ hasText: '大理 丽江' }).first().waitFor()
  })

  test('an administrator\'s delete of a route with departures is refused with the reason', async () => {
    await signIn('admin')
    const api = await serviceAs('admin')
    const used = (await api('tour-departures?per_page=1')).data[0]
    const product = await api(`products/${encodeURIComponent(used.product_id)}`)
    await searchFor(product.product_name)
    const row = rows().filter({ hasText: product.product_name }).first()
    // the page asks the service how many departures the route has (not the departures it happened to load)
    const departures = (await api(`tour-departures?product_id=${encodeURIComponent(used.product_id)}&per_page=500`)).data.length
    await row.locator('.tour-products__delete').click()
    await toastShown(page, `该线路已关联 ${departures} 个团期，不能删除`)
    assert.equal(await page.locator('.el-message-box:visible').count(), 0, 'nothing asked')
    await row.waitFor()

    await row.locator('.tour-products__detail').click()
    const drawer = page.locator('.product-detail-drawer')
    await drawer.getByText('价格方案').waitFor()
    await drawer.getByText(product.product_name).first().waitFor()
    await checkLayout(page, 'products-detail')
    await drawer.locator('.el-dialog__headerbtn').click()
    await drawer.waitFor({ state: 'hidden' })

    if (product.status === 'active') {
      await row.locator('.tour-products__share').click()
      const share = page.locator('.tour-products__share-dialog')
      await share.locator('.product-share__link input').waitFor()
      assert.match(await share.locator('.product-share__link input').inputValue(), /^https?:\/\//)
      await checkLayout(page, 'products-share')
      await share.locator('.product-share__close').click()
      await share.waitFor({ state: 'hidden' })
    }

    const code = `e2e_${Date.now()}`
    await page.locator('.tour-products__types').click()
    const types = page.locator('.tour-products__type-dialog')
    await types.locator('.type-settings__name input').fill('研学专线')
    await types.locator('.type-settings__code input').fill(code)
    await types.locator('.type-settings__save').click()
    await toastShown(page, '线路类型“研学专线”已保存')
    await types.locator('tr', { hasText: code }).waitFor()
    await checkLayout(page, 'products-types')
    await types.locator('.el-dialog__headerbtn').click()
    await pickOption(page, page.locator('.tour-products__type'), '研学专线')
    await page.locator('.tour-products__range').filter({ hasText: '共 0 条' }).waitFor()
    await page.locator('.tour-products__types').click()
    await types.locator('tr', { hasText: code }).locator('.type-settings__delete').click()
    await page.locator('.el-message-box').getByRole('button', { name: '删除' }).click()
    await toastShown(page, '线路类型已删除')
    assert.equal(await page.locator('.tour-products__type .el-select__selected-item:not(.is-hidden)').first().innerText(), '全部类型')
  })
  test('base costs: draft, preview, confirm, stale when an order leaves, V2, a void refused while referenced', async () => {
    await signIn('admin')
    const api = await serviceAs('admin')
    const valid = (await api('orders?per_page=500')).data.filter((o) => o.product_id && !['cancelled', 'revoked', 'refunded'].includes(o.status))
    const counts = new Map()
    for (const o of valid) counts.set(o.product_id, [...(counts.get(o.product_id) ?? []), o])
    const [productId, orders] = [...counts.entries()].sort((a, b) => b[1].length - a[1].length)[0]
    const product = await api(`products/${encodeURIComponent(productId)}`)
    await searchFor(product.product_name)
    const row = rows().filter({ hasText: product.product_name }).first()
    await row.locator('.tour-products__base-cost').click()
    const box = page.locator('.tour-products__base-cost-dialog')
    await box.getByText('新建线路基础成本单').waitFor()
    const item = box.locator('.base-cost__item').first()
    await item.locator('.base-cost__item-name input').fill('线路推广费')
    await item.locator('.base-cost__item-amount input').fill('100')
    await item.locator('.base-cost__item-remark input').click()
    assert.equal(await item.locator('.base-cost__item-amount input').inputValue(), '100.00')
    await box.locator('.base-cost__preview').click()
    await toastShown(page, '已按当前有效订单生成分摊预览')
    await box.getByText(`预览已完成：${orders.length} 笔有效订单可参与分摊。`).waitFor()
    await checkLayout(page, 'base-cost-preview')
    await box.locator('.base-cost__confirm').click()
    await page.locator('.el-message-box').getByRole('button', { name: '确认分摊' }).click()
    await toastShown(page, '线路基础成本已确认并完成分摊')
    await box.locator('.base-cost__allocations tbody tr').first().waitFor()
    await checkLayout(page, 'base-cost-confirmed')

    // an order leaves: the pool is stale, a re-allocation makes V2
    const res = await fetch(`${run.service.url}/api/orders/${orders.at(-1).order_id}`, {
      method: 'PUT', headers: { 'content-type': 'application/json', authorization: `Bearer ${(await (await fetch(`${run.service.url}/api/users/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }) })).json()).data.token}` },
      body: JSON.stringify({ status: 'cancelled' }),
    })
    assert.ok(res.ok)
    await box.getByRole('tab', { name: '历史记录' }).click()
    await box.locator('.base-cost__history').getByRole('button', { name: '查看' }).first().click()
    await box.getByText('线路基础成本待重新分摊').waitFor()
    await box.locator('.base-cost__realloc-preview').click()
    await box.getByText('订单集合已变化', { exact: true }).waitFor()
    await box.locator('.base-cost__reallocate').click()
    await page.locator('.el-message-box').getByRole('button', { name: '重新分摊' }).click()
    await toastShown(page, '已生成新的线路基础成本分摊版本')
    await box.locator('.base-cost__runs').getByText('V2').waitFor()

    // referenced by a final settlement: the void stops with the reason
    await run.ctl.family('product-base-cost-pools', 'reference', { product_id: productId, reason: '订单已最终结算，需结算修订' })
    await box.locator('.base-cost__void').click()
    await toastShown(page, '订单已最终结算，需结算修订')
    assert.equal(await page.locator('.el-message-box__input:visible').count(), 0, 'no reason is asked (a confirmation fading out keeps its hidden input)')
    await checkLayout(page, 'base-cost-v2')
  })
})
