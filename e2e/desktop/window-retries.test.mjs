// A window's retry writes once, in the real program: the creation is held at
// the stand-in past the window's own time-out, 保存 is pressed again and the
// creation released; the stand-in then holds exactly one record and got one
// write. One case per kind of window that creates; a case names its confirm
// button, its time-out text and limit where they are not the action window's.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { control, standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { beyondLimit, e2eBinary, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable
const TIMEOUT_TEXT = '主窗口未完成本次保存，请关闭后重新打开页面核对数据'
// the action window's wait for main (30 s in the product), short here so the test need not sit it out
const ACTION_WINDOW_MS = 6000
// the finance windows' wait for the finance page (45 s in the product)
const FINANCE_ACTION_MS = 6000
// the intent-customer form's wait for the lead page (10 s in the product)
const LEAD_FORM_MS = 4000
// the role-form window's own wait (10 s in the product, short enough to sit out)
const ROLE_FORM_MS = 10_000
// the order window's wait for main (60 s in the product)
const ORDER_CREATE_MS = 6000

const CASES = [
  {
    kind: 'action',
    name: '员工管理 › 添加员工',
    hash: '#/enterprise/employees',
    opener: '.employee-page__create',
    post: '/api/employees',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('[data-field-key="name"] input'), '重试员工')
      await p.ui.typeInto(await p.ui.css('[data-field-key="phone"] input'), '13900009911')
      await p.choose('[data-field-key="gender"]', '男', { exact: true })
      await p.choose('[data-field-key="department_id"]')
      await p.choose('[data-field-key="role_id"]')
      await p.choose('[data-field-key="primary_store_id"]')
    },
    async records(p) {
      return (await p.api(`employees?name=${encodeURIComponent('重试员工')}&per_page=100`)).data.filter((e) => e.name === '重试员工')
    },
  },
  {
    kind: 'action',
    name: '收款账户 › 新增账户',
    hash: '#/finance/receiving-accounts',
    opener: '.receiving-accounts__create',
    post: '/api/receiving-accounts',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('[data-field-key="account_alias"] input'), '重试测试户')
      await p.ui.typeInto(await p.ui.css('[data-field-key="bank_name"] input'), '招商银行')
      await p.ui.typeInto(await p.ui.css('[data-field-key="account_holder"] input'), '北京青禾国际旅行社有限公司')
      await p.ui.typeInto(await p.ui.css('[data-field-key="account_no"] input'), '6225880000009911')
    },
    async records(p) {
      return (await p.api(`receiving-accounts?keyword=${encodeURIComponent('重试测试户')}&per_page=100`)).data.filter((a) => a.account_alias === '重试测试户')
    },
  },
  {
    kind: 'action',
    name: '门店管理 › 创建门店',
    hash: '#/enterprise/stores',
    opener: '.store-page__create',
    post: '/api/stores',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('[data-field-key="name"] input'), '重试门店')
    },
    records: async (p) => (await p.api('stores')).filter((s) => s.store_name === '重试门店'),
  },
  {
    kind: 'action',
    name: '部门管理 › 添加部门',
    hash: '#/enterprise/departments',
    opener: '.department-page__create',
    post: '/api/departments',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('[data-field-key="name"] input'), '重试部门')
    },
    records: async (p) => (await p.api('departments')).filter((d) => d.name === '重试部门'),
  },
  {
    kind: 'action',
    name: '薪资管理 › 新增薪资',
    hash: '#/finance/salaries',
    opener: '.payroll__create',
    post: '/api/salaries',
    async fill(p) {
      await p.choose('[data-field-key="employee_id"]')
      await p.ui.typeInto(await p.ui.css('[data-field-key="salary_month"] input'), '2030-01')
    },
    records: async (p) => (await p.api('salaries?salary_month=2030-01&per_page=100')).data,
  },
  {
    kind: 'action',
    name: '支持工单 › 提交工单',
    hash: '#/enterprise/tickets',
    opener: '.ticket-page__create',
    post: '/api/tickets',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('[data-field-key="title"] input'), '重试工单')
      await p.ui.typeInto(await p.ui.css('[data-field-key="content"] textarea'), '保存后没有回音，再点了一次')
    },
    records: async (p) => (await p.api('tickets?per_page=100')).data.filter((t) => t.title === '重试工单'),
  },
  {
    kind: 'role-form',
    name: '角色权限 › 新建角色',
    hash: '#/enterprise/roles',
    opener: '.role-page__create',
    confirm: '.role-form__confirm',
    limitMs: ROLE_FORM_MS,
    post: '/api/roles',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('input[placeholder="请输入自定义角色名称"]'), '重试角色')
      await p.click(await p.driver.findElement(By.xpath("//button[contains(@class,'role-form__group')][.//span[normalize-space(.)='门店管理']]")))
      await p.click(await p.driver.findElement(By.xpath("//div[contains(@class,'role-form__grid')]//span[normalize-space(.)='查看']")))
    },
    records: async (p) => (await p.api('roles?per_page=100')).data.filter((r) => r.name === '重试角色'),
  },
  {
    kind: 'intent-customer-form',
    name: '意向客户 › 登记意向客户',
    hash: '#/customer-leads',
    opener: '.lead-page__create',
    confirm: '.lead-window__save',
    limitMs: LEAD_FORM_MS,
    post: '/api/intent-customers',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('.lead-form-fields__name input'), '重试线索')
      await p.ui.typeInto(await p.ui.css('.lead-form-fields__phone input'), '13700009911')
    },
    records: async (p) => (await p.api(`intent-customers?keyword=${encodeURIComponent('13700009911')}`)).data,
  },
  {
    kind: 'order-create',
    name: '旅游订单 › 新增订单',
    hash: '#/orders',
    opener: '.module-page__create-order',
    confirm: '.order-create-dialog__confirm',
    timeoutText: '订单提交超时，请检查网络后使用原表单重试',
    limitMs: ORDER_CREATE_MS,
    post: '/api/orders',
    async fill(p) {
      await p.click(await p.waitFor('新客户', async () => (await p.driver.findElements(By.xpath('//label[contains(@class,"el-radio-button")][normalize-space(.)="新客户"]')))[0]))
      await p.ui.typeInto(await p.ui.css('.order-create__new-name input'), '重试订单客')
      await p.ui.typeInto(await p.ui.css('.order-create__phone input'), '13900009912')
      await p.ui.typeInto(await p.ui.css('.order-create__id-card input'), '110101199003071234')
      await p.choose('.order-create__route')
      await p.choose('.order-create__departure')
    },
    records: async (p) => (await p.api(`orders?keyword=${encodeURIComponent('重试订单客')}&per_page=10`)).data,
  },
  {
    kind: 'finance-create',
    name: '财务中心 › 新增收支',
    hash: '#/finance/records',
    opener: '.finance-center__create',
    confirm: '.finance-record-create__confirm',
    timeoutText: '主窗口未完成本次财务操作，请关闭后重新打开页面核对数据',
    limitMs: FINANCE_ACTION_MS,
    post: '/api/financial-records',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('.finance-record-create__category input'), '其他收入')
      await p.ui.typeInto(await p.ui.css('.finance-record-create__amount input'), '88.5')
      await p.ui.typeInto(await p.ui.css('.finance-record-create__summary textarea'), '重试登记的收入')
    },
    records: async (p) =>
      (await p.api(`financial-records?per_page=50&keyword=${encodeURIComponent('重试登记的收入')}`)).data.filter((r) => String(r.description ?? '').includes('重试登记的收入') || r.remark === '重试登记的收入'),
  },
]

describe('a window retried after its time-out writes once', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, ctl

  before(async () => {
    program = await signedInProgram({ username: 'admin', desktop: { limits: { actionWindowMs: ACTION_WINDOW_MS, financeActionMs: FINANCE_ACTION_MS, intentCustomerFormMs: LEAD_FORM_MS, orderCreateMs: ORDER_CREATE_MS } } })
    ctl = control(program.service.url)
  })
  after(async () => {
    if (program) await program.stop()
  })

  for (const c of CASES) {
    const confirm = c.confirm ?? '.action-window__confirm'
    const limitMs = c.limitMs ?? ACTION_WINDOW_MS
    test(`${c.kind} window: ${c.name}`, async () => {
      const p = program
      await p.backToMain()
      await p.go(c.hash, c.opener)
      assert.equal((await c.records(p)).length, 0)
      await ctl.clearRequests()
      const writes = async () => (await ctl.requests()).filter((r) => r.method === 'POST' && r.path === c.post)
      await ctl.rule({ method: 'POST', path: c.post, holdUntilReleased: true, times: 1 })
      try {
        const label = await p.openFromMain(() => p.click(c.opener), confirm)
        await c.fill(p)
        await checkLayout(p.driver, `retry-${c.post.split('/').pop()}-window`)

        await p.click(confirm)
        await p.waitFor('the held creation', async () => (await writes()).length === 1)
        await p.waitFor('the time-out text', async () => (await p.bodyText()).includes(c.timeoutText ?? TIMEOUT_TEXT), beyondLimit(limitMs))
        await p.click(confirm)
        await ctl.release()
        await p.closedWindow(label, beyondLimit(limitMs))
      } finally {
        await ctl.clearRules()
        await ctl.release()
      }
      assert.equal((await c.records(p)).length, 1)
      assert.equal((await writes()).length, 1, 'one write reached the stand-in')
    })
  }
})
