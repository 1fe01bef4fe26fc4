import { startBrowserRun, DEMO_PASSWORD } from './browser/support.mjs'
import { layoutProblems, settle } from './layout/index.mjs'
const run = await startBrowserRun()
let ctx
try {
  const { context, page } = await run.freshPage(ctx, { viewport: { width: 1160, height: 638 } }); ctx = context
  await page.goto(`${run.site.url}/#/`)
  await page.getByPlaceholder('用户名或手机号').waitFor()
  let t = Date.now(); const s = await settle(page); console.log('settle', s, Date.now() - t)
  await page.evaluate(() => { window.__muts = []; new MutationObserver((l) => { for (const m of l) window.__muts.push([m.type, m.target.nodeName, m.target.className?.baseVal ?? m.target.className, m.attributeName]) }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true }) })
  await page.waitForTimeout(1000)
  console.log(await page.evaluate(() => window.__muts.slice(0, 10)), await page.evaluate(() => window.__muts.length))
  t = Date.now(); await layoutProblems(page); console.log('check', Date.now() - t)
  t = Date.now(); await page.screenshot({ path: '/tmp/uxexp/a.png' }); console.log('shot', Date.now() - t)
  t = Date.now(); await run.ctl.reset(); console.log('reset', Date.now() - t)
  console.log(await page.evaluate(() => document.getAnimations().map(a => [a.playState, a.effect?.getTiming?.().iterations, a.animationName || a.transitionProperty, a.effect?.target?.className])))
} finally { await run.stop(ctx) }
