// Office in Chromium against the stand-in, as the administrator: approval
// types kept from the approvals page (a new type with its code lower-cased,
// switched off, deleted; system types not deletable); a leave quota made,
// edited and deleted, one in use not deletable; a request with an uploaded
// attachment linked in its detail, a leave approved (its reserved days used),
// a blank rejection refused, the export; with fences on, a clock-out refused
// without the position permission and made with it inside the head office's
// fence, a correction checked and the day's record in its detail.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, pickOption, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('office in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page, token

  const api = async (p) => (await (await fetch(`${run.service.url}/api/${p}`, { headers: { authorization: `Bearer ${token}` } })).json()).data

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
    const login = await fetch(`${run.service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    token = (await login.json()).data.token
  })
  after(async () => {
    await run?.stop(context)
  })

  test('approval types: create, switch off, delete; system types stay', async () => {
    await page.goto(`${run.site.url}/#/office/approvals`)
    await page.locator('.approvals__type-settings').click()
    const dialog = page.locator('.approval-types')
    const row = (name) => dialog.locator('.el-table__body-wrapper tbody tr', { hasText: name }).first()
    await row('请假').waitFor()
    assert.equal(await row('请假').locator('.approval-types__delete').isDisabled(), true)
    assert.equal(await dialog.locator('.approval-types__sort input').inputValue(), '60')
    await dialog.locator('.approval-types__name input').fill('用印申请')
    await dialog.locator('.approval-types__code input').fill('Seal_Apply')
    await checkLayout(page, 'office-approval-types')
    await dialog.locator('.approval-types__save').click()
    await toastShown(page, '审批类型已新建')
    await row('用印申请').waitFor()
    assert.equal(await dialog.locator('.approval-types__sort input').inputValue(), '70', 'a fresh form after the save')
    const made = (await api('approval-types')).find((t) => t.name === '用印申请')
    assert.deepEqual([made.code, made.is_enabled], ['seal_apply', true])

    await row('用印申请').locator('.approval-types__switch').click()
    await toastShown(page, '审批类型状态已更新')
    assert.equal((await api('approval-types')).find((t) => t.name === '用印申请').is_enabled, false)

    await row('用印申请').locator('.approval-types__delete').click()
    await page.locator('.el-message-box').getByText('删除“用印申请”后将不能再用于新建审批，确定继续吗？').waitFor()
    await page.locator('.el-message-box').getByRole('button', { name: '删除' }).click()
    await toastShown(page, '审批类型已删除')
    assert.equal((await api('approval-types')).some((t) => t.name === '用印申请'), false)
  })

  test('leave quotas: a quota made, edited and deleted; one in use stays', async () => {
    await page.goto(`${run.site.url}/#/office/leave-quotas`)
    const table = page.locator('.leave-quotas__table')
    const row = (text) => table.locator('.el-table__body-wrapper tbody tr', { hasText: text }).first()
    await row('年假').waitFor()
    await checkLayout(page, 'office-leave-quotas')
    await page.locator('.leave-quotas__create').click()
    const dialog = page.locator('.leave-quotas__dialog')
    // starts with the signed-in user
    await dialog.locator('.quota-user-picker').getByText('系统管理员').waitFor()
    await pickOption(page, dialog.locator('.leave-quota-form__type'), '病假')
    await checkLayout(page, 'office-leave-quota-form')
    await dialog.locator('.leave-quota-form__save').click()
    await toastShown(page, '配额已保存')
    await row('病假').waitFor()
    assert.match(await row('病假').innerText(), /系统管理员[\s\S]*病假[\s\S]*10/)

    await row('病假').locator('.leave-quotas__edit').click()
    await dialog.locator('.leave-quota-form__total input').fill('4.5')
    await dialog.locator('.leave-quota-form__save').click()
    await toastShown(page, '配额已保存')
    await page.waitForFunction(() => [...document.querySelectorAll('.leave-quotas__table tbody tr')].some((r) => r.textContent.includes('病假') && r.textContent.includes('4.5')))

    await row('病假').locator('.leave-quotas__delete').click()
    await page.locator('.el-message-box').getByText('确定删除 系统管理员').waitFor()
    await page.locator('.el-message-box').getByRole('button', { name: '删除' }).click()
    await toastShown(page, '配额已删除')
    await page.waitForFunction(() => ![...document.querySelectorAll('.leave-quotas__table tbody tr')].some((r) => r.textContent.includes('病假')))

    await page.locator('.leave-quotas__tabs').getByText('全部配额').click()
    await row('张伟').waitFor()
    const staffAnnual = table.locator('.el-table__body-wrapper tbody tr', { hasText: '张伟' }).filter({ hasText: '年假' }).first()
    assert.equal(await staffAnnual.locator('.leave-quotas__delete').isDisabled(), true, 'used and reserved days keep it')
    await checkLayout(page, 'office-leave-quotas-all')
  })

  test('approvals: an attachment linked, a leave approved, a blank rejection refused, the export', async () => {
    await page.goto(`${run.site.url}/#/office/approvals`)
    const row = (text) => page.locator('.approvals__table .el-table__body-wrapper tbody tr', { hasText: text }).first()
    await row('年假申请').waitFor()
    await checkLayout(page, 'office-approvals')
    // a loading mark, dialog, message box or drawer as it fades out, over a row that has just appeared: the row takes the click
    const leaving = [
      'el-loading-mask el-loading-fade-leave-active el-loading-fade-leave-to',
      'el-overlay dialog-fade-leave-active dialog-fade-leave-to',
      'el-overlay fade-in-linear-leave-active fade-in-linear-leave-to',
      'el-overlay el-drawer-fade-leave-active el-drawer-fade-leave-to',
    ]
    const blocking = await page.evaluate((classes) => classes.filter((name) => {
      const table = document.querySelector('.approvals__table')
      const cover = document.createElement('div')
      cover.className = name
      cover.style.cssText = 'position:fixed;inset:0;z-index:5000'
      document.body.appendChild(cover)
      const title = table.querySelector('.approvals__title')
      const box = title.getBoundingClientRect()
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
      cover.remove()
      return !title.contains(hit)
    }), leaving)
    assert.deepEqual(blocking, [], 'what is on its way out lets the click through')

    await page.locator('.approvals__create').click()
    const form = page.locator('.approval-create')
    await pickOption(page, form.locator('.approval-create__type'), '采购申请')
    await form.locator('.approval-create__title input').fill('门店打印机采购')
    await form.locator('.approval-create__amount input').fill('2400')
    await form.locator('.approval-create__description textarea').fill('旧打印机损坏')
    await form.locator('.approval-create__file').setInputFiles({ name: '报价单.txt', mimeType: 'text/plain', buffer: Buffer.alloc(2048, 'a') })
    await form.getByText('报价单.txt（2.0 KB）').waitFor()
    await checkLayout(page, 'office-approval-create')
    await form.locator('.approval-create__confirm').click()
    await toastShown(page, '审批发起成功')
    await row('门店打印机采购').locator('.approvals__title').click()
    const detail = page.locator('.approval-detail')
    const link = detail.locator('a.approval-detail__file', { hasText: '报价单.txt' })
    await link.waitFor()
    assert.match(await link.getAttribute('href'), /\/uploads\/[^/]+\//)
    await checkLayout(page, 'office-approval-detail')
    await detail.locator('.approval-detail__cancel').click()

    await row('年假申请').locator('.approvals__approve').first().click()
    await page.locator('.el-message-box').getByRole('button', { name: '确认通过' }).click()
    await toastShown(page, '审批通过成功')
    const staffId = (await api('users?keyword=staff')).data[0].user_id
    const annual = (await api(`leave-quotas?user_id=${staffId}&type=annual`)).data[0]
    assert.deepEqual([annual.used_days, annual.reserved_days], [5, 0], 'the reserved days are used')

    await row('三亚团出差交通报销').locator('.approvals__more').first().click()
    await page.locator('.el-dropdown-menu__item:visible', { hasText: '驳回' }).click()
    const box = page.locator('.el-message-box')
    await box.getByRole('button', { name: '确认驳回' }).click()
    await box.locator('.el-message-box__errormsg', { hasText: '请填写驳回原因' }).waitFor()
    await box.getByRole('button', { name: '取消' }).click()

    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.approvals__export').click()])
    assert.match(download.suggestedFilename(), /^审批列表-\d{4}-\d{2}-\d{2}\.csv$/)
    const csv = await readFile(await download.path(), 'utf8')
    assert.ok(csv.startsWith('\ufeff审批编号,审批标题,审批类型,申请人,部门,申请金额/天数,状态,当前审批人,创建时间\n'))
    assert.match(csv, /门店打印机采购,采购申请,系统管理员,[^\n]*"￥2,400\.00",待审批/)
    await toastShown(page, '审批列表已导出')
  })

  test('attendance: clocks checked against the fences with and without the position permission, a correction checked, the detail', async () => {
    await context.grantPermissions(['geolocation'], { origin: run.site.url })
    await context.setGeolocation({ latitude: 39.95, longitude: 116.3, accuracy: 30 })
    await page.goto(`${run.site.url}/#/office/attendance`)
    // the administrator turns fences on and adds one where the device is
    await page.locator('.attendance__settings').click()
    const settings = page.locator('.attendance__settings-dialog')
    await settings.getByText('上下班时段').waitFor()
    await settings.locator('.attendance-settings-panel__enabled').click()
    await settings.locator('.attendance-settings-panel__add-fence').click()
    const fence = page.locator('.attendance__fence-dialog')
    await fence.locator('.geofence-form__locate').click()
    await toastShown(page, '已采集当前位置')
    assert.equal(await fence.locator('.geofence-form__latitude input').inputValue(), '39.950000')
    assert.equal(await fence.locator('.geofence-form__name input').inputValue(), '当前位置围栏')
    await checkLayout(page, 'office-attendance-fence')
    // a radius typed outside 50..5000 is refused as typed, not saved as the nearest limit
    const fenceWrites = []
    const onFenceWrite = (request) => {
      if (request.method() === 'POST' && request.url().includes('/attendance/geofences')) fenceWrites.push(request.postDataJSON())
    }
    page.on('request', onFenceWrite)
    const radius = fence.locator('.geofence-form__radius input')
    for (const typed of ['49.6', '5000.4', '']) {
      // a toast of the same text still shown would take the new one in (grouped), unrecorded
      await page.locator('.el-message', { hasText: '半径必须在 50 到 5000 米之间' }).waitFor({ state: 'detached', timeout: hangMs(15000) })
      const before = await page.evaluate(() => window.__e2eToasts.filter((s) => s.includes('半径必须在 50 到 5000 米之间')).length)
      await radius.fill(typed)
      await fence.locator('.attendance__fence-save').click()
      await page.waitForFunction((n) => window.__e2eToasts.filter((s) => s.includes('半径必须在 50 到 5000 米之间')).length > n, before, { timeout: hangMs(15000) })
      assert.equal(await radius.inputValue(), typed)
    }
    // the saved radius is whole: the rounding shows before saving
    await radius.fill('200.4')
    await fence.locator('.geofence-form__radius', { hasText: '将按 200 米保存' }).waitFor()
    await fence.locator('.attendance__fence-save').click()
    await toastShown(page, '电子围栏已创建')
    page.off('request', onFenceWrite)
    assert.equal(fenceWrites.length, 1)
    assert.equal(fenceWrites[0].radius_meters, 200)
    await settings.getByText('当前位置围栏').waitFor()
    await checkLayout(page, 'office-attendance-settings')
    await settings.locator('.attendance__settings-save').click()
    await toastShown(page, '打卡时段设置成功')
    assert.equal((await api('attendance/settings')).geofence_enabled, true)
    const clock = page.locator('.attendance__clock')
    await page.locator('.attendance__today-text', { hasText: '上班：未打卡' }).waitFor()
    await clock.click()
    await toastShown(page, '上班打卡成功')
    await page.locator('.attendance__clock', { hasText: '下班打卡' }).waitFor()
    await checkLayout(page, 'office-attendance')

    await context.clearPermissions()
    await clock.click()
    await toastShown(page, '未获取到定位信息，无法校验考勤范围')
    await context.grantPermissions(['geolocation'], { origin: run.site.url })
    await clock.click()
    await toastShown(page, '下班打卡成功')
    await page.locator('.attendance__clock', { hasText: '今日已完成' }).waitFor()
    assert.equal(await clock.isDisabled(), true)

    const row = page.locator('.attendance__table tbody tr').first()
    await row.locator('.attendance__edit').click()
    const form = page.locator('.module-action-dialog')
    await form.getByPlaceholder('例如 09:00').fill('9:00')
    await checkLayout(page, 'office-attendance-correction')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '上班时间格式错误，应为 HH:mm')
    await form.getByPlaceholder('例如 09:00').fill('08:55')
    await form.getByPlaceholder('例如 18:00').fill('18:00')
    await form.getByPlaceholder('请输入修正原因或备注').fill('补录上班时间')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '考勤记录更新成功')
    await row.locator('.attendance__detail').click()
    const detail = page.locator('.attendance__detail-dialog')
    await detail.getByText('补录上班时间').waitFor()
    await detail.getByText('08:55').waitFor()
    await checkLayout(page, 'office-attendance-detail')
    await detail.getByRole('button', { name: '关闭', exact: true }).click()
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.attendance__export').click()])
    assert.match(download.suggestedFilename(), /^考勤记录-\d{4}-\d{2}-\d{2}\.csv$/)
    assert.match(await readFile(await download.path(), 'utf8'), /考勤日期,员工姓名,部门,上班打卡,下班打卡,考勤状态,备注/)
  })

  test('work reports: a weekly report titled by name, its detail', async () => {
    await page.goto(`${run.site.url}/#/office/reports`)
    await pickOption(page, page.locator('.work-reports__type').first(), '周报')
    await page.getByPlaceholder('请输入工作内容').fill('本周完成 3 个团期的出团通知')
    await checkLayout(page, 'office-work-reports')
    await page.locator('.work-reports__submit').click()
    await toastShown(page, '工作报表已提交')
    const row = page.locator('.work-reports__table tbody tr', { hasText: '系统管理员周报' })
    await row.locator('.work-reports__detail').click()
    const detail = page.locator('.work-reports__detail-dialog')
    await detail.getByText('本周完成 3 个团期的出团通知').waitFor()
    await checkLayout(page, 'office-work-report-detail')
    await detail.getByRole('button', { name: '关闭', exact: true }).click()
  })
})
