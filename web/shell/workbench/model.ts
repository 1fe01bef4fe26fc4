// What the workbench shows, derived from the server's answers: store options,
// todos and schedules, table rows, reminders, figure cards and drill-downs.
import { businessClock, businessDateOf } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import type { LocationQueryRaw } from 'vue-router'
import type { Answer, FinancialRecord, TodoRecord } from './api'
import { PERIOD_PREFIX, type Tone, type WorkbenchPeriod, type WorkbenchType } from './config'
import { nextWeekRange, type DateRange } from './dates'
import { formatRate, num, percentValue } from './format'

const text = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : ''

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const t = text(value).trim()
    if (t) return t
  }
  return ''
}

function obj(value: unknown): Answer {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Answer) : {}
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : []
}

// ---- store options ----

export interface StoreOption {
  label: string
  value: string
}

export interface StoreOptions {
  /** Headed by the `all` entry. */
  options: StoreOption[]
  /** The user's primary store, else a primary store, else the first; `all` without stores. */
  defaultStore: string
}

export function buildStoreOptions(answer: unknown, type: WorkbenchType): StoreOptions {
  const raw = (Array.isArray(answer) ? answer : list(obj(answer).items)).map(obj)
  const active = raw.filter((store) => text(store.status).toLowerCase() !== 'disabled')
  const hasUserPrimary = active.some((store) => store.is_current_user_primary === true)
  const first = (store: Answer) => (hasUserPrimary ? store.is_current_user_primary === true : store.is_primary === true)
  const ordered = active
    .map((store, index) => ({ store, index }))
    .sort((a, b) => Number(first(b.store)) - Number(first(a.store)) || num(a.store.sort) - num(b.store.sort) || a.index - b.index)
    .map(({ store }) => store)
  const entries = ordered
    .map((store) => ({ store, option: { label: firstText(store.store_name, store.name), value: firstText(store.store_id, store.id) } }))
    .filter(({ option }) => option.label && option.value)
  const pick =
    entries.find(({ store }) => store.is_current_user_primary === true) ??
    entries.find(({ store }) => store.is_primary === true) ??
    entries[0]
  return {
    options: [{ label: type === 'store' ? '全部授权门店' : '全部门店', value: 'all' }, ...entries.map(({ option }) => option)],
    defaultStore: pick ? pick.option.value : 'all',
  }
}

/** The store choice after the options changed (or the type did). */
export function resolveStoreChoice(type: WorkbenchType, current: string, stores: StoreOptions): string {
  if (type === 'store' && current === 'all') return stores.defaultStore
  if (current !== 'all' && !stores.options.some((option) => option.value === current)) {
    return type === 'store' ? stores.defaultStore : 'all'
  }
  return current
}

// ---- todos and schedules ----

export type TodoPriority = 'low' | 'medium' | 'high' | 'urgent'

export interface Todo {
  id: string
  title: string
  description: string
  completed: boolean
  readonly: boolean
  due_date: string
  priority: string
}

export function normalizeTodo(record: TodoRecord): Todo {
  return {
    id: firstText(record.id, record.todo_id),
    title: text(record.title),
    description: text(record.description),
    completed: record.completed === true,
    readonly: record.readonly === true,
    due_date: text(record.due_date),
    priority: text(record.priority),
  }
}

export function todosFrom(answer: unknown): Todo[] {
  const items = Array.isArray(answer) ? answer : list(obj(answer).items)
  return items.map((item) => normalizeTodo(obj(item) as TodoRecord)).filter((todo) => todo.id)
}

export function todoDescription(todo: Todo): string {
  if (todo.description) return todo.description
  return todo.readonly ? '系统生成待办，不支持手动完成' : '未填写待办说明'
}

export interface ScheduleEntry {
  id: string
  date: string
  time: string
  title: string
  description: string
  status: string
  tone: Tone
}

export function scheduleFromTodo(todo: Todo): ScheduleEntry | null {
  if (!todo.due_date) return null
  const due = todo.due_date
  return {
    id: todo.id,
    date: businessDateOf(due, { empty: '' }),
    time: businessClock(due, { empty: '全天', other: '全天' }),
    title: todo.title,
    description: todoDescription(todo),
    status: todo.completed ? '已完成' : todo.readonly ? '系统任务' : '待处理',
    tone: todo.completed
      ? 'success'
      : todo.priority === 'high' || todo.priority === 'urgent'
        ? 'danger'
        : todo.priority === 'medium'
          ? 'warn'
          : 'neutral',
  }
}

export function schedulesFrom(todos: readonly Todo[]): ScheduleEntry[] {
  return todos.map(scheduleFromTodo).filter((entry): entry is ScheduleEntry => entry !== null)
}

// ---- table rows ----

export interface WorkbenchRow {
  id: string
  title: string
  subtitle: string
  subject: string
  amount: number | null
  status: string
  /** A store id (or a store name snapshot), `all` when none. */
  store: string
  storeName: string
}

function amountOf(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null
  const n = Number(value)
  return Number.isFinite(n) ? n : null
}

export function normalizeFinancialStatus(value: unknown): string {
  const status = text(value).toLowerCase()
  return status === 'confirmed' || status === 'rejected' || status === 'voided' ? status : 'pending'
}

export function isExpense(record: FinancialRecord): boolean {
  return firstText(record.type, record.record_type).toLowerCase() === 'expense'
}

export function financialRecordRow(record: FinancialRecord): WorkbenchRow {
  const expense = isExpense(record)
  const subtitle = [firstText(record.order_no), firstText(record.customer_name, record.counterparty), firstText(record.product_name)]
    .filter(Boolean)
    .join(' · ')
  const storeName = firstText(record.store_name_snapshot, record.store_name)
  return {
    id: firstText(record.record_id, record.id),
    title: firstText(record.description, record.product_name, record.project_name, record.order_no) || (expense ? '支出登记' : '收入登记'),
    subtitle: subtitle || '财务流水',
    subject: firstText(record.category_name) || (expense ? '支出' : '收入'),
    amount: amountOf(record.amount),
    status: normalizeFinancialStatus(record.status),
    store: firstText(record.store_id) || storeName || 'all',
    storeName,
  }
}

export function rankingRow(entry: Answer): WorkbenchRow {
  return {
    id: firstText(entry.employee_id),
    title: firstText(entry.employee_name, entry.name) || '未命名员工',
    subtitle: `${num(entry.order_count)} 单 · 已回款 ${formatYuan(entry.paid_amount)}`,
    subject: firstText(entry.department_name) || '未设置部门',
    amount: amountOf(entry.total_amount),
    status: percentValue(entry.conversion_rate) >= 80 ? 'high' : 'attention',
    store: 'all',
    storeName: '',
  }
}

// ---- reminders ----

export interface Reminder {
  title: string
  description: string
  tone: Tone
}

function customerName(entry: Answer): string {
  return firstText(entry.customer_name, entry.name)
}

export function employeeReminders(tasks: Answer | null, dashboard: Answer | null): Reminder[] {
  const fromTasks = tasks?.customer_alerts
  const alerts = obj(fromTasks && typeof fromTasks === 'object' ? fromTasks : dashboard?.customer_alerts)
  const reminders: Reminder[] = []
  for (const entry of list(alerts.follow_ups).slice(0, 2).map(obj)) {
    const date = firstText(entry.next_follow_date, businessDateOf(entry.next_follow_at, { empty: '' }))
    reminders.push({
      title: `${customerName(entry)}待跟进`,
      description: date ? `下次跟进日期：${date}` : '请及时补充跟进记录',
      tone: 'warn',
    })
  }
  for (const entry of list(alerts.birthdays).slice(0, 1).map(obj)) {
    const date = firstText(entry.birthday)
    reminders.push({ title: `${customerName(entry)}生日提醒`, description: date ? `生日：${date}` : '请及时发送客户关怀', tone: 'neutral' })
  }
  for (const entry of list(alerts.vip_visits).slice(0, 1).map(obj)) {
    const level = firstText(entry.level, entry.customer_level)
    reminders.push({ title: `${customerName(entry)}重点回访`, description: level ? `客户等级：${level}` : '请安排重点回访', tone: 'danger' })
  }
  return reminders
}

export function financeReminders(overview: Answer | null): Reminder[] {
  const o = overview ?? {}
  return [
    { title: '待收款提醒', description: `当前待收金额 ${formatYuan(o.pending_receivable)}`, tone: 'warn' },
    { title: '待付款提醒', description: `当前未付金额 ${formatYuan(o.unpaid_amount)}`, tone: 'warn' },
    {
      title: '团期经营风险',
      description: `亏损团期 ${num(o.loss_departure_count)} 个，风险团期 ${num(o.risk_departure_count)} 个`,
      tone: 'danger',
    },
  ]
}

export function summaryReminders(summary: Answer | null): Reminder[] {
  const operations = obj(summary?.operations)
  const reminders: Reminder[] = [
    { title: '待处理运营事项', description: `当前共有 ${num(operations.pending_total)} 项待处理`, tone: 'warn' },
    { title: '门店回款提醒', description: `逾期回款 ${num(operations.overdue_receivables)} 项`, tone: 'danger' },
  ]
  const hot = list(obj(summary?.hot_products).items).map(obj)[0]
  if (hot) reminders.push({ title: '热门线路', description: `${firstText(hot.product_name)} · ${num(hot.order_count)} 单`, tone: 'info' })
  return reminders
}

// ---- search ----

function valuesOf(item: object): string[] {
  return Object.values(item)
    .filter((value) => value !== null && value !== undefined && typeof value !== 'object')
    .map((value) => String(value).toLowerCase())
}

/** Shown when the trimmed, lower-case search text is empty or inside any of the item's values. */
export function matchesSearch(item: object, search: string): boolean {
  const needle = search.trim().toLowerCase()
  if (!needle) return true
  return valuesOf(item).some((value) => value.includes(needle))
}

// ---- drill-downs ----

export type DrillTarget =
  | 'orders'
  | 'income'
  | 'expenses'
  | 'approvals'
  | 'departures'
  | 'refunds'
  | 'receivables'
  | 'operatingReport'
  | 'customerFollowUps'

export interface DrillContext {
  range: DateRange
  /** The chosen store, none for `all`. */
  store: { id: string; name: string } | null
  now?: Date
}

export interface Navigation {
  path: string
  query: LocationQueryRaw
}

function storeQuery(context: DrillContext): LocationQueryRaw {
  return context.store ? { store_id: context.store.id, store_name: context.store.name } : {}
}

function datesQuery(context: DrillContext): LocationQueryRaw {
  return { start_date: context.range.start_date, end_date: context.range.end_date }
}

export function workbenchDrillDown(target: DrillTarget, context: DrillContext, orderStatus?: string): Navigation {
  switch (target) {
    case 'orders':
      return {
        path: '/orders',
        query: { workbench_context: 'orders', ...datesQuery(context), ...storeQuery(context), ...(orderStatus ? { status: orderStatus } : {}) },
      }
    case 'income':
    case 'expenses':
      return {
        path: '/finance/records',
        query: {
          workbench_context: 'finance-records',
          record_type: target === 'income' ? 'income' : 'expense',
          status: 'confirmed',
          ...datesQuery(context),
          ...storeQuery(context),
        },
      }
    case 'approvals':
      return { path: '/office/approvals', query: { workbench_context: 'approvals', status: 'pending' } }
    case 'departures':
      return { path: '/tour/departures', query: { workbench_context: 'departures', ...nextWeekRange(context.now) } }
    case 'refunds':
      return {
        path: '/finance/reconciliation',
        query: { workbench_context: 'refunds', tab: 'refunds', status: 'action_required', ...storeQuery(context) },
      }
    case 'receivables':
      return { path: '/finance/payment-plans', query: { workbench_context: 'receivables', ...datesQuery(context), ...storeQuery(context) } }
    case 'operatingReport':
      return {
        path: '/finance/operating-report',
        query: { workbench_context: 'operating-report', ...datesQuery(context), ...storeQuery(context) },
      }
    case 'customerFollowUps':
      return { path: '/customers', query: { workbench_context: 'customer-follow-ups', ...storeQuery(context) } }
  }
}

export type DashboardTarget =
  | 'orders'
  | 'finance'
  | 'operatingReport'
  | 'departures'
  | 'scatteredTours'
  | 'employees'
  | 'approvals'
  | 'receivables'

export function dashboardNavigation(target: DashboardTarget, context: DrillContext): Navigation {
  switch (target) {
    case 'orders':
      return { path: '/orders', query: { ...datesQuery(context), ...storeQuery(context) } }
    case 'finance':
      return workbenchDrillDown('income', context)
    case 'operatingReport':
      return workbenchDrillDown('operatingReport', context)
    case 'departures':
      return workbenchDrillDown('departures', context)
    case 'scatteredTours':
      return { path: '/scattered-tour-plans', query: {} }
    case 'employees':
      return { path: '/enterprise/employees', query: {} }
    case 'approvals':
      return workbenchDrillDown('approvals', context)
    case 'receivables':
      return { path: '/finance/payment-plans', query: { workbench_context: 'receivables', ...storeQuery(context) } }
  }
}

// ---- figure cards ----

export interface FigureCard {
  label: string
  value: string
  unit: string
  foot: string
  /** Its own note (the completion rate); cards without one show "需处理" or "正常" by tone. */
  note: string
  tone: 'warn' | 'danger' | 'neutral'
  drill: DrillTarget
  orderStatus?: string
}

export interface FigureAnswers {
  dashboard: Answer | null
  tasks: Answer | null
  finance: Answer | null
  summary: Answer | null
}

export interface Figures {
  caption: string
  cards: FigureCard[]
}

export function cardNote(card: FigureCard): string {
  return card.note || (card.tone === 'warn' ? '需处理' : '正常')
}

const countTone = (value: number): FigureCard['tone'] => (value > 0 ? 'warn' : 'neutral')

function money(label: string, value: unknown, foot: string, drill: DrillTarget, note = ''): FigureCard {
  return { label, value: formatYuan(value), unit: '', foot, note, tone: 'neutral', drill }
}

function counted(label: string, value: unknown, unit: string, foot: string, drill: DrillTarget, pending = true): FigureCard {
  const n = num(value)
  return { label, value: String(n), unit, foot, note: '', tone: pending ? countTone(n) : 'neutral', drill }
}

const SYNCING: Readonly<Record<Exclude<WorkbenchType, 'admin'>, string>> = {
  employee: '正在同步个人运营数据',
  finance: '正在同步财务汇总数据',
  store: '正在同步本店经营数据',
}

function employeeCards(period: WorkbenchPeriod, d: Answer, t: Answer): FigureCard[] {
  const rate = formatRate(d.target_completion_rate)
  if (period === 'today') {
    return [
      money('今日业绩', d.today_revenue, `本月目标 ${formatYuan(d.monthly_target)}`, 'income', rate),
      { ...counted('待确认订单', t.pending_confirm_orders, '单', `待出票 ${num(t.pending_ticket_orders)} 单`, 'orders'), orderStatus: 'pending' },
      counted('待跟进客户', t.follow_up_customers, '位', `逾期回款节点 ${num(t.overdue_receivable_nodes)} 个`, 'customerFollowUps'),
      counted('待退款事项', t.pending_refunds, '笔', `待尾款 ${num(t.pending_final_payment_orders)} 单`, 'refunds'),
    ]
  }
  if (period === 'week') {
    return [
      money('本周业绩', d.weekly_revenue, `本月业绩 ${formatYuan(d.monthly_revenue)}`, 'income', rate),
      counted('本月订单', d.monthly_orders, '单', `待确认 ${num(t.pending_confirm_orders)} 单`, 'orders', false),
      counted('待跟进客户', d.follow_up_customers, '位', `客户满意度 ${formatRate(d.customer_satisfaction)}`, 'customerFollowUps'),
      counted('待尾款订单', t.pending_final_payment_orders, '单', `待收 ${formatYuan(t.pending_final_payment_amount)}`, 'receivables'),
    ]
  }
  return [
    money('本月业绩', d.monthly_revenue, `本月目标 ${formatYuan(d.monthly_target)}`, 'income', rate),
    counted('本月订单', d.monthly_orders, '单', `任务完成率 ${formatRate(d.task_completion_rate)}`, 'orders', false),
    counted('待跟进客户', d.follow_up_customers, '位', `待确认 ${num(t.pending_confirm_orders)} 单`, 'customerFollowUps'),
    counted('待退款事项', t.pending_refunds, '笔', `逾期回款节点 ${num(t.overdue_receivable_nodes)} 个`, 'refunds'),
  ]
}

function present(value: unknown): boolean {
  return value !== null && value !== undefined && value !== ''
}

function financeCards(f: Answer): FigureCard[] {
  const expense = present(f.combined_expense) ? f.combined_expense : f.confirmed_expense
  const profit = num(f.gross_profit)
  const risks = num(f.loss_departure_count) + num(f.risk_departure_count) + num(f.pending_refunds)
  return [
    money('已确认收入', f.confirmed_income, `待收 ${formatYuan(f.pending_receivable)}`, 'income'),
    money('已确认支出', expense, `未付 ${formatYuan(f.unpaid_amount)}`, 'expenses'),
    { ...money('毛利', profit, `优惠成本 ${formatYuan(f.coupon_cost)}`, 'operatingReport'), tone: profit < 0 ? 'danger' : 'neutral' },
    counted('风险事项', risks, '项', `待退款 ${num(f.pending_refunds)} 笔`, 'refunds'),
  ]
}

function storeCards(period: WorkbenchPeriod, s: Answer): FigureCard[] {
  const p = PERIOD_PREFIX[period]
  const sales = obj(obj(s.sales_summary).summary)
  const operations = obj(s.operations)
  return [
    counted(`${p}订单`, sales.total_order_count, '单', '按已确认收款统计', 'orders', false),
    money(`${p}业绩`, sales.total_paid_amount, `订单金额 ${formatYuan(sales.total_amount)}`, 'income'),
    counted('待处理退款', operations.pending_refunds, '项', `待收尾款 ${num(operations.pending_final_payment_orders)} 单`, 'refunds'),
    counted('回款提醒', operations.overdue_receivables, '项', `待收 ${formatYuan(operations.pending_receivable)}`, 'receivables'),
  ]
}

export function buildFigures(type: WorkbenchType, period: WorkbenchPeriod, answers: FigureAnswers): Figures {
  if (type === 'admin') return { caption: '', cards: [] }
  if (type === 'employee') {
    if (!answers.dashboard || !answers.tasks) return { caption: SYNCING.employee, cards: [] }
    return { caption: '个人数据已按当前门店权限同步', cards: employeeCards(period, answers.dashboard, answers.tasks) }
  }
  if (type === 'finance') {
    if (!answers.finance) return { caption: SYNCING.finance, cards: [] }
    return { caption: `财务汇总已同步，流水按${PERIOD_PREFIX[period]}筛选`, cards: financeCards(answers.finance) }
  }
  if (!answers.summary) return { caption: SYNCING.store, cards: [] }
  return { caption: `${PERIOD_PREFIX[period]}本店经营数据已按门店权限同步`, cards: storeCards(period, answers.summary) }
}
