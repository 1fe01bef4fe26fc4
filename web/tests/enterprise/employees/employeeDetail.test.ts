// The employee detail description and the main window's answer to its sub-table queries.
import { describe, expect, test } from 'vitest'
import { answerDetailQuery, detailRows, drawerTabs, employeeDetailPayload, type DetailDeps } from '../../../enterprise/employees/employeeDetail'
import { taskProgress } from '../../../enterprise/employees/salesTasks'

const employee = { employee_id: 'e1', name: '李雷', department_name: '销售部', role_name: '员工', store_ids: ['s1', 's2'], status: 'active', user_id: 'u1', username: 'lilei' }

describe('detail description', () => {
  const has = (...codes: string[]) => (code: string) => codes.includes(code)
  const payload = (can: (c: string) => boolean, extra: Record<string, unknown> = {}) =>
    employeeDetailPayload({ ...employee, ...extra }, { can, storeName: (id) => ({ s1: '朝阳总店', s2: '海淀门店' })[id] ?? '', tasks: [taskProgress({ task_name: '冲刺', target_type: 'amount', target_amount: 100, end_date: '2026-03-31' }, { total_amount: 40 })], products: [], taskActions: true })

  test('with employee.view and customer.view only: follow-ups and the tasks tab without actions', () => {
    const p = payload(has('employee.view', 'customer.view'))
    expect(p.tabs?.map((t) => t.key)).toEqual(['followup', 'tasks'])
    expect(p.tabs?.[1]?.description).toBe('当前账号暂无维护销售任务权限。')
    expect(p.secondaryActions).toEqual([])
  })

  test('every right: the three tabs, the task actions and the task snapshot', () => {
    const p = payload(has('employee.view', 'customer.view', 'employee.sales_statistics_view', 'order.view', 'employee.sales_task'))
    expect(p.tabs?.map((t) => t.key)).toEqual(['sales', 'followup', 'tasks'])
    expect(p.secondaryActions).toEqual(['发布销售任务', '编辑销售任务', '删除销售任务'])
    expect(p.tabs?.[2]?.tables?.[0]?.rows).toEqual([{ task: '冲刺', target: '销售额 ￥100.00', progress: '40 / 100', end: '2026-03-31' }])
    expect([p.title, p.subtitle, p.tone, p.tags]).toEqual(['李雷 · 员工详情', '销售部 · 员工', 'success', ['在职', '已激活']])
    const fields = Object.fromEntries(p.sections[0]!.fields.map((f) => [f.label, f.value]))
    expect([fields['所属门店'], fields['登录账号'], fields['员工编号'], fields['电子邮箱']]).toEqual(['朝阳总店、海淀门店', 'lilei', 'e1', '-'])
  })

  test('a resigned employee without account or stores', () => {
    const p = payload(has('employee.view'), { status: 'resigned', user_id: '', username: '', store_ids: [], primary_store_name: '', department_name: '' })
    expect([p.tone, p.tags, p.subtitle]).toEqual(['info', ['离职', '未开通'], '未分配部门 · 员工'])
    expect(Object.fromEntries(p.sections[0]!.fields.map((f) => [f.label, f.value]))['所属门店']).toBe('-')
  })
})

describe('drawer tabs by right', () => {
  test.each([
    [['employee.view', 'customer.view'], ['基础信息', '跟进统计']],
    [['employee.sales_task'], ['基础信息', '任务分配']],
    [['employee.view', 'employee.sales_statistics_view', 'order.view', 'customer.view', 'employee.sales_task'], ['基础信息', '工作内容统计', '跟进统计', '任务分配']],
    // the statistics tab lists orders: without the order list it would be refused
    [['employee.view', 'employee.sales_statistics_view', 'employee.sales_task'], ['基础信息', '任务分配']],
  ])('%j', (codes, titles) => {
    expect(drawerTabs((c) => codes.includes(c)).map((t) => t.title)).toEqual(titles)
  })
})

describe('the page answering 查询员工明细', () => {
  function deps(user = employee) {
    const asked: Array<[string, Record<string, unknown>]> = []
    const record = (name: string, answer: unknown) => async (q: Record<string, unknown>) => {
      asked.push([name, q])
      return answer as never
    }
    const d: DetailDeps = {
      can: () => true,
      viewCodes: ['employee.view'],
      getEmployee: async (id) => (asked.push(['employee', { id }]), user),
      orders: record('orders', { data: [{ order_no: 'D1', product_name: '线路', total_amount: 88, order_date: '2026-03-02T10:00:00+08:00' }], total: 1 }),
      orderStatistics: record('orderStatistics', { total_count: 1, total_amount: 88, paid_amount: 50 }),
      customers: record('customers', { data: [], total: 0 }),
      customerStatistics: record('customerStatistics', { customer_count: 4, follow_up_count: 2, pending_count: 1 }),
    }
    return { d, asked }
  }

  test('refused before any request', async () => {
    const { d, asked } = deps()
    expect(await answerDetailQuery('e1', { kind: 'sales', page: 1, pageSize: 30, startDate: '', endDate: '' }, d)).toEqual({ success: false, message: '无效的分页参数' })
    expect(await answerDetailQuery('e1', { kind: 'sales', page: 1, pageSize: 20, startDate: '2026-02-02', endDate: '2026-02-01' }, d)).toEqual({ success: false, message: '请选择有效的日期范围' })
    expect(asked).toEqual([])
  })

  test('sales: the orders page and statistics by handler, dates only when set', async () => {
    const { d, asked } = deps()
    const answer = await answerDetailQuery('e1', { kind: 'sales', page: 2, pageSize: 10, startDate: '2026-03-01', endDate: '' }, d)
    expect(answer).toMatchObject({ success: true, message: '员工明细已加载', total: 1, summary: [{ label: '订单数', value: '1' }, { label: '订单金额', value: '￥88.00' }, { label: '已登记收款', value: '￥50.00' }] })
    expect(asked.slice(1)).toEqual([
      ['orders', { handler_id: 'e1', date_from: '2026-03-01', page: 2, per_page: 10 }],
      ['orderStatistics', { handler_id: 'e1', date_from: '2026-03-01' }],
    ])
    expect(detailRows('sales', answer.rows ?? [])).toEqual([{ order_no: 'D1', product_name: '线路', amount: '￥88.00', order_date: '2026-03-02' }])
  })

  test('follow-ups: by the account owner; without an account zeros and no customer request', async () => {
    const { d, asked } = deps()
    const answer = await answerDetailQuery('e1', { kind: 'followup', page: 1, pageSize: 20, startDate: '', endDate: '2026-04-30' }, d)
    expect(answer.summary?.map((s) => s.value)).toEqual(['4', '2', '1'])
    expect(asked.slice(1).map(([name, q]) => [name, q])).toEqual([
      ['customers', { owner_id: 'u1', last_follow_up_end: '2026-04-30', page: 1, per_page: 20 }],
      ['customerStatistics', { owner_id: 'u1', last_follow_up_end: '2026-04-30' }],
    ])
    const none = deps({ ...employee, user_id: '' })
    expect(await answerDetailQuery('e1', { kind: 'followup', page: 1, pageSize: 20, startDate: '', endDate: '' }, none.d)).toEqual({
      success: true, message: '员工明细已加载', rows: [], total: 0, summary: [{ label: '负责客户', value: '0' }, { label: '跟进次数', value: '0' }, { label: '待跟进客户', value: '0' }],
    })
    expect(none.asked.map(([name]) => name)).toEqual(['employee'])
  })
})
