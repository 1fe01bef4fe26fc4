// An in-page form retried after a lost answer writes once, in Chromium: the
// first creation reaches the stand-in (held there until released) but its
// answer never reaches the page, 保存 is pressed again, and the stand-in then
// holds exactly one record. One case per in-page creating form (a dialog, or
// a form that is part of its page).
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, pickOption, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

const OFFLINE = '无法连接服务器，请检查网络连接后重试'

describe('an in-page form retried after a lost answer writes once', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page, token

  before(async () => {
    run = await startBrowserRun()
  })
  after(() => run?.stop(context))

  const choose = (item, optionText, { multiple = false } = {}) => pickOption(page, item, optionText, { multiple })
  const field = (form, label) => form.locator('.el-form-item').filter({ has: page.locator('label', { hasText: new RegExp(`^${label}$`) }) })
  const api = async (path) => {
    const res = await fetch(`${run.service.url}/api/${path}`, { headers: { authorization: `Bearer ${token}` } })
    return (await res.json()).data
  }

  const CASES = [
    {
      name: '收款账户 › 新增账户',
      hash: '#/finance/receiving-accounts',
      opener: '.receiving-accounts__create',
      post: '/api/receiving-accounts',
      async fill() {
        const form = page.locator('.receiving-account-form')
        await form.locator('.receiving-account-form__alias input').fill('重试测试户')
        await form.locator('.receiving-account-form__bank input').fill('招商银行')
        await form.locator('.receiving-account-form__holder input').fill('北京青禾国际旅行社有限公司')
        await form.locator('.receiving-account-form__number input').fill('6225880000009912')
      },
      save: () => page.locator('.receiving-account-form__save'),
      done: '收款账户已创建',
      records: async () => (await api(`receiving-accounts?keyword=${encodeURIComponent('重试测试户')}&per_page=100`)).data.filter((a) => a.account_alias === '重试测试户'),
    },
    {
      name: '员工管理 › 添加员工',
      hash: '#/enterprise/employees',
      opener: '.employee-page__create',
      post: '/api/employees',
      async fill() {
        const form = page.locator('.employee-editor').first()
        await field(form, '姓名').locator('input').fill('重试员工')
        await field(form, '电话').locator('input').fill('13900009912')
        await field(form, '身份证号').locator('input').fill('11010519900307123x')
        await field(form, '姓名').locator('input').click()
        await choose(field(form, '部门'), '销售部')
        await choose(field(form, '所属门店'), '海淀', { multiple: true })
        await choose(field(form, '角色'), '')
      },
      save: () => page.locator('.employee-editor__confirm').first(),
      done: '员工创建成功',
      records: async () => (await api(`employees?name=${encodeURIComponent('重试员工')}&per_page=100`)).data.filter((e) => e.name === '重试员工'),
    },
    {
      name: '门店管理 › 创建门店',
      hash: '#/enterprise/stores',
      opener: '.store-page__create',
      post: '/api/stores',
      fill: () => page.locator('.store-editor').getByPlaceholder('例如：城东门店').fill('重试门店'),
      save: () => page.locator('.store-editor__confirm').first(),
      done: '门店创建成功',
      records: async () => (await api('stores')).filter((s) => s.store_name === '重试门店'),
    },
    {
      name: '部门管理 › 添加部门',
      hash: '#/enterprise/departments',
      opener: '.department-page__create',
      post: '/api/departments',
      fill: () => page.locator('.department-editor').getByPlaceholder('请输入部门名称，如：销售部').fill('重试部门'),
      save: () => page.locator('.department-editor__confirm').first(),
      done: '部门创建成功',
      records: async () => (await api('departments')).filter((d) => d.name === '重试部门'),
    },
    {
      name: '支持工单 › 提交工单',
      hash: '#/enterprise/tickets',
      opener: '.ticket-page__create',
      post: '/api/tickets',
      async fill() {
        const form = page.locator('.ticket-submit')
        await form.getByPlaceholder('请简要描述问题').fill('重试工单')
        await form.getByPlaceholder('请描述问题背景、影响范围和复现方式').fill('保存后没有回音，再点了一次')
      },
      save: () => page.locator('.ticket-submit__confirm').first(),
      done: '工单提交成功',
      records: async () => (await api('tickets?per_page=100')).data.filter((t) => t.title === '重试工单'),
    },
    {
      name: '工作报表 › 提交',
      hash: '#/office/reports',
      post: '/api/work-reports',
      async fill() {
        await page.locator('.work-reports__title input').fill('重试报表')
        await page.locator('.work-reports__summary textarea').fill('提交后没有回音，再点了一次')
      },
      save: () => page.locator('.work-reports__submit'),
      done: '工作报表已提交',
      records: async () => (await api('work-reports?per_page=100')).data.filter((r) => r.title === '重试报表'),
    },
  ]

  for (const c of CASES) {
    test(c.name, async () => {
      ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
      await page.goto(`${run.site.url}/#/`)
      await page.getByPlaceholder('用户名或手机号').fill('admin')
      await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
      await page.getByRole('button', { name: '登录' }).click()
      await page.locator('.sidebar-menu').waitFor()
      const login = await fetch(`${run.service.url}/api/users/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
      })
      token = (await login.json()).data.token

      await page.goto(`${run.site.url}/${c.hash}`)
      // a form in its own dialog opens; one that is part of the page is there already
      if (c.opener) await page.locator(c.opener).click()
      await c.fill()
      await checkLayout(page, `retry-${c.post.split('/').pop()}-dialog-browser`)

      // the first creation is held at the stand-in; its answer is then lost on the way back
      await run.ctl.rule({ method: 'POST', path: c.post, holdUntilReleased: true, times: 1 })
      let lost = false
      await page.route(`${run.service.url}${c.post}`, async (route) => {
        if (lost || route.request().method() !== 'POST') return route.continue()
        lost = true
        await route.fetch().catch(() => undefined)
        await route.abort('connectionreset')
      })
      const writes = async () => (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === c.post)
      await c.save().click()
      await settled('the held creation', async () => assert.equal((await writes()).length, 1))
      // pressed while it is held: the form is busy and sends nothing
      await c.save().click({ force: true })
      await run.ctl.release()
      await toastShown(page, OFFLINE)
      assert.equal((await c.records()).length, 1, 'the first creation was made')

      await c.save().click()
      await toastShown(page, c.done)
      // the retry goes out after the press made while busy: with the retry answered, a write of that press would be in the log
      assert.equal((await writes()).length, 2, 'nothing sent while busy: the first and the retry')
      assert.equal((await c.records()).length, 1, 'the retry made nothing more')
      await page.unroute(`${run.service.url}${c.post}`)
      await run.ctl.clearRules()
    })
  }
})
