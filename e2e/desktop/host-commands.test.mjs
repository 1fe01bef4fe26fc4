// The host commands called from a page of the real program: remembered login,
// the receipt printer on a fixture device tree, and an export through the
// scripted save dialog.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { chmod, mkdtemp, readFile, rm, stat, unlink, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { hangMs, invoke, printerFixture, sleep, startDesktop, takeScreenshot, waitFor, waitForBridge } from './harness.mjs'

const JOB_A = Buffer.from([0x1b, 0x40, 0x1b, 0x4d, 0x00, 0x1d, 0x4c, 0x00, 0x00, 0x1b, 0x33, 0x1e, 0x41, 0x1b, 0x32, 0x0a, 0x0a, 0x0a, 0x0a])

describe('host commands from the page', () => {
  let app, driver, fixture
  const device = () => path.join(fixture, 'dev/usb/lp0')

  before(async () => {
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-commands-'))
    await printerFixture(fixture)
    await writeFile(path.join(fixture, 'answers.txt'), `${path.join(fixture, 'out.txt')}\n\n${path.join(fixture, 'receipt')}\n${path.join(fixture, 'record.txt')}\n`)
    app = await startDesktop({
      env: {
        MIROVEL_USB_SYSFS_ROOT: path.join(fixture, 'sys'),
        MIROVEL_USB_DEV_ROOT: path.join(fixture, 'dev'),
        MIROVEL_TEST_SAVE_DIALOG: path.join(fixture, 'answers.txt'),
      },
    })
    driver = app.driver
    assert.equal(await waitForBridge(driver), 'main')
  })
  after(async () => {
    if (app) await app.stop()
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })
  // The program's standard error reaches us through the driver, a little later.
  async function waitOutput(ok, timeoutMs = 3000) {
    await waitFor('the program\'s output', async () => ok(app.output()), timeoutMs, async () => `the output:\n${app.output()}`)
    return app.output()
  }

  test('remembered login: save, load, argument error, clear', async () => {
    assert.deepEqual(await invoke(driver, 'load_remembered_login_credentials'), { ok: true, value: null })
    const secret = 'p"\\\n密码'
    assert.deepEqual(await invoke(driver, 'save_remembered_login_credentials', { username: '张三', password: secret }), { ok: true, value: null })

    const file = path.join(app.env.XDG_DATA_HOME, 'com.mirovel.enterprise.desktop.v2', 'remembered-login.dat')
    const stored = await readFile(file)
    assert.ok(stored.length > 0)
    assert.equal(stored.includes(Buffer.from('张三')), false, 'the record is not stored in the clear')
    assert.equal((await stat(file)).mode & 0o077, 0, 'only the user can read the file')

    assert.deepEqual(await invoke(driver, 'load_remembered_login_credentials'), { ok: true, value: { username: '张三', password: secret } })

    const missing = await invoke(driver, 'save_remembered_login_credentials', { password: 'x' })
    assert.equal(missing.ok, false)
    assert.match(missing.error, /^命令 save_remembered_login_credentials 的参数 username 无效：/)

    assert.deepEqual(await invoke(driver, 'clear_remembered_login_credentials'), { ok: true, value: null })
    assert.deepEqual(await invoke(driver, 'load_remembered_login_credentials'), { ok: true, value: null })
  })

  test('files the host keeps: a private web-view data folder; a key whose mode drifted keeps the login', async () => {
    const data = path.join(app.env.XDG_DATA_HOME, 'com.mirovel.enterprise.desktop.v2')
    assert.equal((await stat(data)).mode & 0o777, 0o700, 'cookies and storage are the user\'s alone')

    const record = { username: '李四', password: 'pw' }
    assert.deepEqual(await invoke(driver, 'save_remembered_login_credentials', record), { ok: true, value: null })
    const key = path.join(app.env.XDG_CONFIG_HOME, 'com.mirovel.enterprise.desktop.v2', 'data-protection.key')
    await chmod(key, 0o644)
    assert.deepEqual(await invoke(driver, 'load_remembered_login_credentials'), { ok: true, value: record })
    assert.deepEqual(await invoke(driver, 'load_remembered_login_credentials'), { ok: true, value: record })
    assert.equal((await stat(key)).mode & 0o777, 0o600)
    const line = `data-protection key ${key}: mode 0644 restored to 0600`
    const said = await waitOutput((out) => out.includes(line))
    assert.equal(said.split(line).length - 1, 1, 'said once')
    assert.deepEqual(await invoke(driver, 'clear_remembered_login_credentials'), { ok: true, value: null })
  })

  test('hardware acceleration: off without a GPU render node, and the policy in effect is told', async (t) => {
    // WebKit's screenshot waits for a paint, which an idle page without compositing never makes
    const png = await Promise.race([takeScreenshot(driver), sleep(hangMs(10000)).then(() => null)])
    assert.ok(png, 'a screenshot within 10 s')
    assert.equal(png.subarray(1, 4).toString(), 'PNG')
    assert.equal(png.readUInt32BE(16), 1160)
    if (existsSync('/dev/dri')) return t.skip('this machine has a GPU device')
    await waitOutput((out) => out.includes('hardware acceleration: never (no GPU render node)'))
  })

  test('receipt printer: job bytes, copies, refused text, no printer', async () => {
    assert.deepEqual(await invoke(driver, 'print_yida_yd583_receipt', { receipt: 'A', config: null }), { ok: true, value: null })
    assert.deepEqual(await readFile(device()), JOB_A)

    await writeFile(device(), '')
    assert.deepEqual(await invoke(driver, 'print_yida_yd583_receipt', { receipt: 'A', config: { copies: 3 } }), { ok: true, value: null })
    assert.deepEqual(await readFile(device()), Buffer.concat([JOB_A, JOB_A, JOB_A]))

    const emoji = await invoke(driver, 'print_yida_yd583_receipt', { receipt: '😀' })
    assert.deepEqual(emoji, { ok: false, error: '小票包含 YiDa YD583 不支持的字符', type: 'string' })

    const noReceipt = await invoke(driver, 'print_yida_yd583_receipt', {})
    assert.match(noReceipt.error, /^命令 print_yida_yd583_receipt 的参数 receipt 无效：/)

    await unlink(path.join(fixture, 'sys/class/usbmisc/lp0'))
    const none = await invoke(driver, 'print_yida_yd583_receipt', { receipt: 'A' })
    assert.equal(none.ok, false)
    assert.match(none.error, /YD583/)
  })

  test('export: written through the save dialog with the corrected extension, then cancelled', async () => {
    const bytes = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('订单号,金额\r\nTO001,12.50\r\n')])
    const written = await invoke(driver, 'save_export_file', { fileName: '订单.csv', contentBase64: bytes.toString('base64') })
    assert.deepEqual(written, { ok: true, value: true })
    assert.deepEqual(await readFile(path.join(fixture, 'out.csv')), bytes)

    const shown = (await readFile(path.join(fixture, 'answers.txt.shown'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l))
    assert.deepEqual(shown[0], { title: '保存导出文件', suggested_name: '订单.csv', filter_label: 'CSV 文件', filter_pattern: '*.csv' })

    const cancelled = await invoke(driver, 'save_export_file', { fileName: '订单.csv', contentBase64: bytes.toString('base64') })
    assert.deepEqual(cancelled, { ok: true, value: false })
  })

  test('export: the printable receipt as a page and the change record as JSON; a page with a script is refused before the dialog', async () => {
    const base64 = (text) => Buffer.from(text).toString('base64')
    const page = '<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>商品销售凭证</title></head><body><h1>商品销售凭证</h1></body></html>'
    const record = JSON.stringify({ batch_id: 'b1', items: [{ goods_id: 'g1', price: 12.5 }] }, null, 2)
    const refused = await invoke(driver, 'save_export_file', { fileName: '凭证.html', contentBase64: base64('<!doctype html><script>alert(1)</script>') })
    assert.deepEqual([refused.ok, refused.error], [false, '导出的网页不能包含脚本'])
    assert.deepEqual(await invoke(driver, 'save_export_file', { fileName: '商品销售凭证-GO1.html', contentBase64: base64(page) }), { ok: true, value: true })
    assert.equal(await readFile(path.join(fixture, 'receipt.html'), 'utf8'), page)
    assert.deepEqual(await invoke(driver, 'save_export_file', { fileName: '批量变更凭证-b1.json', contentBase64: base64(record) }), { ok: true, value: true })
    assert.equal(await readFile(path.join(fixture, 'record.json'), 'utf8'), record)
    const shown = (await readFile(path.join(fixture, 'answers.txt.shown'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l))
    assert.deepEqual(shown.slice(-2).map((s) => [s.suggested_name, s.filter_label, s.filter_pattern]), [
      ['商品销售凭证-GO1.html', '网页文件', '*.html'],
      ['批量变更凭证-b1.json', 'JSON 文件', '*.json'],
    ])
  })
})
