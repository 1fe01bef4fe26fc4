// Sales task progress, target texts, save checks and bodies, and the detail-query checks.
import { describe, expect, test } from 'vitest'
import {
  completion,
  detailQueryProblem,
  followupSummary,
  loadTaskProgress,
  progressText,
  salesSummary,
  taskChoiceLabel,
  taskFormOf,
  taskProgress,
  taskSaveProblem,
  taskWriteBody,
  targetText,
  TEXT_TASK_INCOMPLETE,
  type ServerSalesTask,
  type TaskForm,
} from '../../../enterprise/employees/salesTasks'

const orders = (count: number | string, product_id = 'p1', product_name = ''): ServerSalesTask => ({
  task_id: 't', task_name: '线路冲刺', target_type: 'product_order_count', target_order_count: count, product_id, product_name, start_date: '2026-03-01', end_date: '2026-03-31',
})
const sales = (amount: number | string): ServerSalesTask => ({ task_id: 'a', task_name: '季度销售', target_type: 'amount', target_amount: amount, start_date: '2026-01-01', end_date: '2026-03-31' })

describe('task progress', () => {
  test.each([
    ['37 of 100 orders', orders(100), { order_count: 37, total_amount: 99999 }, 37, '37 / 100 单'],
    ['a ￥0 target', sales(0), { total_amount: 500 }, 0, '￥500.00 / ￥0.00'],
    ['￥1,500 against ￥1,000', sales(1000), { total_amount: 1500 }, 100, '￥1,500.00 / ￥1,000.00'],
    ['a third, to two decimals', sales('300'), { total_amount: '100' }, 33.33, '￥100.00 / ￥300.00'],
    ['unknown kind reads as amount', { ...sales(200), target_type: 'visits' }, { total_amount: 50, order_count: 9 }, 25, '￥50.00 / ￥200.00'],
    ['broken statistics count as none', orders(10), { order_count: 'x' }, 0, '0 / 10 单'],
  ])('%s', (_name, task, stats, percent, text) => {
    const p = taskProgress(task, stats)
    expect(p.completion).toBe(percent)
    expect(progressText(p)).toBe(text)
  })

  test('completion bounds', () => {
    expect([completion(1, 0), completion(1, -5), completion(0, 3), completion(2, 3), completion(5, 3)]).toEqual([0, 0, 0, 66.67, 100])
  })

  test.each([
    [sales(1000), [], '销售额 ￥1,000.00'],
    [orders(12, 'p1', '云南六日游'), [], '云南六日游 12 单'],
    [orders(12, 'p2'), [{ id: 'p2', name: '西藏八日' }], '西藏八日 12 单'],
    [orders(12, 'p3'), [], '指定线路 12 单'],
  ])('target of %j', (task, products, text) => {
    expect(targetText(task, products)).toBe(text)
  })

  test('one task without dates or product fails the whole load; otherwise each is asked with its range', async () => {
    const asked: Record<string, string>[] = []
    const statistics = async (q: Record<string, string>) => {
      asked.push(q)
      return { total_amount: 10, order_count: 1 }
    }
    await expect(loadTaskProgress('e1', [sales(10), { ...sales(10), end_date: '' }], statistics)).rejects.toThrow(TEXT_TASK_INCOMPLETE)
    await expect(loadTaskProgress('e1', [orders(5, '')], statistics)).rejects.toThrow(TEXT_TASK_INCOMPLETE)
    expect(asked).toEqual([])
    const done = await loadTaskProgress('e1', [sales(10), orders(5)], statistics)
    expect(done.map((p) => p.completion)).toEqual([100, 20])
    expect(asked).toEqual([
      { handler_id: 'e1', start_date: '2026-01-01', end_date: '2026-03-31' },
      { handler_id: 'e1', start_date: '2026-03-01', end_date: '2026-03-31', product_id: 'p1' },
    ])
  })
})

describe('task form', () => {
  const form = (extra: Partial<TaskForm> = {}): TaskForm => ({ ...taskFormOf(null, new Date('2026-05-01T23:30:00-05:00')), task_name: '五月', target_value: 10, ...extra })

  test('a new form starts on the agency\'s today; an existing task fills its target', () => {
    expect(taskFormOf(null, new Date('2026-05-01T23:30:00-05:00'))).toMatchObject({ start_date: '2026-05-02', end_date: '2026-05-02', target_type: 'amount', target_value: null })
    // 01:30 on 17 December in Shanghai, still the 16th in UTC
    expect(taskFormOf(null, new Date('2026-12-16T17:30:00Z'))).toMatchObject({ start_date: '2026-12-17', end_date: '2026-12-17' })
    expect(taskFormOf(orders('8'))).toMatchObject({ task_id: 't', target_type: 'product_order_count', target_value: 8, product_id: 'p1' })
  })

  test.each<[string, Partial<TaskForm>, string, string]>([
    ['complete', {}, '', ''],
    ['no target', { target_value: null }, '请完整填写任务名称、目标值和考核日期', '请填写任务目标'],
    // the dialog no longer turns 0 into 1: it refuses it
    ['zero target', { target_value: 0 }, '请完整填写任务名称、目标值和考核日期', '目标值不能小于 1'],
    ['fractional order count', { target_type: 'product_order_count', product_id: 'p1', target_value: 2.5 }, '', '目标值必须是整数'],
    ['no name', { task_name: ' ' }, '请完整填写任务名称、目标值和考核日期', '请完整填写任务名称和考核日期'],
    ['no end date', { end_date: '' }, '请完整填写任务名称、目标值和考核日期', '请完整填写任务名称和考核日期'],
    ['orders without product', { target_type: 'product_order_count' }, '请选择指定线路', '请选择指定线路'],
  ])('save check: %s', (_name, extra, fromWindow, fromDialog) => {
    expect(taskSaveProblem(form(extra), 'window')).toBe(fromWindow)
    expect(taskSaveProblem(form(extra), 'dialog')).toBe(fromDialog)
  })

  test('the body clears the fields of the other kind and names the product from the list', () => {
    const products = [{ id: 'p1', name: '云南六日游' }]
    expect(taskWriteBody(form({ target_value: 1234.567, product_id: 'p1' }), products)).toEqual({
      task_name: '五月', start_date: '2026-05-02', end_date: '2026-05-02', target_type: 'amount', target_amount: 1234.57,
      product_id: '', product_name: '', target_order_count: 0, remark: '',
    })
    expect(taskWriteBody(form({ target_type: 'product_order_count', target_value: 7, product_id: 'p1' }), products)).toMatchObject({
      target_amount: 0, product_id: 'p1', product_name: '云南六日游', target_order_count: 7,
    })
    expect(taskChoiceLabel(orders(1))).toBe('线路冲刺（截止 2026-03-31）')
  })
})

describe('detail query checks', () => {
  const views = ['employee.view', 'employee.sales_statistics_view']
  const all = (code: string) => ['employee.view', 'employee.sales_statistics_view', 'order.view', 'customer.view'].includes(code)
  const q = (extra: Record<string, unknown> = {}) => ({ kind: 'sales', page: 1, pageSize: 20, startDate: '', endDate: '', ...extra })
  test.each<[string, Record<string, unknown>, (c: string) => boolean, string]>([
    ['a valid query', q(), all, ''],
    ['a date range', q({ startDate: '2026-01-01', endDate: '2026-01-01' }), all, ''],
    ['sales without the statistics right', q(), (c) => c === 'employee.view' || c === 'customer.view', '当前账号暂无查看此员工明细权限'],
    ['sales without the order list', q(), (c) => c !== 'order.view' && all(c), '当前账号暂无查看此员工明细权限'],
    ['follow-ups without customer.view', q({ kind: 'followup' }), (c) => c !== 'customer.view' && all(c), '当前账号暂无查看此员工明细权限'],
    ['no view right at all', q({ kind: 'followup' }), (c) => c === 'customer.view', '当前账号暂无查看此员工明细权限'],
    ['an unknown kind', q({ kind: 'orders' }), all, '无效的员工明细类型'],
    ['page size 30', q({ pageSize: 30 }), all, '无效的分页参数'],
    ['page 0', q({ page: 0 }), all, '无效的分页参数'],
    ['a fractional page', q({ page: 1.5 }), all, '无效的分页参数'],
    ['start after end', q({ startDate: '2026-02-01', endDate: '2026-01-31' }), all, '请选择有效的日期范围'],
    ['a date with time', q({ startDate: '2026-02-01T00:00' }), all, '请选择有效的日期范围'],
  ])('%s', (_name, values, can, problem) => {
    expect(detailQueryProblem(values, can, views)).toBe(problem)
  })

  test('summaries', () => {
    expect(salesSummary({ total_count: 3, total_amount: 1200, paid_amount: '600.5' }).map((s) => s.value)).toEqual(['3', '￥1,200.00', '￥600.50'])
    expect(followupSummary({}).map((s) => `${s.label}${s.value}`)).toEqual(['负责客户0', '跟进次数0', '待跟进客户0'])
  })
})
