// Tour products in the real program, as the planner: the route form opens in
// its window at its size, uploads a 1,000,000-byte image through the product
// page in chunks and, clicked twice, saves one product; the type settings
// and detail windows open at their sizes; a product's departure window lists
// through the product page and, once that page is left, times out. The
// supplier form window, clicked twice, saves one supplier through the
// supplier page.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

const DEPARTURE_LIST_MS = 6000

describe('tour product windows in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, ui, windows, bodyText, api, waitFor, openFromMain, sizeAndTitle

  const click = async (selector) => driver.executeScript('arguments[0].click()', await ui.css(selector))
  const firstRow = (selector) => click(`.tour-products__table .el-table__body-wrapper tbody tr:first-child ${selector}`)
  async function closeAndReturn(label) {
    await driver.executeScript('setTimeout(() => window.close(), 0)')
    await driver.switchTo().window(mainHandle)
    await waitFor(`${label} to close`, async () => !(await windows()).includes(label))
  }
  /** Picks an option of the form item with that label. */
  async function pick(label, option) {
    // the select of that form item, marked so the harness's one pick can name it
    await driver.executeScript(
      `document.querySelectorAll('[data-e2e-pick]').forEach((s) => s.removeAttribute('data-e2e-pick'))
       const item = [...document.querySelectorAll('.el-form-item')].find((i) => i.querySelector('.el-form-item__label')?.textContent.trim() === arguments[0]);
       item.querySelector('.el-select').setAttribute('data-e2e-pick', '')`, label)
    await program.choose('[data-e2e-pick]', option, { exact: true })
  }
  async function fill(label, value) {
    const input = await driver.executeScript(
      `return [...document.querySelectorAll('.el-form-item')].find((i) => i.querySelector('.el-form-item__label')?.textContent.trim() === arguments[0]).querySelector('input')`, label)
    await ui.typeInto(input, value)
  }

  before(async () => {
    // the departure window's list wait, shortened from 15 s so its time-out test need not sit it out
    program = await signedInProgram({ username: 'planner', desktop: { limits: { departureListMs: DEPARTURE_LIST_MS } } })
    ;({ driver, mainHandle, ui, windows, bodyText, api, waitFor, openFromMain, sizeAndTitle } = program)
    await program.go('#/tour/products', '.tour-products__table tbody tr')
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('the form window uploads an image in chunks through the page and, clicked twice, saves once', async () => {
    const label = await openFromMain(() => click('.tour-products__create'), '.route-editor__area')
    assert.deepEqual(await sizeAndTitle(), [{ width: 1240, height: 900 }, '新增旅游线路'])
    await checkLayout(driver, 'products-form-window')
    const name = `窗口线路 ${Date.now()}`
    await fill('线路名称', name)
    await pick('线路类型', '国内游')
    await pick('长短线', '短线')
    await fill('出发城市', '杭州')
    await fill('目的地', '千岛湖')

    // a 1,000,000-byte picture: three chunks of 384 KiB at most
    await driver.executeScript(`
      const head = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0))
      const bytes = new Uint8Array(1000000); bytes.set(head)
      const data = new DataTransfer(); data.items.add(new File([bytes], 'big.png', { type: 'image/png' }))
      const input = document.querySelector('.route-editor input[type=file]')
      input.files = data.files; input.dispatchEvent(new Event('change'))`)
    await waitFor('the uploaded image in the area', async () => (await driver.findElements(By.css('.route-editor__area img'))).length === 1, 60000)
    const src = await (await ui.css('.route-editor__area img')).getAttribute('src')
    assert.match(src, /^http:\/\/127\.0\.0\.1:\d+\/uploads\//)

    await driver.executeScript("const b = document.querySelector('.route-form__confirm'); setTimeout(() => { b.click(); b.click() }, 0)")
    await driver.switchTo().window(mainHandle)
    await waitFor('the form window to close', async () => !(await windows()).includes(label), 30000)
    const saved = (await api(`products?per_page=50&keyword=${encodeURIComponent(name)}`)).data.filter((p) => p.product_name === name)
    assert.equal(saved.length, 1, 'one product for two clicks')
    assert.ok(saved[0].description.includes(src), 'the description holds the uploaded address')
    const file = await fetch(src)
    assert.equal((await file.arrayBuffer()).byteLength, 1000000)
  })

  test('the type settings and detail windows open at their sizes', async () => {
    let label = await openFromMain(() => click('.tour-products__types'), '.type-settings__table')
    assert.deepEqual(await sizeAndTitle(), [{ width: 820, height: 700 }, '线路类型设置'])
    await checkLayout(driver, 'products-types-window')
    await closeAndReturn(label)
    label = await openFromMain(() => firstRow('.tour-products__detail'), '.product-detail')
    assert.deepEqual(await sizeAndTitle(), [{ width: 980, height: 820 }, '旅游线路详情'])
    await checkLayout(driver, 'products-detail-window')
    await closeAndReturn(label)
  })

  test('the base-cost window confirms a pool through the shell', async () => {
    const orders = (await api('orders?per_page=500')).data.filter((o) => o.product_id && !['cancelled', 'revoked', 'refunded'].includes(o.status))
    const counts = new Map()
    for (const o of orders) counts.set(o.product_id, (counts.get(o.product_id) ?? 0) + 1)
    const [productId, count] = [...counts.entries()].sort((a, b) => b[1] - a[1])[0]
    const product = await api(`products/${encodeURIComponent(productId)}`)
    await driver.switchTo().window(mainHandle)
    await ui.typeInto(await ui.css('.tour-products__keyword input'), product.product_name)
    await waitFor('the product alone', async () => (await driver.executeScript('return [...document.querySelectorAll(".tour-products__table .el-table__body-wrapper tbody tr")].map((r) => r.textContent)')).every((t) => t.includes(product.product_name)))
    const label = await openFromMain(() => firstRow('.tour-products__base-cost'), '.base-cost__item')
    const [size, title] = await sizeAndTitle()
    assert.deepEqual(size, { width: 1240, height: 860 })
    assert.match(title, / - 线路基础成本$/)
    await ui.typeInto(await ui.css('.base-cost__item-name input'), '线路推广费')
    await ui.typeInto(await ui.css('.base-cost__item-amount input'), '99.99')
    await click('.base-cost__confirm')
    const ok = await waitFor('the confirmation', async () => {
      for (const el of await driver.findElements(By.css('.el-message-box button'))) if ((await el.getText()).trim() === '确认分摊') return el
      return null
    })
    await ui.waitForText(`预览已完成：${count} 笔有效订单可参与分摊。`)
    await driver.executeScript('arguments[0].click()', ok)
    await ui.waitForText('线路基础成本已确认并完成分摊')
    await ui.css('.base-cost__allocations tbody tr')
    await checkLayout(driver, 'base-cost-window')
    const pools = (await api(`product-base-cost-pools?product_id=${productId}`)).data
    assert.deepEqual(pools.map((p) => [p.status, p.current_run_no, p.current_order_count]), [['active', 1, count]])
    await closeAndReturn(label)
  })

  test('a product departure window lists through the page and times out once the page is left', async () => {
    const label = await openFromMain(() => firstRow('.tour-products__departures'), '.product-departures__refresh')
    const [size, title] = await sizeAndTitle()
    assert.deepEqual(size, { width: 1120, height: 760 })
    assert.match(title, / - 团期$/)
    await waitFor('the list answered by the page', async () => !(await bodyText()).includes('主窗口未完成团期操作'))
    await checkLayout(driver, 'products-departures-window')
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/workbench'")
    await waitFor('the product page to go', async () => (await driver.findElements(By.css('.tour-products'))).length === 0)
    await switchToLabel(driver, label)
    await click('.product-departures__refresh')
    await waitFor('the time-out', async () => (await bodyText()).includes('主窗口未完成团期操作，请关闭后重新打开线路页面重试'), DEPARTURE_LIST_MS + 20000)
    await closeAndReturn(label)
  })

  test('the supplier form window saves once through the supplier page', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/ground-agents'")
    await ui.css('.ground-agents__table tbody tr')
    const label = await openFromMain(() => click('.ground-agents__create'), '.ground-agent-form__name')
    assert.deepEqual(await sizeAndTitle(), [{ width: 900, height: 720 }, '添加供应商'])
    const name = `窗口供应商 ${Date.now()}`
    await ui.typeInto(await ui.css('.ground-agent-form__name input'), name)
    await ui.typeInto(await ui.css('.ground-agent-form__contact input'), '吴越')
    await ui.typeInto(await ui.css('.ground-agent-form__phone input'), '13700002222')
    await click('.ground-agent-form__add-account')
    await ui.typeInto(await ui.css('.ground-agent-form__alias input'), '基本户')
    await ui.typeInto(await ui.css('.ground-agent-form__holder input'), '吴越旅行社')
    await ui.typeInto(await ui.css('.ground-agent-form__bank input'), '农业银行')
    await ui.typeInto(await ui.css('.ground-agent-form__number input'), '6228480011112222')
    await checkLayout(driver, 'ground-agents-form-window')
    await driver.executeScript("const b = document.querySelector('.ground-agent-window__save'); setTimeout(() => { b.click(); b.click() }, 0)")
    await driver.switchTo().window(mainHandle)
    await waitFor('the supplier window to close', async () => !(await windows()).includes(label), 30000)
    const saved = (await api(`ground-agents?keyword=${encodeURIComponent(name)}`)).data
    assert.equal(saved.length, 1, 'one supplier for two clicks')
    const accounts = await api(`ground-agents/${saved[0].agent_id}/bank-accounts`)
    assert.deepEqual(accounts.map((a) => a.masked_account_no), ['**** **** **** 2222'])
  })
})
