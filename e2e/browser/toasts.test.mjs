// The toast wait itself, in Chromium, on toasts drawn as Element Plus draws
// them: each toast ends one wait, and a toast repeated while the same one
// shows (grouped: its badge counts up, no new node) ends the next.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { launchChromium, recordToasts, toastShown } from './support.mjs'

describe('toast waits in Chromium', () => {
  let browser, page
  before(async () => {
    browser = await launchChromium()
    const context = await browser.newContext()
    await recordToasts(context)
    page = await context.newPage()
  })
  after(() => browser?.close())

  const show = (text) =>
    page.evaluate((t) => {
      const message = document.createElement('div')
      message.className = 'el-message'
      message.innerHTML = '<p class="el-message__content"></p>'
      message.firstChild.textContent = t
      document.body.append(message)
    }, text)
  const repeat = (text, count) =>
    page.evaluate(([t, n]) => {
      const message = [...document.querySelectorAll('.el-message')].find((m) => m.textContent.startsWith(t))
      let badge = message.querySelector('.el-badge__content')
      if (!badge) {
        message.insertAdjacentHTML('beforeend', '<div class="el-badge"><sup class="el-badge__content"></sup></div>')
        badge = message.querySelector('.el-badge__content')
      }
      badge.textContent = String(n)
    }, [text, count])
  const untaken = (text) => page.evaluate((t) => window.__e2eToasts.filter((s, i) => s.includes(t) && !window.__e2eToastsTaken?.has(i)).length, text)

  test('the second save waits for its own toast, also when it is grouped with the first', async () => {
    await page.setContent('<main>toasts</main>')
    await show('已保存')
    await toastShown(page, '已保存')
    // a later toast is the barrier: once it is seen, no second 已保存 is there to end a wait
    await show('另一条')
    await toastShown(page, '另一条')
    assert.equal(await untaken('已保存'), 0)
    await repeat('已保存', 2)
    await toastShown(page, '已保存')
    await repeat('已保存', 3)
    await repeat('已保存', 3)
    assert.equal(await untaken('已保存'), 1)
  })
})
