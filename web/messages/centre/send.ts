// Manual sending's pure rules: the form, its key (made anew whenever the form
// changes, so only an unchanged form resubmitted reuses it), recipient modes
// and their summary, the planned time and the request body.
import type { ModuleRow } from '../../engine/modulePages'
import { randomRequestId } from '../../shell/bridge/ids'
import { serverChannels } from '../rules'

export type SendMode = 'users' | 'departments' | 'roles' | 'all_staff' | 'customers' | 'all_customers' | 'order_handlers' | 'departure_staff'

export const SEND_MODES: ReadonlyArray<{ code: SendMode; label: string }> = Object.freeze([
  { code: 'users', label: '指定员工' },
  { code: 'departments', label: '指定部门' },
  { code: 'roles', label: '指定角色' },
  { code: 'all_staff', label: '全店员工' },
  { code: 'customers', label: '指定客户' },
  { code: 'all_customers', label: '全店客户' },
  { code: 'order_handlers', label: '订单负责人' },
  { code: 'departure_staff', label: '团期相关员工' },
])

export interface SendForm {
  templateID: string
  typeID: string
  channels: string[]
  scheduledAt: string
  title: string
  content: string
  targetMode: SendMode
  userIDs: string[]
  departmentIDs: string[]
  roleIDs: string[]
  customerIDs: string[]
  orderIDs: string[]
  departureIDs: string[]
}

export const emptySendForm = (): SendForm => ({
  templateID: '', typeID: '', channels: ['inbox'], scheduledAt: '', title: '', content: '', targetMode: 'users',
  userIDs: [], departmentIDs: [], roleIDs: [], customerIDs: [], orderIDs: [], departureIDs: [],
})

export const newSendKey = (): string => `desktop-message:${randomRequestId()}`

/** The form's values in one text: a different text means a different send. */
export const sendSignature = (form: SendForm): string => JSON.stringify(form)

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

/** What choosing a template copies into the form: its type, channels, title and content. */
export function applyTemplate(form: SendForm, template: ModuleRow | undefined, types: readonly ModuleRow[]): SendForm {
  if (!template) return { ...form, templateID: '' }
  const typeID = text(template.type_id) || text(types.find((t) => t.title === template.message_type)?.id)
  return {
    ...form,
    templateID: text(template.id),
    typeID,
    channels: Array.isArray(template.channels) ? template.channels.map(text) : form.channels,
    title: text(template.title),
    content: text(template.content),
  }
}

/** `YYYY-MM-DD HH:mm:ss` as a Shanghai time for the server; empty stays empty (now). */
export function scheduledAtText(value: string): string {
  const v = value.trim()
  const m = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}:\d{2})$/.exec(v)
  return m ? `${m[1]}T${m[2]}+08:00` : ''
}

/** An order as a recipient choice. */
export interface OrderChoice {
  id: string
  label: string
  departureId: string
  departureLabel: string
  handler: string
}

export function orderChoice(order: Record<string, unknown>): OrderChoice {
  const id = text(order.order_id) || text(order.id)
  const handler = text(order.handler_name) || text(order.owner)
  return {
    id,
    label: `${text(order.order_no) || text(order.title)} · ${text(order.customer_name) || text(order.customer)}`,
    departureId: text(order.departure_id),
    departureLabel: `${text(order.departure_name) || text(order.product_name) || text(order.departure_id)} · ${handler || '未分配'}`,
    handler,
  }
}

export type CustomerCount = { state: 'idle' | 'loading' } | { state: 'known'; count: number } | { state: 'failed'; message: string }

/** The count answer: a non-negative safe integer, else the refusal. */
export function customerCountOf(answer: unknown): number {
  const n = answer && typeof answer === 'object' ? (answer as { recipient_count?: unknown }).recipient_count : undefined
  if (typeof n !== 'number' || !Number.isSafeInteger(n) || n < 0) throw new Error('客户接收人数响应无效')
  return n
}

export interface RecipientSources {
  employees: readonly ModuleRow[]
  departments: readonly ModuleRow[]
  roles: readonly ModuleRow[]
  /** The customers the picker reports as chosen. */
  customers: ReadonlyArray<{ id: string; name: string }>
  /** The chosen orders of either order mode. */
  orders: ReadonlyMap<string, OrderChoice>
  customerCount: CustomerCount
}

const namesOf = (rows: readonly ModuleRow[], ids: readonly string[], field: string) =>
  ids.map((id) => rows.find((r) => text(r.id) === id)).filter((r): r is ModuleRow => !!r).map((r) => text(r[field]) || text(r.title))

/** The label and expected count of the chosen recipients. */
export function recipientSummary(form: SendForm, s: RecipientSources): { label: string; count: number } {
  const join = (names: string[]) => names.filter(Boolean).join('、')
  switch (form.targetMode) {
    case 'users':
      return { label: join(namesOf(s.employees, form.userIDs, 'employee_name')), count: form.userIDs.length }
    case 'customers':
      return { label: join(s.customers.filter((c) => form.customerIDs.includes(c.id)).map((c) => c.name)), count: form.customerIDs.length }
    case 'departments': {
      const n = s.employees.filter((e) => form.departmentIDs.includes(text(e.department_id) || text(e.department))).length
      return { label: join(namesOf(s.departments, form.departmentIDs, 'department_name')), count: n || form.departmentIDs.length }
    }
    case 'roles': {
      const n = s.employees.filter((e) => form.roleIDs.includes(text(e.role_id) || text(e.role))).length
      return { label: join(namesOf(s.roles, form.roleIDs, 'role_name')), count: n || form.roleIDs.length }
    }
    case 'all_staff':
      return { label: '全店员工', count: Math.max(1, s.employees.length) }
    case 'all_customers': {
      const c = s.customerCount
      if (c.state === 'known') return { label: '全店客户', count: c.count }
      if (c.state === 'failed') return { label: c.message, count: 0 }
      return { label: '全店客户（正在统计）', count: 0 }
    }
    case 'order_handlers':
    case 'departure_staff': {
      const ids = form.targetMode === 'order_handlers' ? form.orderIDs : form.departureIDs
      const chosen = ids.map((id) => s.orders.get(id)).filter((o): o is OrderChoice => !!o)
      const handlers = new Set(chosen.map((o) => o.handler).filter(Boolean))
      const labels = chosen.map((o) => (form.targetMode === 'order_handlers' ? o.label : o.departureLabel))
      return { label: join(labels), count: handlers.size || ids.length }
    }
  }
}

export const SEND_INCOMPLETE = '请补齐消息类型、内容、渠道与有效接收范围'

/**
 * The send body. The departure mode chooses orders; the server expects the
 * ids of their departures, each once.
 */
export function sendBody(form: SendForm, key: string, orders: ReadonlyMap<string, OrderChoice>) {
  const departureIds = [...new Set(form.departureIDs.map((id) => orders.get(id)?.departureId ?? '').filter(Boolean))]
  const planned = scheduledAtText(form.scheduledAt)
  return {
    ...(form.templateID ? { template_id: form.templateID } : {}),
    type_id: form.typeID,
    title: form.title.trim(),
    content: form.content.trim(),
    channels: serverChannels(form.channels),
    targets: [
      {
        mode: form.targetMode,
        user_ids: [...form.userIDs],
        department_ids: [...form.departmentIDs],
        role_ids: [...form.roleIDs],
        customer_ids: [...form.customerIDs],
        order_ids: [...form.orderIDs],
        departure_ids: departureIds,
      },
    ],
    ...(planned ? { scheduled_at: planned } : {}),
    idempotency_key: key,
  }
}

/** Why the form cannot be sent, or null. */
export function sendProblem(form: SendForm, count: number): string | null {
  if (!form.typeID || !form.content.trim() || form.channels.length === 0 || count <= 0) return SEND_INCOMPLETE
  return null
}
