// The real program under Xvfb, driven through WebKitWebDriver.
import assert from 'node:assert/strict'
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { createServer } from 'node:http'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { checkLayout } from '../layout/index.mjs'
import { descendants, E2E_API_SETTING, invoke, runProgram, startDesktop, switchToLabel, waitFor, waitForBridge, x11SizeHints, x11Windows } from './harness.mjs'

const TITLE = '青禾智能管理系统 2.0'

// Waits in the current window for one event, after registering the listener.
async function listenOnce(driver, event) {
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1]
     window.__seen = window.__seen || {}
     window.__hostBridge.listen(arguments[0], (e) => { (window.__seen[e.event] = window.__seen[e.event] || []).push(e) })
       .then(() => done(true), (err) => done(err))`,
    event,
  )
}
function waitSeen(driver, event, timeoutMs = 5000) {
  return waitFor(`a ${event} event`, async () => {
    const seen = await driver.executeScript('return (window.__seen && window.__seen[arguments[0]]) || []', event)
    return seen.length ? seen : null
  }, timeoutMs)
}

describe('desktop program', () => {
  let app, driver, mainHandle, logDir, decoy
  const uriLog = () => path.join(logDir, 'external-uris.log')
  const nonceLog = () => path.join(logDir, 'nonces.log')
  /** The nonce the host gave a window, as a page would have it after a leak. */
  const leakedNonce = async (label) =>
    (await readFile(nonceLog(), 'utf8')).split('\n').map((line) => line.split(' ')).find(([l]) => l === label)[1]

  // Only the end-to-end program may take the service address from the
  // environment: this one is handed a server that notes every request.
  const decoyRequests = []

  before(async () => {
    logDir = await mkdtemp(path.join(os.tmpdir(), 'mirovel-uris-'))
    decoy = createServer((req, res) => {
      decoyRequests.push(`${req.method} ${req.url}`)
      res.writeHead(500).end()
    })
    await new Promise((r) => decoy.listen(0, '127.0.0.1', r))
    app = await startDesktop({ env: { WVF_TEST_EXTERNAL_URI_LOG: uriLog(), WVF_TEST_NONCE_LOG: nonceLog(), [E2E_API_SETTING]: `http://127.0.0.1:${decoy.address().port}/api` } })
    driver = app.driver
    mainHandle = await driver.getWindowHandle()
    assert.equal(await waitForBridge(driver), 'main')
  })
  after(async () => {
    if (app) await app.stop()
    decoy?.close()
    if (logDir) await rm(logDir, { recursive: true, force: true })
  })

  test('one main window titled, sized and centred from the configuration, not resizable', async () => {
    assert.equal((await driver.getAllWindowHandles()).length, 1)
    assert.deepEqual((await invoke(driver, 'plugin:window|get_all_windows')).value, ['main'])
    assert.equal((await invoke(driver, 'plugin:window|title')).value, TITLE)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 1160, height: 638 })
    assert.equal((await invoke(driver, 'plugin:window|is_resizable')).value, false)
    assert.equal((await invoke(driver, 'plugin:window|is_decorated')).value, true)
    const rect = await driver.manage().window().getRect()
    assert.deepEqual([rect.width, rect.height], [1160, 638])
    assert.deepEqual([rect.x, rect.y], [(1920 - 1160) / 2, (1080 - 638) / 2])
    assert.deepEqual(await driver.executeScript('return [innerWidth, innerHeight]'), [1160, 638])
    // What the window manager sees: one titled window whose size hints forbid resizing.
    const windows = (await x11Windows(app.display)).filter((w) => w.name === TITLE)
    assert.equal(windows.length, 1)
    assert.deepEqual([windows[0].width, windows[0].height], [1160, 638])
    assert.deepEqual(await x11SizeHints(app.display, windows[0].id),
      { min: { width: 1160, height: 638 }, max: { width: 1160, height: 638 } })
  })

  test('the start-up page comes from the embedded files', async () => {
    assert.match(await driver.getCurrentUrl(), /^app:\/\/localhost\//)
    // The application replaces the start-up section once it mounts, so read the page as served.
    const page = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      fetch('/index.html').then((r) => r.text()).then((html) => {
        const doc = new DOMParser().parseFromString(html, 'text/html')
        done({ title: doc.title, lang: doc.documentElement.lang, heading: doc.querySelector('#app-startup h1').textContent,
               message: doc.getElementById('app-startup-message').textContent,
               retryHidden: doc.getElementById('app-startup-retry').hidden,
               status: doc.getElementById('app-startup').getAttribute('role') })
      }, (e) => done({ error: String(e) }))`)
    assert.deepEqual(page, { title: '青禾智能管理系统', lang: 'zh-CN', heading: TITLE, message: '正在加载，请稍候…',
      retryHidden: true, status: 'status' })
    // The entry module ran (scripts are served with a script type): the application mounted.
    await driver.wait(async () => driver.executeScript(
      "return !document.getElementById('app-startup') && document.getElementById('app').childElementCount > 0"), 10000)

    const res = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const script = document.querySelector('script[type=module]').src
        const r1 = await fetch(script)
        const r2 = await fetch('/no/such/chunk.js')
        const r3 = await fetch('/')
        const index = await r3.text()
        done({ scriptType: r1.headers.get('content-type'), status: r1.status,
               unknownIsIndex: (await r2.text()) === index, unknownType: r2.headers.get('content-type'),
               indexHasMessage: index.includes('正在加载，请稍候…'), csp: r3.headers.get('content-security-policy') })
      })().catch((e) => done({ error: String(e) }))`)
    assert.deepEqual(res, { scriptType: 'text/javascript', status: 200, unknownIsIndex: true, unknownType: 'text/html',
      indexHasMessage: true, csp: null })
    await checkLayout(driver, 'startup-login')
  })

  test('the bridge is frozen and answers host, unknown, ungranted and unsupported commands', async () => {
    assert.equal(await driver.executeScript('return Object.isFrozen(window.__hostBridge)'), true)
    assert.equal(await driver.executeScript('window.__hostBridge = null; return window.__hostBridge !== null'), true)
    assert.deepEqual(await invoke(driver, 'app_version'), { ok: true, value: '2.0.0' })
    const cases = [
      ['nope', undefined, '未知命令：nope'],
      ['App_version', undefined, '未知命令：App_version'],
      ['app_version ', undefined, '未知命令：app_version '],
      ['plugin:window|set_fullscreen', { value: true }, '命令 plugin:window|set_fullscreen 不允许在窗口 main 中调用'],
      ['plugin:window|set_always_on_top', { value: true }, '命令 plugin:window|set_always_on_top 不允许在窗口 main 中调用'],
      ['plugin:dialog|save', {}, '命令 plugin:dialog|save 不允许在窗口 main 中调用'],
      ['plugin:menu|new', {}, '命令 plugin:menu|new 在此平台上不受支持'],
      ['plugin:tray|new', {}, '命令 plugin:tray|new 在此平台上不受支持'],
      ['plugin:window|set_size', { width: 'wide', height: 600 }, '命令 plugin:window|set_size 的参数 width 无效：应为数字'],
      ['plugin:window|set_resizable', {}, '命令 plugin:window|set_resizable 的参数 value 无效：缺少该参数'],
      ['plugin:window|center', { label: 'no-such' }, '窗口 no-such 不存在'],
    ]
    for (const [cmd, args, error] of cases) {
      assert.deepEqual(await invoke(driver, cmd, args), { ok: false, error, type: 'string' }, cmd)
    }
    assert.equal((await invoke(driver, 'plugin:app|version')).value, '2.0.0')
    assert.equal((await invoke(driver, 'plugin:app|name')).value, TITLE)
    assert.equal((await invoke(driver, 'plugin:app|identifier')).value, 'com.mirovel.enterprise.desktop.v2')
  })

  test('no frame can reach the host, not even with the window\'s nonce; page code never sees the nonce', async () => {
    await driver.switchTo().window(mainHandle)
    const nonce = await leakedNonce('main')
    assert.match(nonce, /^[0-9a-f]{32}$/)
    // Each frame tries every way it has to post a call with the nonce and reports what it found.
    const probe = `<script>
      const nonce = ${JSON.stringify(nonce)}, kind = document.documentElement.dataset.kind
      const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hostBridge
      const report = (extra) => parent.postMessage({ kind, handler: typeof handler, bridge: typeof window.__hostBridge, ...extra }, '*')
      if (handler) handler.postMessage([nonce, JSON.stringify({ id: 1, cmd: 'app_version', args: {} })]).then((reply) => report({ reply }), (e) => report({ error: String(e) }))
      else report({})
    </${'script'}>`
    const reports = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      const probe = arguments[0], reports = []
      window.addEventListener('message', (e) => { reports.push(e.data); if (reports.length === 4) done(reports) })
      const page = (kind) => '<html data-kind="' + kind + '"><body>' + probe + '</body></html>'
      const add = (attrs) => { const f = document.createElement('iframe'); Object.assign(f, attrs); document.body.appendChild(f) }
      add({ src: 'data:text/html,' + encodeURIComponent(page('data')) })
      add({ srcdoc: page('sandboxed'), sandbox: 'allow-scripts' })
      add({ srcdoc: page('same-origin') })
      add({ src: URL.createObjectURL(new Blob([page('blob')], { type: 'text/html' })) })`, probe)
    assert.deepEqual(reports.map((r) => r.kind).sort(), ['blob', 'data', 'same-origin', 'sandboxed'])
    for (const r of reports) assert.deepEqual(r, { kind: r.kind, handler: 'undefined', bridge: 'undefined' }, r.kind)
    // The page's own code has no handler either: only the bridge's script world does.
    assert.equal(await driver.executeScript('return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hostBridge)'), 'undefined')

    // A polluted toJSON sees every object the bridge turns into text, and no nonce among them.
    const seen = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const texts = []
        Object.defineProperty(Object.prototype, 'toJSON', { configurable: true, value: function () {
          for (const v of Object.values(this)) texts.push(typeof v === 'string' ? v : String(Object.keys(v || {})))
          return this
        } })
        try {
          const version = await window.__hostBridge.invoke('app_version', { probe: 'x' })
          await window.__hostBridge.emitTo('main', 'larkspan:t:nonce', { probe: 'y' })
          const off = await window.__hostBridge.listen('larkspan:t:nonce', () => {})
          await off()
          done({ version, texts })
        } finally {
          delete Object.prototype.toJSON
        }
      })().catch((e) => done({ error: String(e) }))`)
    assert.equal(seen.version, '2.0.0')
    assert.ok(seen.texts.includes('x') && seen.texts.includes('y'), 'the hook ran')
    assert.ok(!seen.texts.some((t) => t.includes(nonce)), 'the nonce never reached page code')
  })

  test('honest errors: cut emoji, deep payloads, host:// names', async () => {
    await driver.switchTo().window(mainHandle)
    const deep = (levels) => `JSON.parse('['.repeat(${levels}) + ']'.repeat(${levels}))`
    const cases = [
      ['save_export_file', '({ fileName: "订单\\ud83d.csv", contentBase64: "Zm9v" })', '导出文件名无效'],
      ['save_remembered_login_credentials', '({ username: "张\\udc00", password: "p" })',
        '命令 save_remembered_login_credentials 的参数 username 无效：不是有效的 Unicode 文本'],
      ['print_yida_yd583_receipt', '({ receipt: "小票\\ud800" })', '命令 print_yida_yd583_receipt 的参数 receipt 无效：不是有效的 Unicode 文本'],
      ['plugin:event|emit', '({ event: "larkspan:t:x", payload: { note: "\\ud83d" } })',
        '命令 plugin:event|emit 的参数 payload 无效：不是有效的 Unicode 文本'],
      ['plugin:event|emit', `({ event: "larkspan:t:x", payload: ${deep(5000)} })`, '命令 plugin:event|emit 的参数 payload 无效：嵌套超过 1000 层'],
      ['plugin:event|emit_to', `({ target: "main", event: "larkspan:t:x", payload: { list: ${deep(1001)} } })`,
        '命令 plugin:event|emit_to 的参数 payload 无效：嵌套超过 1000 层'],
      ['plugin:event|emit', '({ event: "host://window-created", payload: { label: "dialog-x-1-1" } })',
        '命令 plugin:event|emit 的参数 event 无效：不能以 host:// 开头'],
      ['plugin:event|emit_to', '({ target: "main", event: "host://window-error", payload: {} })',
        '命令 plugin:event|emit_to 的参数 event 无效：不能以 host:// 开头'],
    ]
    for (const [cmd, args, error] of cases) {
      const answer = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
        window.__hostBridge.invoke(arguments[0], ${args}).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }))`, cmd)
      assert.deepEqual(answer, { ok: false, error }, `${cmd} ${args.slice(0, 60)}`)
    }
    // As deep as allowed, the payload arrives whole.
    const depth = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const b = window.__hostBridge
        let hear
        const heard = new Promise((resolve) => (hear = resolve))
        window.__offDeep = await b.listen('larkspan:t:deep', (e) => hear(e.payload))
        await b.emit('larkspan:t:deep', ${deep(1000)})
        let levels = 0
        for (let v = await heard; Array.isArray(v); v = v[0]) levels++
        await window.__offDeep()
        done(levels)
      })().catch((e) => done(String(e)))`)
    assert.equal(depth, 1000)
  })

  test('a dialog window hears main, answers with its real label, and sizes itself', async () => {
    const label = `dialog-order-create-${Date.now()}-42`
    await listenOnce(driver, 'host://window-created')
    await listenOnce(driver, 'larkspan:test:result')
    const created = await invoke(driver, 'plugin:webview|create_webview_window', {
      options: { label, url: '/#/desktop-dialog/order-create', title: '新建订单', width: 800, height: 600,
        minWidth: 640, minHeight: 480, center: true, resizable: true, decorations: true, focus: true },
    })
    assert.deepEqual(created, { ok: true, value: null })
    const [notice] = await waitSeen(driver, 'host://window-created')
    assert.deepEqual(notice, { event: 'host://window-created', payload: { label }, source: 'host' })

    // Both windows share one web process (a related view).
    const webProcesses = (await descendants(app.driverPid)).filter((p) => p.name.startsWith('WebKitWebProces'))
    assert.equal(webProcesses.length, 1)

    await switchToLabel(driver, label)
    assert.match(await driver.getCurrentUrl(), /^app:\/\/localhost\/#\/desktop-dialog\/order-create$/)
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__hostBridge.listen('larkspan:test:request', (e) => {
        window.__hostBridge.emitTo(e.source, 'larkspan:test:result',
          { replyTo: window.__hostBridge.label, requestID: e.payload.requestID, heardFrom: e.source })
      }).then(() => done(true))`)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 800, height: 600 })
    // A dialog acts on itself, whatever label it names.
    assert.deepEqual(await invoke(driver, 'plugin:window|set_size', { label: 'main', width: 900, height: 700 }), { ok: true, value: null })
    const sized = (w, h) => async () => {
      const { width, height } = (await invoke(driver, 'plugin:window|inner_size')).value
      return width === w && height === h
    }
    await waitFor('the dialog at 900 x 700', sized(900, 700))
    assert.deepEqual(await invoke(driver, 'plugin:window|set_resizable', { value: false }), { ok: true, value: null })
    await waitFor('the dialog not resizable', async () => (await invoke(driver, 'plugin:window|is_resizable')).value === false)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 900, height: 700 },
      'stays at its size when made non-resizable')
    assert.equal((await invoke(driver, 'app_version')).value, '2.0.0')

    await driver.switchTo().window(mainHandle)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 1160, height: 638 })
    await invoke(driver, 'plugin:event|emit', { event: 'larkspan:test:request', payload: { requestID: 'r-1', replyTo: 'claimed' } })
    const [result] = await waitSeen(driver, 'larkspan:test:result')
    assert.deepEqual(result, { event: 'larkspan:test:result', source: label,
      payload: { replyTo: label, requestID: 'r-1', heardFrom: 'main' } })

    assert.deepEqual((await invoke(driver, 'plugin:window|get_all_windows')).value, ['main', label])
    await invoke(driver, 'plugin:window|close', { label })
    await waitFor('the dialog to close', async () => (await invoke(driver, 'plugin:window|get_all_windows')).value.length === 1)
    assert.deepEqual((await invoke(driver, 'plugin:window|get_all_windows')).value, ['main'])
  })

  test('window creation errors come back as notices', async () => {
    await listenOnce(driver, 'host://window-error')
    await invoke(driver, 'plugin:webview|create_webview_window', { options: { label: 'main', url: '/' } })
    await invoke(driver, 'plugin:webview|create_webview_window', { options: { label: 'dialog-x-1-1', url: 'https://example.com/' } })
    await invoke(driver, 'plugin:webview|create_webview_window', { options: { label: 'bad label', url: '/' } })
    const seen = await waitFor('three error notices', async () => {
      const heard = await driver.executeScript("return window.__seen['host://window-error'] || []")
      return heard.length >= 3 && heard
    })
    assert.deepEqual(seen.map((e) => e.payload), [
      { label: 'main', error: '窗口 main 已存在' },
      { label: 'dialog-x-1-1', error: '地址 https://example.com/ 不是应用自身的页面' },
      { label: 'bad label', error: '窗口标签 bad label 无效' },
    ])
    assert.deepEqual(await invoke(driver, 'plugin:webview|create_webview_window', {}),
      { ok: false, type: 'string', error: '命令 plugin:webview|create_webview_window 的参数 options 无效：缺少该参数' })
  })

  test('a window with another label may call host commands but no framework command', async () => {
    await listenOnce(driver, 'host://window-created')
    await invoke(driver, 'plugin:webview|create_webview_window', { options: { label: 'settings-panel', url: 'index.html' } })
    await switchToLabel(driver, 'settings-panel')
    assert.equal((await invoke(driver, 'app_version')).value, '2.0.0')
    for (const [cmd, args] of [
      ['plugin:window|set_size', { width: 500, height: 400 }],
      ['plugin:event|emit', { event: 'x', payload: null }],
      ['plugin:event|listen', { event: 'x', handler: 1 }],
      ['plugin:webview|create_webview_window', { options: { label: 'dialog-a-1-1', url: '/' } }],
      ['plugin:app|version', undefined],
    ]) {
      assert.deepEqual(await invoke(driver, cmd, args),
        { ok: false, type: 'string', error: `命令 ${cmd} 不允许在窗口 settings-panel 中调用` }, cmd)
    }
    const listened = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
      window.__hostBridge.listen('x', () => {}).then(() => done('listening'), (e) => done(e))`)
    assert.equal(listened, '命令 plugin:event|listen 不允许在窗口 settings-panel 中调用')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|destroy', { label: 'settings-panel' })
    await waitFor('settings-panel to go', async () => (await driver.getAllWindowHandles()).length === 1)
    assert.deepEqual((await invoke(driver, 'plugin:window|get_all_windows')).value, ['main'])
  })

  test('views stay on the app scheme; links the user opens go to the system browser', async () => {
    await driver.switchTo().window(mainHandle)
    // A refused navigation or pop-up leaves no trace of its own. The link the
    // user opens after them is the marker: once its address reaches the system
    // browser, the host has decided on everything the page asked before it.
    await driver.executeScript(`location.href = 'https://example.com/elsewhere'`)
    assert.equal(await driver.executeScript(`return window.open('https://example.com/popup') === null`), true)
    assert.equal(await driver.executeScript(`return window.open('/#/x') === null`), true)
    await driver.executeScript(`const a = document.createElement('a'); a.id = 'ext'; a.href = 'https://example.com/help';
      a.textContent = 'help'; a.style = 'position:fixed;left:10px;top:10px;z-index:99999'; document.body.appendChild(a)`)
    await driver.findElement(By.id('ext')).click()
    const log = await waitFor('the opened link in the system browser', () => readFile(uriLog(), 'utf8'))
    assert.equal(log, 'https://example.com/help\n')
    assert.match(await driver.getCurrentUrl(), /^app:\/\/localhost\//)
    assert.equal((await driver.getAllWindowHandles()).length, 1)
  })

  test('listen, emit to self, unlisten, and a failing handler does not stop the others', async () => {
    await driver.switchTo().window(mainHandle)
    const result = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const b = window.__hostBridge, got = []
        // a window hears events in order: once a marker sent after them is heard, so were they
        const allHeard = async () => {
          let hear
          const heard = new Promise((r) => (hear = r))
          const off = await b.listen('larkspan:t:marker', () => hear())
          await b.emit('larkspan:t:marker')
          await heard
          await off()
        }
        const off1 = await b.listen('larkspan:t:ping', () => { throw new Error('handler failure') })
        const off2 = await b.listen('larkspan:t:ping', (e) => got.push([e.payload, e.source]))
        window.onerror = () => true
        await b.emit('larkspan:t:ping', 1)
        await b.emitTo('main', 'larkspan:t:ping', 2)
        await b.emitTo('nobody-here', 'larkspan:t:ping', 3)
        await allHeard()
        await off2()
        await off2()
        await b.emit('larkspan:t:ping', 4)
        await allHeard()
        await off1()
        done({ got, unlistenType: typeof off1 })
      })().catch((e) => done({ error: String(e) }))`)
    assert.deepEqual(result, { got: [[1, 'main'], [2, 'main']], unlistenType: 'function' })
  })

  test('calls started from other calls\' answers, many at once, each get their own answer', async () => {
    await driver.switchTo().window(mainHandle)
    const result = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const b = window.__hostBridge, wrong = []
        const chain = async (n) => {
          for (let i = 0; i < 20; i++) {
            const name = 'larkspan-' + n + '-' + i
            const [own, version] = await Promise.all([b.invoke(name).catch((e) => e), b.invoke('plugin:app|version')])
            if (own !== '未知命令：' + name || version !== '2.0.0') wrong.push([name, own, version])
          }
        }
        await Promise.all(Array.from({ length: 10 }, (_, n) => chain(n)))
        done(wrong)
      })().catch((e) => done(String(e)))`)
    assert.deepEqual(result, [])
  })

  test('the main window switches between the login and main size profiles', async () => {
    await driver.switchTo().window(mainHandle)
    const profile = async (resizable, min, size) => {
      for (const [cmd, args] of [
        ['plugin:window|set_resizable', { value: resizable }],
        ['plugin:window|set_min_size', min],
        ['plugin:window|set_size', size],
        ['plugin:window|center', {}],
      ]) assert.deepEqual(await invoke(driver, cmd, args), { ok: true, value: null }, cmd)
      // the size and the hints have reached the X server
      await waitFor('the profile applied', async () => {
        const [w] = (await x11Windows(app.display)).filter((x) => x.name === TITLE)
        const shown = (await invoke(driver, 'plugin:window|inner_size')).value
        const hints = await x11SizeHints(app.display, w.id)
        return shown.width === size.width && shown.height === size.height && hints.min?.width === min.width && hints.min?.height === min.height
      })
      const [win] = (await x11Windows(app.display)).filter((w) => w.name === TITLE)
      return { size: (await invoke(driver, 'plugin:window|inner_size')).value,
        resizable: (await invoke(driver, 'plugin:window|is_resizable')).value,
        hints: await x11SizeHints(app.display, win.id), at: [win.x, win.y] }
    }
    const main = await profile(true, { width: 1180, height: 720 }, { width: 1368, height: 824 })
    assert.deepEqual(main.size, { width: 1368, height: 824 })
    assert.equal(main.resizable, true)
    assert.deepEqual(main.hints.min, { width: 1180, height: 720 })
    assert.equal(main.hints.max, null)
    assert.deepEqual(main.at, [(1920 - 1368) / 2, (1080 - 824) / 2])

    const login = await profile(false, { width: 1160, height: 638 }, { width: 1160, height: 638 })
    assert.deepEqual(login.size, { width: 1160, height: 638 })
    assert.equal(login.resizable, false)
    assert.deepEqual(login.hints, { min: { width: 1160, height: 638 }, max: { width: 1160, height: 638 } })
    assert.deepEqual(login.at, [(1920 - 1160) / 2, (1080 - 638) / 2])
  })

  test('the product program ignores a service address in the environment', async () => {
    await driver.switchTo().window(mainHandle)
    assert.equal(await driver.executeScript('return typeof window.__mirovelE2eSettings'), 'undefined')
    // A sign-in goes to the built-in address, whatever answers there.
    const field = async (placeholder) => driver.wait(until.elementLocated(By.css(`input[placeholder="${placeholder}"]`)), 15000)
    await (await field('用户名或手机号')).sendKeys('admin')
    await (await field('登录密码')).sendKeys('not-the-password')
    await driver.executeScript("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '登录').click()")
    await driver.wait(until.elementLocated(By.css('.el-message')), 15000)
    assert.deepEqual(decoyRequests, [])
    assert.equal(await driver.executeScript('return location.hash'), '#/')
  })
})

describe('process life', () => {
  test('closing the last window ends the process', async () => {
    const app = await startDesktop()
    try {
      await waitForBridge(app.driver)
      const before = (await descendants(app.driverPid)).filter((p) => p.name.startsWith('mirovel-desk'))
      assert.equal(before.length, 1)
      // The script's own window goes away under it, so its answer may be an error.
      await app.driver.executeScript('setTimeout(() => window.close(), 0)').catch(() => {})
      await waitFor('the program to exit', async () => (await descendants(app.driverPid)).every((p) => !p.name.startsWith('mirovel-desk')))
    } finally {
      await app.stop()
    }
  })

  test('without a display the program prints one line and ends with 101', async () => {
    const r = await runProgram({ env: { DISPLAY: '' } })
    assert.equal(r.code, 101)
    assert.equal(r.stderr, 'running the application failed: 无法连接图形显示（cannot open display）\n')
  })
})
