// The goods centre in Chromium (browser mode: confirmations and the goods window's modes are
// in the page): the catalogue's cells, putting a goods off and on sale, a category typed twice
// in other letter case made once, category management deleting one, and the stock pages.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('goods centre in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 } }))
  })
  after(() => run?.stop(context))

  const row = (name) => page.locator('.goods-centre__table .el-table__body-wrapper tr.el-table__row').filter({ hasText: name })
  const fixedRow = (name) => page.locator('.goods-centre__table .el-table__fixed-right tr.el-table__row, .goods-centre__table tr.el-table__row').filter({ hasText: name })
  const box = () => page.locator('.el-message-box')

  test('catalogue, status toggle, categories; inventory, purchases and stocktakes open', async () => {
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.locator('.sidebar-menu').waitFor()
    await page.goto(`${run.site.url}/#/goods/products`)
    await row('20 寸登机箱').waitFor()
    const suitcase = await row('20 寸登机箱').first().innerText()
    for (const part of ['旅行用品', '¥199.00 + 2000 积分', '全部门店', '组合支付', '上架', '实物']) assert.ok(suitcase.includes(part), part)
    await checkLayout(page, 'goods-products-browser')

    // off sale and on again, each after its question
    await fixedRow('20 寸登机箱').getByRole('button', { name: '下架' }).first().click()
    await box().getByText('下架后商品将不能被新订单选择，是否继续？').waitFor()
    await box().getByRole('button', { name: '确认' }).click()
    await toastShown(page, '操作成功')
    await fixedRow('20 寸登机箱').getByRole('button', { name: '上架' }).first().waitFor()
    assert.ok((await row('20 寸登机箱').first().innerText()).includes('下架'))
    await fixedRow('20 寸登机箱').getByRole('button', { name: '上架' }).first().click()
    await box().getByText('上架后，所有门店都可选择该商品创建商品订单，是否继续？').waitFor()
    await box().getByRole('button', { name: '确认' }).click()
    await fixedRow('20 寸登机箱').getByRole('button', { name: '下架' }).first().waitFor()

    // a category typed twice in other letter case exists once
    for (const [typed, said] of [['Travel Gear', '商品分类已创建'], ['TRAVEL gear', '该商品分类已存在']]) {
      await page.getByRole('button', { name: '新增分类' }).click()
      await box().getByPlaceholder('例如：旅行用品').fill(typed)
      await box().getByRole('button', { name: '保存分类' }).click()
      await toastShown(page, said)
      await box().waitFor({ state: 'detached' })
    }
    const created = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/goods/categories')
    assert.deepEqual(created.map((r) => r.body), [{ name: 'Travel Gear', sort: 4 }])

    // category management in the page: delete one, its goods stay
    await page.getByRole('button', { name: '分类管理' }).click()
    const dialog = page.locator('.goods-fallback')
    await dialog.getByText('Travel Gear').waitFor()
    await checkLayout(page, 'goods-categories-browser')
    await dialog.locator('tr.el-table__row', { hasText: 'Travel Gear' }).getByRole('button', { name: '删除' }).click()
    await box().getByText('删除“Travel Gear”后，已归入该分类的商品会保留并调整为“未分类”。是否继续？').waitFor()
    await box().getByRole('button', { name: '删除分类' }).click()
    await toastShown(page, '商品分类已删除')
    await dialog.getByText('Travel Gear').waitFor({ state: 'detached' })
    await dialog.locator('.goods-fallback__cancel, .dialog-frame__close').first().click().catch(() => page.keyboard.press('Escape'))

    await page.goto(`${run.site.url}/#/goods/inventory`)
    await page.locator('.goods-centre__table tr.el-table__row').first().waitFor()
    await Promise.all([
      page.waitForResponse((r) => r.url().includes('/api/goods-inventory') && r.url().includes('low_stock=true')),
      page.getByRole('button', { name: '低库存提醒' }).click(),
    ])
    await page.waitForLoadState('networkidle')
    const lows = await page.locator('.goods-centre__table .el-table__body-wrapper tr.el-table__row').allInnerTexts()
    assert.ok(lows.length > 0 && lows.every((t) => /\t是\t|\n是\n|是/.test(t)), lows.join(' | '))
    await checkLayout(page, 'goods-inventory-browser')
    // the older draft: confirmed, then received, each after its question
    await page.goto(`${run.site.url}/#/goods/purchases`)
    const draftRow = () => page.locator('.goods-centre__table tr.el-table__row').filter({ hasText: '草稿' })
    await draftRow().first().waitFor()
    for (const [button, question, status] of [
      ['确认采购', '确认后采购单不可再按草稿修改，是否继续？', '已确认'],
      ['确认入库', '入库会写入不可变库存流水并生成应付记录，是否继续？', '已入库'],
    ]) {
      await page.locator('.goods-centre__table tr.el-table__row').getByRole('button', { name: button }).first().click()
      await box().getByText(question).waitFor()
      await box().getByRole('button', { name: '确认' }).click()
      await toastShown(page, '操作成功')
      await box().waitFor({ state: 'detached' })
      await page.waitForLoadState('networkidle')
      assert.equal(await draftRow().count(), 0)
      assert.ok((await page.locator('.goods-centre__table .el-table__body-wrapper').innerText()).includes(status), status)
    }
    assert.equal(await page.locator('.goods-centre__table tr.el-table__row').getByRole('button', { name: '采购退货' }).count() >= 3, true)
    for (const [path, name] of [['/goods/purchases', 'goods-purchases-browser'], ['/goods/stocktakes', 'goods-stocktakes-browser']]) {
      await page.goto(`${run.site.url}/#${path}`)
      await page.locator('.goods-centre__table').waitFor()
      await page.waitForLoadState('networkidle')
      await checkLayout(page, name)
    }
  })
})
