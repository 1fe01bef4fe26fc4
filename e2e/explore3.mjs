import { startBrowserRun, DEMO_PASSWORD } from './browser/support.mjs'
import { layoutProblems, settle, saveScreenshot } from './layout/index.mjs'
const run = await startBrowserRun()
let ctx
try {
  for (const u of ['manager', 'admin', 'staff']) {
  let t0 = Date.now(); const lap = (what) => { console.log(u, what, Date.now() - t0); t0 = Date.now() }
  const { context, page } = await run.freshPage(ctx, { viewport: { width: 1368, height: 824 } }); ctx = context
  lap('fresh')
  await page.goto(`${run.site.url}/#/`)
  await page.getByPlaceholder('用户名或手机号').fill(u)
  await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
  lap('goto')
  await page.getByRole('button', { name: '登录' }).click()
  await page.locator('.el-message').filter({ hasText: '登录成功' }).waitFor()
  lap('signin')
  await page.getByRole('navigation', { name: '主菜单' }).waitFor()
  lap('nav')
  const s = await settle(page); lap('settle ' + s)
  await saveScreenshot(page, 'x'); lap('shot')
  await layoutProblems(page); lap('check')
  }
} finally { await run.stop(ctx) }
