import { startBrowserRun, DEMO_PASSWORD } from './browser/support.mjs'
import { layoutProblems, formatProblems, saveScreenshot, settle } from './layout/index.mjs'
const users = (process.argv[2] || 'admin,manager,finance,staff,custom,rootmanager,nocodes').split(',')
const sizes = [[1160, 638], [1368, 824]]
const run = await startBrowserRun()
let ctx
try {
  for (const [w, h] of sizes) for (const u of users) {
    const { context, page } = await run.freshPage(ctx, { viewport: { width: w, height: h } }); ctx = context
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill(u)
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForTimeout(1500)
    await settle(page)
    const file = await saveScreenshot(page, `explore-${u}-${w}x${h}`)
    const r = await layoutProblems(page)
    console.log(`== ${u} ${w}x${h} ${await page.evaluate(() => location.hash)} ${file}`, JSON.stringify(r.stats))
    console.log(formatProblems(r.problems))
  }
} finally { await run.stop(ctx) }
