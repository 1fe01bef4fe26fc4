// The departments page's windows in the real program: the form window (680 x 680) saves a new
// department through main, and the record-detail window (820 x 680) lists the department's
// employees, asked from main through the catalogue look-up.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('department windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, ui, bodyText, windows, waitFor

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
    ;({ driver, mainHandle, ui, bodyText, windows, waitFor } = program)
  })
  after(async () => {
    if (program) await program.stop()
  })

  const visibleRowButton = (name, label) => program.rowButton(name, label, 'department-page__title')

  test('the form window saves through main; the detail window lists the employees', async () => {
    const { css, typeInto, switchToPrefix } = ui
    await driver.executeScript("location.hash = '#/enterprise/departments'")
    await waitFor('the tree', async () => (await bodyText()).includes('门店销售组'))
    await checkLayout(driver, 'departments-page')

    await (await css('.department-page__create')).click()
    const form = await switchToPrefix('dialog-action-')
    await css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 680, height: 680 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '新增部门')
    await typeInto(await css('[data-field-key="name"] input'), '窗口部门')
    await typeInto(await css('[data-field-key="description"] textarea'), '桌面窗口新增')
    await checkLayout(driver, 'department-form-window')
    await (await css('.action-window__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the form window to close', async () => !(await windows()).includes(form), 30000)
    await waitFor('the new department in the tree', async () => (await bodyText()).includes('桌面窗口新增'), 20000)

    await (await visibleRowButton('门店销售组', '查看')).click()
    const detail = await switchToPrefix('dialog-module-detail-')
    await css('.department-employees', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 820, height: 680 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '门店销售组 · 部门详情')
    await waitFor('the employees from main', async () => (await bodyText()).includes('王海燕'), 30000)
    assert.match(await bodyText(), /部门资料[\s\S]*上级部门\s*销售部/)
    await checkLayout(driver, 'department-detail-window')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: detail })
    await waitFor('the detail window to close', async () => !(await windows()).includes(detail), 30000)
  })
})
