// The engine's windows in the real program: action windows submitting to a
// test-only answering page in the main window, and record-detail windows with
// their in-page fallback. Runs the test executable whose front end has the
// end-to-end hooks compiled in (window.__qvdTest.engine).
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { readdir, readFile } from 'node:fs/promises'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { checkLayout } from '../layout/index.mjs'
import { beyondLimit, e2eBinary as binary, invoke, refuseNextWindow, repoRoot, startDesktop, switchToLabel, waitFor, waitForBridge } from './harness.mjs'

const TIMEOUT_TEXT = '主窗口未完成本次保存，请关闭后重新打开页面核对数据'
// the action window's wait for main, shortened from 30 s so its time-out test need not sit it out
const ACTION_WINDOW_MS = 5000

async function hook(driver, name, ...args) {
  const answer = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1]
     Promise.resolve().then(() => window.__qvdTest.engine[arguments[0]](...arguments[1]))
       .then((value) => done({ ok: true, value: value === undefined ? null : value }), (error) => done({ ok: false, error: String(error) }))`,
    name,
    args,
  )
  assert.equal(answer.ok, true, answer.error)
  return answer.value
}


const windows = async (driver) => (await invoke(driver, 'plugin:window|get_all_windows')).value
const bodyText = (driver) => driver.executeScript('return document.body.innerText')

function form(title, extra = {}) {
  return {
    title,
    subtitle: '桌面端测试表单',
    width: '620px',
    primaryText: '提交',
    pageKey: 'e2e-engine',
    actionLabel: '测试提交',
    fields: [
      { key: 'note', label: '备注', type: 'text', value: '初始内容' },
      { key: 'count', label: '数量', type: 'number', min: 1 },
    ],
    ...extra,
  }
}

describe('engine windows in the desktop program', () => {
  let app, driver, mainHandle

  /** Opens an action window from main and switches to it; gives its label. */
  async function openActionWindow(model) {
    const before = await windows(driver)
    assert.equal(await hook(driver, 'openActionWindow', model), true)
    const label = (await windows(driver)).find((l) => !before.includes(l))
    assert.match(label, /^dialog-action-\d+-\d+$/)
    await switchToLabel(driver, label)
    await waitFor('the form', async () => (await driver.findElements(By.css('.action-window__confirm'))).length > 0)
    return label
  }

  before(async () => {
    app = await startDesktop({ binary, limits: { actionWindowMs: ACTION_WINDOW_MS } })
    driver = app.driver
    await driver.manage().setTimeouts({ script: 60000 })
    mainHandle = await driver.getWindowHandle()
    assert.equal(await waitForBridge(driver), 'main')
    await waitFor('the test hooks', () => driver.executeScript('return !!(window.__qvdTest && window.__qvdTest.engine)'))
  })
  after(async () => {
    if (app) await app.stop()
  })

  test('the production build carries no test hooks and reads no handed address', async () => {
    const dist = path.join(repoRoot, 'web/dist/assets')
    if (!existsSync(dist)) return
    for (const file of await readdir(dist)) {
      if (!file.endsWith('.js')) continue
      const text = await readFile(path.join(dist, file), 'utf8')
      // neither the hooks nor the reading of a handed service address
      for (const marker of ['answerModuleActions', '__mirovelE2eSettings']) assert.equal(text.includes(marker), false, `${marker} in ${file}`)
    }
  })

  test('an action window submits once on a double click, shows the answer and closes', async () => {
    await driver.switchTo().window(mainHandle)
    await hook(driver, 'answerModuleActions', { message: '测试操作已完成' })
    const label = await openActionWindow(form('双击测试'))
    assert.match(await bodyText(driver), /桌面端测试表单/)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 700, height: 720 })
    await checkLayout(driver, 'engine-action-window')

    await driver.actions().doubleClick(await driver.findElement(By.css('.action-window__confirm'))).perform()
    await waitFor('the answer in the window', async () => (await bodyText(driver)).includes('测试操作已完成'), 5000)

    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows(driver)).includes(label))
    const received = await hook(driver, 'received')
    assert.equal(received.length, 1)
    assert.deepEqual(received[0].values, { note: '初始内容', count: 1 })
    assert.match(received[0].submissionId, /^module-action-[0-9a-z]+-[0-9a-z]{6}$/)
  })

  test('without an answer the window shows the time-out text after its limit and stays open', async () => {
    await driver.switchTo().window(mainHandle)
    await hook(driver, 'answerModuleActions', { silent: true })
    const label = await openActionWindow(form('超时测试'))
    const started = Date.now()
    await driver.findElement(By.css('.action-window__confirm')).click()
    await waitFor('the time-out text', async () => (await bodyText(driver)).includes(TIMEOUT_TEXT), beyondLimit(ACTION_WINDOW_MS))
    const elapsed = Date.now() - started
    assert.ok(elapsed >= ACTION_WINDOW_MS - 500, `time-out after ${elapsed} ms`)
    await driver.switchTo().window(mainHandle)
    assert.ok((await windows(driver)).includes(label))
    assert.equal((await hook(driver, 'received')).length, 1)
    await invoke(driver, 'plugin:window|close', { label })
  })

  test('a record-detail window opens at its size; a failed creation falls back to the in-page dialog', async () => {
    await driver.switchTo().window(mainHandle)
    const detail = {
      pageKey: 'orders',
      title: 'TO001 · 订单详情',
      pageTitle: '订单详情',
      actionLabel: '详情',
      subtitle: '订单信息、游客资料与收款登记',
      recordId: 'o-1',
      tone: 'success',
      tags: ['确认订单'],
      showRecordId: false,
      secondaryActions: ['新增退款'],
      summaryFields: [{ key: 'order_no', label: '订单编号', value: 'TO001' }],
      primaryText: '关闭',
      sections: [],
    }
    const before = await windows(driver)
    assert.equal(await hook(driver, 'showModuleDetail', detail), true)
    const label = (await windows(driver)).find((l) => !before.includes(l))
    assert.match(label, /^dialog-module-detail-\d+-\d+$/)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size', { label })).value, { width: 1080, height: 860 })
    assert.equal((await invoke(driver, 'plugin:window|title', { label })).value, 'TO001 · 订单详情')

    await switchToLabel(driver, label)
    await waitFor('the detail in its window', async () => (await bodyText(driver)).includes('新增退款'))
    assert.equal((await driver.findElements(By.css('.module-detail-dialog__close'))).length, 0)
    await checkLayout(driver, 'engine-detail-window')

    // The same label again: the host refuses to create the window, so the page shows the dialog itself.
    await driver.switchTo().window(mainHandle)
    await refuseNextWindow(driver, label)
    assert.equal(await hook(driver, 'showModuleDetail', detail), false)
    await waitFor('the in-page dialog', async () => (await driver.findElements(By.css('.module-detail-dialog'))).length > 0)
    const text = await bodyText(driver)
    assert.match(text, /TO001 · 订单详情/)
    assert.match(text, /新增退款/)
    assert.deepEqual((await windows(driver)).sort(), [...before, label].sort())
    await checkLayout(driver, 'engine-detail-in-page')
    await invoke(driver, 'plugin:window|close', { label })
  })
})
