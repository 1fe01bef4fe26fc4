// The order correction from finance: the form filled from the order, its checks in order and
// the body of only the fields that differ from the loaded order, with the reason.

export interface CorrectionForm {
  customer_name: string
  contact_person: string
  contact_phone: string
  product_name: string
  destination: string
  order_date: string
  departure_date: string
  return_date: string
  total_amount: number
  cost_amount: number
  deposit_amount: number
  deposit_ticket_no: string
  group_fee_ticket_no: string
  remark: string
  reason: string
}

export const TEXT_FIELDS = [
  'customer_name',
  'contact_person',
  'contact_phone',
  'product_name',
  'destination',
  'order_date',
  'departure_date',
  'return_date',
  'deposit_ticket_no',
  'group_fee_ticket_no',
  'remark',
] as const
export const MONEY_FIELDS = ['total_amount', 'cost_amount', 'deposit_amount'] as const
const DATE_FIELDS = new Set(['order_date', 'departure_date', 'return_date'])

const trimmed = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const finite = (v: unknown) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN
  return Number.isFinite(n) ? n : 0
}

export function correctionForm(order: Record<string, unknown>): CorrectionForm {
  const form = { reason: '' } as CorrectionForm
  for (const field of TEXT_FIELDS) {
    const value = trimmed(order[field])
    ;(form as unknown as Record<string, string>)[field] = DATE_FIELDS.has(field) ? value.slice(0, 10) : value
  }
  for (const field of MONEY_FIELDS) (form as unknown as Record<string, number>)[field] = finite(order[field])
  return form
}

const DATE = /^\d{4}-\d{2}-\d{2}$/
const twoDecimals = (n: number) => Number.isFinite(n) && n >= 0 && Math.abs(Math.round(n * 100) - n * 100) < 1e-6

/** The first problem of the form ('' when none), in the order the dialog reports them. */
export function correctionProblem(form: CorrectionForm, paidAmount: number): string {
  const reason = form.reason.trim()
  if (!reason) return '请填写订单修正原因'
  if (reason.length > 200) return '修正原因不能超过 200 字'
  if (!form.customer_name.trim() || !form.contact_phone.trim() || !form.product_name.trim()) return '客户姓名、联系电话和线路名称不能为空'
  if (!DATE.test(form.order_date)) return '请选择下单日期'
  if (form.departure_date && !DATE.test(form.departure_date)) return '团期日期格式无效'
  if (form.return_date && !DATE.test(form.return_date)) return '返程日期格式无效'
  if (!MONEY_FIELDS.every((f) => typeof form[f] === 'number' && twoDecimals(form[f]))) return '订单金额须为非负数，最多保留两位小数'
  if (!(form.total_amount > 0)) return '订单总金额须大于 0'
  if (Math.round(form.total_amount * 100) < Math.round(paidAmount * 100)) return '订单总金额不能低于已确认收款金额'
  if (Math.round(form.deposit_amount * 100) > Math.round(form.total_amount * 100)) return '定金金额不能大于订单总金额'
  return ''
}

/** Only what differs from the loaded order, then the reason; null when nothing changed. */
export function correctionBody(form: CorrectionForm, loaded: CorrectionForm): Record<string, unknown> | null {
  const body: Record<string, unknown> = {}
  for (const field of TEXT_FIELDS) if (form[field].trim() !== loaded[field].trim()) body[field] = form[field].trim()
  for (const field of MONEY_FIELDS) if (Math.round(form[field] * 100) !== Math.round(loaded[field] * 100)) body[field] = form[field]
  if (Object.keys(body).length === 0) return null
  return { ...body, correction_reason: form.reason.trim() }
}
