// A window's retry writes once, in the real program: the creation is held at
// the stand-in past the window's own time-out, 保存 is pressed again and the
// creation released; the stand-in then holds exactly one record and got one
// write. One case per kind of window that creates; a case names its confirm
// button, its time-out text and limit where they are not the action window's,
// its own opening where the window is opened from another window, and what
// ends it where the window stays open after its save.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { createRequire } from 'node:module'
import os from 'node:os'
import path from 'node:path'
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
// the tour-product window's save through the product page (10 s in the product)
const TOUR_PRODUCT_SUBMIT_MS = 6000
// a customer window's balance adjustment through main (30 s in the product)
const BALANCE_ADJUST_MS = 6000
// a goods window's action through main (30 s in the product)
const GOODS_ACTION_MS = 6000
// the employee import window's request through the employees page (30 s in the product)
const EMPLOYEE_IMPORT_MS = 6000
// the goods supplier form window's save through the goods supplier page (30 s in the product)
const GOODS_SUPPLIER_FORM_MS = 6000
// the ground-agent form window's save through the supplier page (30 s in the product)
const GROUND_AGENT_FORM_MS = 6000
// a departure cost-claim window's request through the departure page (45 s in the product)
const DEPARTURE_COST_CLAIM_MS = 6000
// a departure window's new departure through the tour product page (60 s in the product)
const DEPARTURE_CREATE_MS = 6000

/** The input of the first form item labelled `label`. */
const labelledInput = (p, label) =>
  p.driver.executeScript(
    "return [...document.querySelectorAll('.el-form-item')].find((i) => i.querySelector('.el-form-item__label')?.textContent.trim() === arguments[0])?.querySelector('input')",
    label,
  )

/** Picks `option` in the select of the form item labelled `label`. */
async function pickLabelled(p, label, option) {
  // the select of that form item, marked so the harness's one pick can name it
  await p.driver.executeScript(
    `document.querySelectorAll('[data-e2e-pick]').forEach((s) => s.removeAttribute('data-e2e-pick'))
     const item = [...document.querySelectorAll('.el-form-item')].find((i) => i.querySelector('.el-form-item__label')?.textContent.trim() === arguments[0])
     item.querySelector('.el-select').setAttribute('data-e2e-pick', '')`,
    label,
  )
  // '' picks the first option shown
  await p.choose('[data-e2e-pick]', option, { exact: option !== '' })
}

// the customer whose balance the adjustment case books on, read when its case starts
let balanceCustomer = null
// where the import case writes its workbook
let fixture = ''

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
  {
    kind: 'tour-product',
    name: '旅游线路 › 新增线路',
    hash: '#/tour/products',
    opener: '.tour-products__create',
    confirm: '.route-form__confirm',
    limitMs: TOUR_PRODUCT_SUBMIT_MS,
    post: '/api/products',
    async fill(p) {
      await p.ui.typeInto(await labelledInput(p, '线路名称'), '重试线路')
      await pickLabelled(p, '线路类型', '国内游')
      await pickLabelled(p, '长短线', '短线')
      await p.ui.typeInto(await labelledInput(p, '出发城市'), '杭州')
      await p.ui.typeInto(await labelledInput(p, '目的地'), '千岛湖')
    },
    records: async (p) => (await p.api(`products?per_page=50&keyword=${encodeURIComponent('重试线路')}`)).data.filter((r) => r.product_name === '重试线路'),
  },
  {
    kind: 'customer-detail',
    name: '客户列表 › 客户详情 › 余额记录 › 调整余额',
    hash: '#/customers',
    opener: '.customer-list__table .el-table__body-wrapper tbody tr',
    confirm: '.customer-balance-adjust__confirm',
    timeoutText: '主窗口未完成本次调整，请稍后核对余额记录',
    limitMs: BALANCE_ADJUST_MS,
    async post(p) {
      balanceCustomer = (await p.api('customers?per_page=1')).data[0]
      return `/api/customer-balances/${balanceCustomer.customer_id}/adjustments`
    },
    // the detail window from the customer's row, then its balance tab's adjustment dialog
    async open(p) {
      await p.ui.typeInto(await p.ui.css('.customer-list__keyword input'), balanceCustomer.phone)
      const row = `//div[contains(@class,'customer-list__table')]//tr[contains(@class,'el-table__row')][contains(., ${JSON.stringify(balanceCustomer.customer_name)})]`
      const only = await p.waitFor('the customer alone in the list', async () => {
        const rows = await p.driver.findElements(By.css('.customer-list__table .el-table__body-wrapper tr.el-table__row'))
        const found = await p.driver.findElements(By.xpath(row))
        return rows.length === 1 && found.length === 1 ? found[0] : null
      })
      const label = await p.openFromMain(() => p.click(only), '.customer-detail-cards')
      await p.click(await p.driver.findElement(By.xpath('//*[contains(@class,"el-tabs__item") and normalize-space(.)="余额记录"]')))
      await p.click('.customer-balance-panel__adjust')
      await p.ui.css('.customer-balance-adjust__confirm')
      return label
    },
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('.customer-balance-adjust [data-field-key="amount"] input'), '12.30')
      await p.ui.typeInto(await p.ui.css('.customer-balance-adjust [data-field-key="reason"] textarea'), '重试调账')
    },
    // the detail window stays open: its dialog closes once the adjustment is booked
    async settled(p, limitMs) {
      await p.waitFor('the adjustment dialog to close', async () => (await p.driver.findElements(By.css('.customer-balance-adjust__confirm'))).length === 0, beyondLimit(limitMs))
    },
    records: async (p) => (await p.api(`customer-balances/${balanceCustomer.customer_id}/ledgers?per_page=100`)).data.filter((l) => l.reason === '重试调账'),
  },
  {
    kind: 'goods',
    name: '盘点调整 › 新建盘点草稿',
    hash: '#/goods/stocktakes',
    opener: '.goods-centre__new-stocktake',
    confirm: '.goods-window__confirm',
    timeoutText: '主窗口未返回商品结果，请关闭后重新打开页面',
    limitMs: GOODS_ACTION_MS,
    post: '/api/goods-stocktakes',
    async fill(p) {
      await p.choose('.goods-stocktake-form__store')
      // the SKUs come through main, once the list opens
      await p.choose('.goods-stocktake-form__sku', '普洱')
      await p.ui.typeInto(await p.ui.css('.goods-stocktake-form__qty input'), '7')
      await p.ui.typeInto(await labelledInput(p, '备注'), '重试盘点')
    },
    records: async (p) => (await p.api('goods-stocktakes?per_page=100')).data.filter((s) => s.remark === '重试盘点'),
  },
  {
    kind: 'employee-import',
    name: '员工管理 › 导入员工',
    hash: '#/enterprise/employees',
    opener: '.employee-page__import',
    confirm: '.employee-import-window__import',
    timeoutText: '主窗口未完成导入请求，请关闭后重新打开页面核对数据',
    limitMs: EMPLOYEE_IMPORT_MS,
    post: '/api/employees/import',
    // the workbook chosen and checked first: the held write is the import itself
    async fill(p) {
      // the stand-in's own workbook library makes the fixture
      const ExcelJS = createRequire(new URL('../../local-service/package.json', import.meta.url))('exceljs')
      const book = new ExcelJS.Workbook()
      const sheet = book.addWorksheet('员工')
      sheet.addRow(['工号', '姓名', '性别', '手机号', '部门', '主门店', '角色', '入职日期'])
      sheet.addRow(['', '重试导入员工', '男', '13912379911', '销售部', '', '员工', '2024-05-06'])
      const file = path.join(fixture, '重试导入.xlsx')
      await writeFile(file, Buffer.from(await book.xlsx.writeBuffer()))
      await (await p.ui.css('[data-testid="employee-import-file"]')).sendKeys(file)
      await p.waitFor('the chosen file', async () => (await p.bodyText()).includes('已选择：重试导入.xlsx'))
      // 开始导入 before any check runs the check
      await p.click('.employee-import-window__import')
      await p.waitFor('the check', async () => (await p.bodyText()).includes('预校验：共 1 行，有效 1 行，错误 0 行'))
    },
    // the window stays open, showing what was imported
    async settled(p, limitMs) {
      await p.waitFor('the import', async () => (await p.bodyText()).includes('员工导入完成，共 1 条'), beyondLimit(limitMs))
    },
    records: async (p) => (await p.api(`employees?name=${encodeURIComponent('重试导入员工')}&per_page=100`)).data.filter((e) => e.name === '重试导入员工'),
  },
  {
    kind: 'goods-supplier-form',
    name: '商品供应商 › 新增供应商',
    hash: '#/goods/suppliers',
    opener: '.goods-suppliers__create',
    confirm: '.goods-supplier-window__confirm',
    limitMs: GOODS_SUPPLIER_FORM_MS,
    post: '/api/goods-suppliers',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('.goods-supplier-form__name input'), '重试商品供应商')
      await p.ui.typeInto(await p.ui.css('.goods-supplier-form__contact input'), '重试联系人')
    },
    records: async (p) => (await p.api(`goods-suppliers?keyword=${encodeURIComponent('重试商品供应商')}&per_page=100`)).data.filter((s) => s.name === '重试商品供应商'),
  },
  {
    kind: 'ground-agent-form',
    name: '供应商管理 › 添加供应商',
    hash: '#/ground-agents',
    opener: '.ground-agents__create',
    confirm: '.ground-agent-window__save',
    limitMs: GROUND_AGENT_FORM_MS,
    post: '/api/ground-agents',
    async fill(p) {
      await p.ui.typeInto(await p.ui.css('.ground-agent-form__name input'), '重试地接社')
      await p.ui.typeInto(await p.ui.css('.ground-agent-form__contact input'), '重试经理')
      await p.ui.typeInto(await p.ui.css('.ground-agent-form__phone input'), '13800009911')
    },
    records: async (p) => (await p.api(`ground-agents?keyword=${encodeURIComponent('重试地接社')}&per_page=100`)).data.filter((a) => a.name === '重试地接社'),
  },
  {
    kind: 'tour-cost-claim',
    name: '团期管理 › 经营账 › 成本报账 › 新增报账',
    hash: '#/tour/departures',
    opener: '.departure-plan__table tbody tr',
    confirm: '.cost-claim-window__submit',
    timeoutText: '主窗口未完成本次成本报账操作，请稍后核对报账记录',
    limitMs: DEPARTURE_COST_CLAIM_MS,
    post: '/api/tour-cost-claims',
    // the ledger window from the first departure's menu, its cost-claim window, then the claim form
    async open(p) {
      await p.openFromMain(async () => {
        await p.click('.departure-plan__table tbody tr:first-child .departure-plan__more')
        await p.menuItem('经营账')
      }, '.departure-ledger__claims')
      const known = await p.windows()
      await p.click('.departure-ledger__claims')
      const label = await p.newWindow(known, 'dialog-tour-cost-claim-')
      await p.click('.cost-claim-window__create')
      await p.ui.css('.cost-claim-window__supplier')
      return label
    },
    async fill(p) {
      const agents = await p.api('ground-agents?per_page=1')
      await p.choose('.cost-claim-window__supplier', agents.data[0].name, { exact: true })
      await p.ui.typeInto(await p.ui.css('.cost-claim-window__amount input'), '320')
      await p.ui.typeInto(await p.ui.css('.cost-claim-window__description textarea'), '重试报账')
      await control(p.service.url).family('tour-cost-claims', 'scan-script', { states: ['pending', 'clean'] })
      await p.driver.executeScript(`
        const input = document.querySelector('.cost-claim-window__file')
        const transfer = new DataTransfer()
        transfer.items.add(new File(['%PDF-1.4 重试'], '重试发票.pdf', { type: 'application/pdf' }))
        input.files = transfer.files
        input.dispatchEvent(new Event('change'))`)
      await p.ui.waitForText('业务凭证上传成功')
    },
    // the window stays open: back at its list once the claim is submitted
    async settled(p, limitMs) {
      await p.waitFor('the submitted claim', async () => (await p.bodyText()).includes('成本报账已提交至应付管理'), beyondLimit(limitMs))
    },
    records: async (p) => (await p.api('tour-cost-claims')).filter((c) => c.description === '重试报账'),
  },
  {
    kind: 'tour-departure',
    name: '旅游线路 › 团期 › 创建团期',
    hash: '#/tour/products',
    opener: '.tour-products__departures',
    confirm: '.departure-record__confirm',
    timeoutText: '主窗口未完成团期操作，请关闭后重新打开线路页面重试',
    limitMs: DEPARTURE_CREATE_MS,
    post: '/api/tour-departures',
    // the departure window of the first product listed, then its create form
    async open(p) {
      const label = await p.openFromMain(() => p.click('.tour-products__departures'), '.product-departures__create')
      await p.click('.product-departures__create')
      await p.ui.css('.departure-record__confirm')
      return label
    },
    async fill(p) {
      await p.ui.typeInto(await labelledInput(p, '团号'), 'RETRY-0001')
      await p.ui.typeInto(await labelledInput(p, '出发城市'), '杭州')
      await pickLabelled(p, '旅游管家', '')
    },
    // the window stays open: its create dialog closes once the departure is made
    async settled(p, limitMs) {
      await p.waitFor('the create dialog to close', async () => {
        const shown = await p.driver.findElements(By.css('.departure-record__confirm'))
        for (const button of shown) if (await button.isDisplayed()) return false
        return true
      }, beyondLimit(limitMs))
    },
    records: async (p) => (await p.api('tour-departures?keyword=RETRY-0001&per_page=100')).data.filter((d) => d.tour_code === 'RETRY-0001'),
  },
]

describe('a window retried after its time-out writes once', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, ctl

  before(async () => {
    const limits = {
      actionWindowMs: ACTION_WINDOW_MS,
      financeActionMs: FINANCE_ACTION_MS,
      intentCustomerFormMs: LEAD_FORM_MS,
      orderCreateMs: ORDER_CREATE_MS,
      tourProductSubmitMs: TOUR_PRODUCT_SUBMIT_MS,
      balanceAdjustMs: BALANCE_ADJUST_MS,
      goodsActionMs: GOODS_ACTION_MS,
      employeeImportMs: EMPLOYEE_IMPORT_MS,
      goodsSupplierFormMs: GOODS_SUPPLIER_FORM_MS,
      groundAgentFormMs: GROUND_AGENT_FORM_MS,
      departureCostClaimMs: DEPARTURE_COST_CLAIM_MS,
      departureCreateMs: DEPARTURE_CREATE_MS,
    }
    program = await signedInProgram({ username: 'admin', desktop: { limits } })
    ctl = control(program.service.url)
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-window-retries-'))
  })
  after(async () => {
    if (program) await program.stop()
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })

  for (const c of CASES) {
    const confirm = c.confirm ?? '.action-window__confirm'
    const limitMs = c.limitMs ?? ACTION_WINDOW_MS
    test(`${c.kind} window: ${c.name}`, async () => {
      const p = program
      await p.backToMain()
      await p.go(c.hash, c.opener)
      const post = typeof c.post === 'function' ? await c.post(p) : c.post
      assert.equal((await c.records(p)).length, 0)
      await ctl.clearRequests()
      const writes = async () => (await ctl.requests()).filter((r) => r.method === 'POST' && r.path === post)
      await ctl.rule({ method: 'POST', path: post, holdUntilReleased: true, times: 1 })
      try {
        const label = c.open ? await c.open(p) : await p.openFromMain(() => p.click(c.opener), confirm)
        await c.fill(p)
        await checkLayout(p.driver, `retry-${post.split('/').pop()}-window`)

        await p.click(confirm)
        await p.waitFor('the held creation', async () => (await writes()).length === 1)
        await p.waitFor('the time-out text', async () => (await p.bodyText()).includes(c.timeoutText ?? TIMEOUT_TEXT), beyondLimit(limitMs))
        await p.click(confirm)
        await ctl.release()
        if (c.settled) await c.settled(p, limitMs)
        else await p.closedWindow(label, beyondLimit(limitMs))
      } finally {
        await ctl.clearRules()
        await ctl.release()
      }
      assert.equal((await c.records(p)).length, 1)
      assert.equal((await writes()).length, 1, 'one write reached the stand-in')
    })
  }
})
