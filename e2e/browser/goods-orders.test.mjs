// Goods orders in Chromium (browser mode: the goods window's order modes open in the page):
// a cart filled in the sales workbench, a walk-in order created only after its quote, a cash payment confirmed by finance, delivery
// and a refund of one line, each dialog checked for layout; then a goods supplier created with two
// bank accounts and edited, in the page's dialog.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, pickOption, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('goods orders in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 } }))
  })
  after(() => run?.stop(context))

  const dialog = () => page.locator('.goods-fallback')
  const box = () => page.locator('.el-message-box')
  const pick = (field, text) => pickOption(page, field, text)
  /** Finance confirms the order's cash record through the service, as its ledger does. */
  async function financeConfirms() {
    const api = `${run.service.url}/api`
    const login = await (await fetch(`${api}/users/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username: 'finance', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }) })).json()
    const headers = { authorization: `Bearer ${login.data.token}`, 'content-type': 'application/json' }
    const records = await (await fetch(`${api}/financial-records?per_page=100&status=pending`, { headers })).json()
    const record = records.data.data?.find?.((r) => r.source_service === 'goods') ?? records.data.find?.((r) => r.source_service === 'goods')
    assert.ok(record, 'the goods cash record')
    assert.equal((await fetch(`${api}/financial-records/${encodeURIComponent(record.record_id)}/confirm`, { method: 'POST', headers, body: '{}' })).status, 200)
  }

  test('quote, create, collect, deliver and refund one line', async () => {
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.locator('.sidebar-menu').waitFor()
    await page.goto(`${run.site.url}/#/goods/orders`)
    // the workbench: the first store, a scanned SKU and one added from the catalogue
    const bench = page.locator('.goods-workbench')
    await bench.locator('.goods-workbench__table tr.el-table__row', { hasText: '普洱茶礼盒' }).waitFor()
    await bench.getByPlaceholder('扫描或输入条码，回车加入购物车').fill('SKU-PILLOW-01')
    await bench.getByPlaceholder('扫描或输入条码，回车加入购物车').press('Enter')
    await bench.locator('.goods-workbench__table tr.el-table__row', { hasText: '普洱茶礼盒' }).getByRole('button', { name: '加入' }).click()
    await bench.getByText('购物车 2 件').waitFor()
    await bench.locator('.goods-quote__cash', { hasText: '￥257.50' }).waitFor()
    await checkLayout(page, 'goods-sales-workbench-browser')
    await bench.getByRole('button', { name: '选择客户并开单' }).click()
    await dialog().locator('.goods-order-editor').waitFor()
    await dialog().locator('.goods-order-editor__name input').fill('散客王')
    await dialog().locator('.goods-order-editor__phone input').fill('13900002222')
    await dialog().locator('.goods-order-editor__card input').fill('110101199202021234')
    // the quote: the button waits for it
    await dialog().locator('.goods-quote__cash', { hasText: '￥257.50' }).waitFor()
    await dialog().getByText('逐项金额明细').click()
    await dialog().getByText('U 型记忆棉颈枕 × 1').waitFor()
    await checkLayout(page, 'goods-order-form-browser')
    await dialog().getByRole('button', { name: '保存' }).click()
    await dialog().getByText('商品订单已创建').waitFor()
    await dialog().getByText('正在预留库存。进入订单查看结果，预留成功后可登记收款。').waitFor()
    const created = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/goods-orders')
    assert.equal(created.length, 1)
    assert.ok(created[0].body.expected_quote_hash && created[0].body.idempotency_key)
    assert.ok(!('customer_id' in created[0].body))
    // the page empties the workbench's cart once the order exists
    await bench.getByText('购物车 0 件').waitFor({ state: 'attached' })

    await dialog().getByRole('button', { name: '查看订单' }).click()
    await dialog().locator('.goods-order-detail').waitFor()
    await dialog().getByRole('button', { name: '继续收款' }).click()
    await dialog().locator('.goods-order-payment__amount input').fill('257.50')
    await pick(dialog().locator('.goods-order-payment__account'), '企业基本户')
    await checkLayout(page, 'goods-order-payment-browser')
    await dialog().getByRole('button', { name: '保存' }).click()
    await box().getByText('确认后将提交带幂等键的收款命令，网络重试会复用同一命令。是否继续？').waitFor()
    await box().getByRole('button', { name: '确认' }).click()
    await toastShown(page, '已保存')
    const payment = (await run.ctl.requests()).find((r) => r.method === 'POST' && /\/api\/goods-orders\/[^/]+\/payments$/.test(r.path))
    assert.deepEqual({ ...payment.body, idempotency_key: '' }, { method: 'cash', amount: '257.50', points: 0, receiving_account_id: payment.body.receiving_account_id, remark: '', idempotency_key: '' })

    await financeConfirms()
    const row = page.locator('.goods-orders__table tr.el-table__row').first()
    await page.getByRole('tab', { name: '商品订单' }).click()
    await page.locator('.goods-orders__search').click()
    await page.locator('.goods-orders__table .el-table__body-wrapper tr.el-table__row', { hasText: '已结清' }).waitFor()
    await row.getByRole('button', { name: '详情' }).click()
    await dialog().getByText('￥257.50').first().waitFor()
    await dialog().getByText('交易处理与恢复状态').click()
    await dialog().getByText('已关联财务记录 1 笔；后台处理步骤 2 项。').waitFor()
    await checkLayout(page, 'goods-order-detail-browser')
    await dialog().getByRole('button', { name: '确认交付' }).click()
    await box().getByText('请核对商品已交付。确认后将消耗订单预留库存。').waitFor()
    await box().getByRole('button', { name: '确认交付' }).click()
    await toastShown(page, '已提交交付，请刷新查看处理结果')
    await dialog().getByRole('button', { name: '办理售后' }).waitFor()
    await dialog().getByRole('button', { name: '办理售后' }).click()
    const line = dialog().locator('.goods-order-refund__lines .el-table__body tr', { hasText: '普洱茶礼盒' })
    await line.locator('.goods-order-refund__qty input').fill('1')
    await line.locator('.goods-order-refund__qty input').press('Tab')
    await line.locator('.goods-order-refund__amount input').fill('168.50')
    await checkLayout(page, 'goods-order-refund-browser')
    await dialog().getByRole('button', { name: '保存' }).click()
    await box().getByText('退款和退货将按订单明细行提交，并进入后续财务与库存处理。是否继续？').waitFor()
    await box().getByRole('button', { name: '确认' }).click()
    await toastShown(page, '已保存')
    // an earlier 已保存 also satisfies the toast wait, so the refund is awaited at the stand-in
    const refund = await settled('the refund at the stand-in', async () => {
      const found = (await run.ctl.requests()).find((r) => r.method === 'POST' && /\/refunds$/.test(r.path))
      assert.ok(found, 'no refund request yet')
      return found
    })
    assert.equal(refund.body.amount, '168.50')
    assert.equal(refund.body.items.length, 1)
    await page.locator('.goods-orders__table .el-table__body-wrapper tr.el-table__row', { hasText: '售后中' }).waitFor()
    await checkLayout(page, 'goods-orders-browser')

    // the receipt shows the refund and downloads as a page of its own
    await page.locator('.goods-orders__table .el-table__fixed-right tr.el-table__row, .goods-orders__table tr.el-table__row').first().getByRole('button', { name: '详情' }).first().click()
    await dialog().getByRole('button', { name: '销售凭证' }).click()
    await dialog().getByText('售后记录：1 笔，具体处理状态以原订单为准。').waitFor()
    await checkLayout(page, 'goods-order-receipt-browser')
    const [download] = await Promise.all([page.waitForEvent('download'), dialog().getByRole('button', { name: '导出可打印凭证' }).click()])
    assert.match(download.suggestedFilename(), /^商品销售凭证-GO\d+\.html$/)
    await page.keyboard.press('Escape')

    // analytics: the store's figures, then its orders in the reconciliation
    await page.getByRole('tab', { name: '经营分析' }).click()
    const figures = page.locator('.goods-analytics__table .el-table__body-wrapper tr.el-table__row', { hasText: '朝阳总店' })
    await figures.waitFor()
    assert.ok((await figures.innerText()).includes('￥257.50'))
    await checkLayout(page, 'goods-analytics-browser')
    await figures.getByRole('button', { name: '查看对账' }).click()
    await page.locator('.goods-analytics__table tr.el-table__row', { hasText: '1 笔' }).waitFor()
  })
  test('a goods supplier with two accounts, created and edited', async () => {
    const supplierDialog = () => page.locator('.goods-supplier-dialog')
    const cards = () => supplierDialog().locator('.supplier-accounts__card')
    await page.goto(`${run.site.url}/#/goods/suppliers`)
    await page.locator('.goods-suppliers__table tr.el-table__row', { hasText: '云南山货供应链有限公司' }).waitFor()
    await checkLayout(page, 'goods-suppliers-browser')

    await page.getByRole('button', { name: '新增供应商' }).click()
    await supplierDialog().getByText('新增商品供应商').waitFor()
    await supplierDialog().getByPlaceholder('例如：旅行用品供应商').fill('山川文旅用品')
    await supplierDialog().locator('.goods-supplier-form__contact input').fill('周川')
    await supplierDialog().getByText('暂未登记收款账户；银行卡付款前请先补充').waitFor()
    for (const [alias, number] of [['基本户', 'ab6222 0200-1234 5678'], ['一般户', '6222020087654321']]) {
      await supplierDialog().getByRole('button', { name: '新增账户' }).click()
      const fresh = cards().last()
      await fresh.getByPlaceholder('例如：基本户').fill(alias)
      await fresh.getByPlaceholder('企业或个人名称').fill('山川文旅用品有限公司')
      await fresh.getByPlaceholder('例如：中国工商银行').fill('中国银行')
      await fresh.getByPlaceholder('8–32 位数字').pressSequentially(number)
    }
    // letters never reach the field
    assert.equal(await cards().first().getByPlaceholder('8–32 位数字').inputValue(), '6222 0200-1234 5678')
    await cards().last().locator('.supplier-accounts__default').click()
    assert.deepEqual(await cards().locator('.supplier-accounts__default input').evaluateAll((boxes) => boxes.map((b) => b.checked)), [false, true])
    await checkLayout(page, 'goods-supplier-dialog-browser')
    await supplierDialog().getByRole('button', { name: '保存' }).click()
    await toastShown(page, '商品供应商添加成功')
    await supplierDialog().waitFor({ state: 'hidden' })
    const created = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/goods-suppliers')
    assert.equal(created.length, 1)
    // the request log never shows an account number; the masked ones below show what was stored
    assert.deepEqual(created[0].body.bank_accounts.map((a) => [a.account_alias, a.account_no, a.is_default]), [['基本户', '***', false], ['一般户', '***', true]])
    assert.ok(!JSON.stringify(created).includes('62220200'))

    // editing shows masked numbers only; the default removed passes to the remaining card, and a third is added
    const row = page.locator('.goods-suppliers__table tr.el-table__row', { hasText: '山川文旅用品' })
    await row.getByRole('button', { name: '编辑' }).first().click()
    await supplierDialog().getByText('编辑商品供应商').waitFor()
    await cards().nth(1).waitFor()
    assert.deepEqual(await supplierDialog().locator('.supplier-accounts__masked input').evaluateAll((inputs) => inputs.map((i) => [i.value, i.readOnly])), [['6222****4321', true], ['6222****5678', true]])
    assert.ok(!(await page.locator('body').innerText()).includes('6222020012345678'))
    await cards().first().getByRole('button', { name: '删除' }).click()
    assert.deepEqual(await cards().locator('.supplier-accounts__default input').evaluateAll((boxes) => boxes.map((b) => b.checked)), [true])
    await supplierDialog().getByRole('button', { name: '新增账户' }).click()
    const third = cards().last()
    assert.equal(await third.getByPlaceholder('例如：基本户').inputValue(), '账户2')
    await third.getByPlaceholder('企业或个人名称').fill('周川')
    await third.getByPlaceholder('例如：中国工商银行').fill('招商银行')
    await third.getByPlaceholder('8–32 位数字').fill('6214830100112233')
    await supplierDialog().locator('.goods-supplier-form__phone input').fill('010-66668888')
    await checkLayout(page, 'goods-supplier-edit-browser')
    await run.ctl.clearRequests()
    await supplierDialog().getByRole('button', { name: '保存' }).click()
    await toastShown(page, '商品供应商更新成功')
    await row.filter({ hasText: '010-66668888' }).first().waitFor()
    const writes = (await run.ctl.requests()).filter((r) => r.path.startsWith('/api/goods-suppliers/')).map((r) => `${r.method} ${r.path.replace(/[0-9a-f-]{36}/g, ':id')}`)
    assert.deepEqual(writes.slice(0, 5), [
      'PUT /api/goods-suppliers/:id', 'GET /api/goods-suppliers/:id/bank-accounts', 'POST /api/goods-suppliers/:id/bank-accounts/:id/disable',
      'PUT /api/goods-suppliers/:id/bank-accounts/:id', 'POST /api/goods-suppliers/:id/bank-accounts',
    ])
  })
})
