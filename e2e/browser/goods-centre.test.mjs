// The goods centre in Chromium (browser mode: confirmations and the goods window's modes are
// in the page): the catalogue's cells, putting a goods off and on sale, a category typed twice
// in other letter case made once, category management deleting one, and the stock pages; then
// one goods from stock-in to sale, frozen, transferred, counted and partly returned, every
// step in its movements; and batch maintenance importing a two-row CSV, previewed and applied.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { columnsInView, DEMO_PASSWORD, loadsDone, pickOption, settled, SMALLEST_MAIN_WINDOW, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('goods centre in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 } }))
  })
  after(() => run?.stop(context))

  // rows are read by their text, not by what is drawn: a click on a fixed column's button scrolls the
  // table sideways, and a column that then slides beneath the kept name column is hidden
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
    // the row's cells, those scrolled sideways out of view too
    const suitcase = await row('20 寸登机箱').first().textContent()
    for (const part of ['旅行用品', '￥199.00 + 2000 积分', '全部门店', '组合支付', '上架', '实物']) assert.ok(suitcase.includes(part), part)
    await checkLayout(page, 'goods-products-browser')

    // off sale and on again, each after its question
    await fixedRow('20 寸登机箱').getByRole('button', { name: '下架' }).first().click()
    await box().getByText('下架后商品将不能被新订单选择，是否继续？').waitFor()
    await box().getByRole('button', { name: '确认' }).click()
    await toastShown(page, '操作成功')
    await fixedRow('20 寸登机箱').getByRole('button', { name: '上架' }).first().waitFor()
    // the status cell, not the row's button (上架 and 下架 are both)
    assert.equal((await cells(row('20 寸登机箱').first()))[2], '下架')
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
    const lows = await settled('the low-stock rows', async () => {
      const shown = await page.locator('.goods-centre__table .el-table__body-wrapper tr.el-table__row').allInnerTexts()
      assert.ok(shown.length > 0 && shown.every((t) => /\t是\t|\n是\n|是/.test(t)), shown.join(' | '))
      return shown
    })
    await page.getByText(`低库存提醒：当前门店范围内共 ${lows.length} 条低库存 SKU。`).waitFor()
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
      await settled(`the list after ${status}`, async () => {
        assert.equal(await draftRow().count(), 0)
        assert.ok((await page.locator('.goods-centre__table .el-table__body-wrapper').innerText()).includes(status), status)
      })
    }
    // the received purchase among them once the list is read again
    await settled('three purchases that can be returned', async () =>
      assert.ok((await page.locator('.goods-centre__table tr.el-table__row').getByRole('button', { name: '采购退货' }).count()) >= 3))
    for (const [path, name] of [['/goods/purchases', 'goods-purchases-browser'], ['/goods/stocktakes', 'goods-stocktakes-browser']]) {
      await page.goto(`${run.site.url}/#${path}`)
      await page.locator('.goods-centre__table').waitFor()
      await checkLayout(page, name)
    }
  })

  const dialog = () => page.locator('.goods-fallback')
  const choose = (select, text) => pickOption(page, select, text)
  async function answer(question) {
    await box().getByText(question).waitFor()
    await box().getByRole('button', { name: '确认' }).click()
    await box().waitFor({ state: 'detached' })
  }
  const cells = async (r) => (await r.locator('td').allTextContents()).map((t) => t.trim())
  async function inventoryRows(keyword) {
    await page.goto(`${run.site.url}/#/goods/inventory`)
    // the page changes to the inventory (which empties its filters) and its first load ends:
    // only then is a typed keyword the page's own
    await page.locator('.goods-centre__low').waitFor()
    await loadsDone(page)
    await page.locator('.goods-centre__keyword input').fill(keyword)
    await page.locator('.goods-centre__keyword input').press('Enter')
    const only = (k) => {
      const shown = [...document.querySelectorAll('.goods-centre__table .el-table__body-wrapper tr.el-table__row')]
      return shown.length > 0 && shown.every((r) => r.innerText.includes(k))
    }
    await page.waitForFunction(only, keyword).catch(async (error) => {
      const rows = await page.locator('.goods-centre__table .el-table__body-wrapper tr.el-table__row').allInnerTexts()
      throw new Error(`no rows of ${keyword} alone; the table shows ${JSON.stringify(rows.slice(0, 5))}`, { cause: error })
    })
    return page.locator('.goods-centre__table .el-table__body-wrapper tr.el-table__row')
  }
  const closeDialog = () => dialog().locator('.goods-fallback__close').first().click()

  // at the main window's smallest size each list's identifier, name, status and amount stay clear of its 操作 column
  test('the key columns at the smallest main window', async () => {
    await page.setViewportSize(SMALLEST_MAIN_WINDOW)
    try {
      for (const [path, keys] of [
        ['/goods/products', ['商品 / 封面', '售价', '状态']],
        ['/goods/purchases', ['采购单', '供应商', '应付金额', '状态']],
        ['/goods/inventory', ['商品', 'SKU', '在库', '可售']],
      ]) {
        await page.goto(`${run.site.url}/#${path}`)
        await page.locator('.goods-centre__table .el-table__body-wrapper tr.el-table__row').first().waitFor()
        await loadsDone(page)
        const shown = await columnsInView(page.locator('.goods-centre__table'))
        assert.deepEqual(keys.filter((k) => !shown.includes(k)), [], `${path}: ${shown.join(' | ')}`)
      }
    } finally {
      await page.setViewportSize({ width: 1368, height: 824 })
    }
  })

  test('a new goods: stocked in, completed and put on sale, frozen, transferred, counted and partly returned', async () => {
    // stock-in of a goods nobody created before
    await page.goto(`${run.site.url}/#/goods/purchases`)
    await page.locator('.goods-centre__stock-in').click()
    await choose(dialog().locator('.goods-purchase__store'), '朝阳总店')
    await choose(dialog().locator('.goods-purchase__supplier'), '云南山货供应链有限公司')
    await dialog().getByPlaceholder('例如：旅行收纳包').fill('旅行收纳包')
    await choose(dialog().locator('.goods-stock-in__category'), '旅行用品')
    await dialog().locator('.goods-stock-in__qty input').fill('5')
    await dialog().getByPlaceholder('0.00').fill('12.50')
    await dialog().getByText('￥62.50').waitFor()
    await checkLayout(page, 'goods-stock-in-browser')
    await dialog().locator('.goods-fallback__confirm').click()
    await toastShown(page, '入库成功，可在采购单详情核对明细和库存流水')
    await dialog().getByText('采购退货记录（共 0 条）').waitFor()
    const line = await dialog().locator('tr', { hasText: '旅行收纳包' }).first().innerText()
    const sku = /SKU-[0-9A-F]{8}/.exec(line)?.[0]
    assert.ok(sku, line)
    await dialog().locator('.goods-doc-movements').getByText('采购入库').waitFor()
    await checkLayout(page, 'goods-purchase-detail-browser')
    await closeDialog()

    // it shows as a draft; the form completes it and puts it on sale
    await page.goto(`${run.site.url}/#/goods/products`)
    await row('旅行收纳包').first().waitFor()
    assert.ok((await row('旅行收纳包').first().textContent()).includes('草稿'))
    await fixedRow('旅行收纳包').getByRole('button', { name: '编辑' }).first().click()
    await dialog().locator('.goods-form__price input').fill('29.90')
    await dialog().locator('.goods-form__status').getByText('上架').click()
    await dialog().getByText('商品分类 · 已完成').waitFor()
    await checkLayout(page, 'goods-form-browser')
    await dialog().locator('.goods-fallback__confirm').click()
    await answer('上架后，所有门店都可选择该商品创建商品订单，是否继续？')
    await toastShown(page, '已保存')
    // the reloaded row: its price and no draft status (上架 alone is also the draft row's button)
    await settled('the goods on sale in the list', async () => {
      const onSale = await cells(row('旅行收纳包').first())
      assert.deepEqual([onSale[1], onSale[2]], ['￥29.90', '上架'], onSale.join(' | '))
    })
    const writes = (await run.ctl.requests()).filter((r) => r.method !== 'GET' && r.path.startsWith('/api/goods/') && !r.path.includes('categories'))
    assert.deepEqual(writes.slice(-2).map((r) => [r.method, r.path.endsWith('/status'), 'status' in (r.body ?? {})]), [['PUT', false, false], ['POST', true, true]])
    await fixedRow('旅行收纳包').getByRole('button', { name: '详情' }).first().click()
    await dialog().getByText('库存台账（共 1 条）').waitFor()
    await dialog().getByText('近期库存流水（共 1 条）').waitFor()
    await checkLayout(page, 'goods-detail-browser')
    await closeDialog()

    // inventory: 5 on hand; frozen and unfrozen through the page's questions
    let rows = await inventoryRows('旅行收纳包')
    assert.deepEqual((await cells(rows.first())).slice(2, 6), ['5', '0', '0', '5'])
    for (const [button, qty, question, after] of [
      ['冻结', '2', '冻结后将扣减可售库存，网络重试会复用本次幂等键，是否继续？', ['5', '0', '2', '3']],
      ['解冻', '2', '解冻后将恢复对应可售库存，网络重试会复用本次幂等键，是否继续？', ['5', '0', '0', '5']],
    ]) {
      await fixedRow(sku).getByRole('button', { name: button }).first().click()
      await dialog().locator('.goods-freeze__qty input').fill(qty)
      if (button === '冻结') await checkLayout(page, 'goods-freeze-browser')
      await dialog().locator('.goods-fallback__confirm').click()
      await answer(question)
      await toastShown(page, '已保存')
      await settled(`the stock after ${button}`, async () => assert.deepEqual((await cells(rows.first())).slice(2, 6), after, button))
    }

    // a transfer of 2 to 海淀, confirmed from its detail
    await page.locator('.goods-centre__transfers').click()
    await dialog().getByRole('button', { name: '新建库存调拨' }).click()
    await choose(dialog().locator('.goods-transfers__source'), '朝阳总店')
    await choose(dialog().locator('.goods-transfers__destination'), '海淀门店')
    await dialog().getByPlaceholder('扫描条码或输入系统 SKU 后回车').fill(sku)
    await dialog().getByPlaceholder('扫描条码或输入系统 SKU 后回车').press('Enter')
    await dialog().getByText('当前可售：调出门店 5 件 → 调入门店 0 件（确认时重新校验）').waitFor()
    await dialog().locator('.goods-transfers__qty input').fill('2')
    await checkLayout(page, 'goods-transfer-form-browser')
    await dialog().getByRole('button', { name: '保存草稿' }).click()
    await toastShown(page, '库存调拨草稿已保存')
    await dialog().waitFor({ state: 'hidden' })
    await page.locator('.goods-centre__transfers').click()
    await dialog().locator('tr.el-table__row', { hasText: '草稿' }).first().getByRole('button', { name: '详情' }).click()
    await dialog().getByText('当前为调拨草稿，确认时服务端会同时校验两个门店范围与可用库存。').waitFor()
    await checkLayout(page, 'goods-transfer-detail-browser')
    await dialog().getByRole('button', { name: '确认调拨' }).click()
    await answer('确认后会同时写入调出门店的出库和调入门店的入库流水，确认后不可作废，是否继续？')
    await toastShown(page, '库存调拨单已确认')

    // a stocktake in 海淀 counts 1 of the 2
    await page.goto(`${run.site.url}/#/goods/stocktakes`)
    await page.locator('.goods-centre__new-stocktake').click()
    await choose(dialog().locator('.goods-stocktake-form__store'), '海淀门店')
    await dialog().getByPlaceholder('扫描条码或输入系统 SKU 后回车').fill(sku)
    await dialog().getByPlaceholder('扫描条码或输入系统 SKU 后回车').press('Enter')
    await dialog().locator('.goods-sku-selector__select').getByText('旅行收纳包').waitFor()
    await dialog().locator('.goods-stocktake-form__qty input').fill('1')
    await checkLayout(page, 'goods-stocktake-form-browser')
    await dialog().locator('.goods-fallback__confirm').click()
    await toastShown(page, '已保存')
    await fixedRow('草稿').getByRole('button', { name: '确认盘点' }).first().click()
    await answer('确认后系统会重新计算账面数量，并按差异写入不可变库存流水；确认后不可作废，是否继续？')
    await toastShown(page, '操作成功')
    await fixedRow('已确认').getByRole('button', { name: '详情' }).first().click()
    await dialog().getByText('关联库存流水（共 1 条）').waitFor()
    await dialog().getByText('盘亏调整').waitFor()
    await checkLayout(page, 'goods-stocktake-detail-browser')
    await closeDialog()

    // a purchase return of 1, confirmed from the purchase's detail
    await page.goto(`${run.site.url}/#/goods/purchases`)
    await fixedRow('￥62.50').getByRole('button', { name: '采购退货' }).first().click()
    await dialog().locator('.goods-return-form__qty input').fill('1')
    await checkLayout(page, 'goods-return-form-browser')
    await dialog().locator('.goods-fallback__confirm').click()
    await toastShown(page, '已保存')
    await fixedRow('￥62.50').getByRole('button', { name: '详情' }).first().click()
    await dialog().getByText('采购退货记录（共 1 条）').waitFor()
    await dialog().locator('.goods-purchase-detail__return-detail').click()
    await dialog().getByRole('button', { name: '确认退货' }).click()
    await answer('确认后将按退货数量写入不可变出库流水，确认后不可作废，是否继续？')
    await toastShown(page, '操作成功')

    // the stock and every step in the movements of each store
    rows = await inventoryRows(sku)
    assert.equal(await rows.count(), 2)
    const expected = { 朝阳总店: ['2', ['采购入库', '冻结库存', '解冻库存', '调拨出库', '采购退货出库']], 海淀门店: ['1', ['调拨入库', '盘亏调整']] }
    for (const [store, [onHand, types]] of Object.entries(expected)) {
      await choose(page.locator('.goods-centre__store'), store)
      const only = page.locator('.goods-centre__table .el-table__body-wrapper tr.el-table__row')
      await settled(`the stock of ${store}`, async () => assert.equal((await cells(only.first()))[2], onHand, store))
      await fixedRow(sku).getByRole('button', { name: '流水' }).first().click()
      await dialog().locator('tr.el-table__row').first().waitFor()
      const listed = (await dialog().locator('tr.el-table__row').allInnerTexts()).map((t) => t.split(/\t|\n/)[0].trim())
      assert.deepEqual([...listed].sort(), [...types].sort(), store)
      if (store === '朝阳总店') await checkLayout(page, 'goods-movements-browser')
      await closeDialog()
    }
  })

  test('batch maintenance: the template, a two-row CSV previewed and applied, the change record', async () => {
    await page.goto(`${run.site.url}/#/goods/products`)
    await row('U 型记忆棉颈枕').first().waitFor()
    await page.locator('.goods-centre__batch').click()
    const batch = dialog().locator('.goods-batch')
    await batch.getByText('每批最多100件；先预检再提交。空白导入字段保持原值，库存数量只能通过库存单据调整。').waitFor()
    await batch.locator('.goods-batch__list tr.el-table__row').first().waitFor()
    const width = await batch.evaluate((el) => el.closest('.el-dialog').getBoundingClientRect().width)
    assert.equal(Math.round(width), 1120)

    const [template] = await Promise.all([page.waitForEvent('download'), batch.locator('.goods-batch__template').click()])
    assert.equal(template.suggestedFilename(), '商品批量维护模板.csv')
    const head = Buffer.from(await new Response(await template.createReadStream()).arrayBuffer()).toString('utf8')
    assert.equal(head, '\ufeff系统SKU,商品名称,分类ID,封面地址,商品说明,条码,售价,积分价,最低现金,状态\n')

    const csv = '\ufeff系统SKU,售价,状态\r\nSKU-PILLOW-01,79.00,\r\nSKU-TEA-357,,下架\r\n'
    await batch.locator('.goods-batch__file').setInputFiles({ name: '改价.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) })
    await batch.getByText('逐行预检 · 2 件').waitFor()
    await batch.getByText('售价：89.00 → 79.00').waitFor()
    await batch.getByText('状态：上架 → 下架').waitFor()
    assert.equal(await batch.locator('.goods-batch__preview-table').getByText('校验通过').count(), 2)
    await checkLayout(page, 'goods-batch-browser')
    await batch.locator('.goods-batch__apply').click()
    await toastShown(page, '整批保存成功')
    await batch.getByText('批量维护已完成').waitFor()
    const trace = await batch.locator('.goods-batch__result').innerText()
    const batchId = /追溯批次：(\S+)/.exec(trace)?.[1]
    assert.ok(batchId, trace)

    const log = await run.ctl.requests()
    const preview = log.filter((r) => r.path === '/api/goods/batch/preview').at(-1)
    const apply = log.filter((r) => r.path === '/api/goods/batch/apply')
    assert.deepEqual(preview.body.items, [{ sku_code: 'SKU-PILLOW-01', sale_price: '79.00' }, { sku_code: 'SKU-TEA-357', status: 'inactive' }])
    assert.equal(apply.length, 1)
    assert.match(apply[0].body.idempotency_key, /^[0-9a-f-]{36}$/)
    assert.ok(apply[0].body.items.every((i) => typeof i.goods_id === 'string' && Number.isInteger(i.revision)))

    const [record] = await Promise.all([page.waitForEvent('download'), batch.locator('.goods-batch__record').click()])
    assert.equal(record.suggestedFilename(), `商品维护-${batchId}.json`)
    assert.equal(JSON.parse(await new Response(await record.createReadStream()).text()).batch_id, batchId)
    await checkLayout(page, 'goods-batch-result-browser')

    // the catalogue behind the dialog reloaded
    await closeDialog()
    await settled('the reloaded catalogue', async () => {
      assert.ok((await row('U 型记忆棉颈枕').first().textContent()).includes('￥79.00'))
      assert.equal((await cells(row('普洱茶礼盒').first()))[2], '下架')
    })
  })
})
