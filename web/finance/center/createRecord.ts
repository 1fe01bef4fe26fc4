// The new ledger record: the form's checks and the body the page sends.
import { text } from '../rows'

export interface FinanceRecordForm {
  type: 'income' | 'expense'
  category: string
  amount: number | null
  recordDate: string
  productName: string
  departureName: string
  ticketNo: string
  summary: string
}

export const emptyRecordForm = (defaultDate: string): FinanceRecordForm => ({
  type: 'income',
  category: '',
  amount: null,
  recordDate: defaultDate,
  productName: '',
  departureName: '',
  ticketNo: '',
  summary: '',
})

export const RECORD_FORM_INCOMPLETE = '请填写类型、分类、金额和账目摘要'

/** The form handed over (category and summary trimmed), or the warning. */
export function checkRecordForm(form: FinanceRecordForm): { form: FinanceRecordForm } | { warning: string } {
  const category = form.category.trim()
  const summary = form.summary.trim()
  if (!(typeof form.amount === 'number' && form.amount > 0) || !category || !summary) return { warning: RECORD_FORM_INCOMPLETE }
  return { form: { ...form, category, summary } }
}

export function recordCreateBody(form: FinanceRecordForm, store: { id: string; name: string }, idempotencyKey: string) {
  return {
    type: form.type,
    idempotency_key: idempotencyKey,
    source_service: 'enterprise-desktop-2.0',
    store_id: store.id,
    store_name_snapshot: store.name,
    amount: Math.round((form.amount ?? 0) * 100) / 100,
    product_name: text(form.productName),
    departure_name: text(form.departureName),
    description: `${form.category}：${form.summary}`,
    ticket_no: text(form.ticketNo),
    record_date: form.recordDate,
    remark: form.summary,
  }
}

export const newRecordKey = () => `desktop-financial-record:${crypto.randomUUID()}`
