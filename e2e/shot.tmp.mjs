import { DEMO_PASSWORD, startBrowserRun } from './browser/support.mjs'
const [user = 'admin', ...hashes] = process.argv.slice(2)
const run = await startBrowserRun()
const { context, page } = await run.freshPage(undefined, { viewport: { width: Number(process.env.W || 1368), height: 824 } })
await page.goto(`${run.site.url}/#/`)
await page.getByPlaceholder('用户名或手机号').fill(user)
await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
await page.getByRole('button', { name: '登录' }).click()
await page.locator('.sidebar-menu').waitFor()
for (const h of hashes) {
  await page.goto(`${run.site.url}/#${h}`)
  await page.waitForFunction(() => document.querySelectorAll('.el-table__row').length > 0 && !document.querySelector('.el-loading-mask:not([style*="display: none"])'), null, { timeout: 20000 }).catch(() => {})
  await page.screenshot({ path: `/tmp/shots/${user}${h.replace(/\W+/g, '_')}${process.env.W || ''}.png` })
}
await run.stop(context)
