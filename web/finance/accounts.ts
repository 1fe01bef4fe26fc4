// Receiving accounts: the list query, the form's checks and bodies, the status changes each
// status offers and the balance overview. The account number is sent once at creation and
// never kept: it leaves the form as soon as a save went through.
import { businessDate, businessDateTime } from '../core/utils/dates'
import { formatYuan } from '../core/utils/money'
import type { ActionField } from '../engine/actionField'
import { text } from './rows'

export const ACCOUNT_PAGE_KEY = 'finance-receiving-accounts'
/** Who may list the active accounts for picking (receiving-accounts/options): the account rights and every right that registers a payment. */
export const RECEIVING_ACCOUNT_PICKERS = [
  'finance.receiving_account.view', 'finance.receiving_account.use', 'finance.create', 'finance.payable.pay',
  'goods_order.payment', 'goods_order.create', 'goods_order.update',
] as const
export const SAVE_ACCOUNT_LABEL = '保存收款账户'
export const ACCOUNT_PAGE_SIZES = [10, 20, 50]
export const NEW_ACCOUNT_WINDOW = { width: 720, height: 720, minWidth: 620, minHeight: 600 } as const
export const EDIT_ACCOUNT_WINDOW = { width: 720, height: 640, minWidth: 620, minHeight: 520 } as const

export type AccountStatus = 'active' | 'suspended' | 'archived'
export const ACCOUNT_STATUS: Readonly<Record<AccountStatus, { label: string; tag: 'success' | 'warning' | 'info' }>> = {
  active: { label: '启用', tag: 'success' },
  suspended: { label: '已停用', tag: 'warning' },
  archived: { label: '已归档', tag: 'info' },
}

export type StatusChange = 'activate' | 'suspend' | 'archive'
export const CHANGE_VERBS: Readonly<Record<StatusChange, string>> = { activate: '启用', suspend: '停用', archive: '归档' }

/** The status changes an account offers. */
export function statusChanges(status: string): StatusChange[] {
  if (status === 'active') return ['suspend', 'archive']
  if (status === 'suspended') return ['activate', 'archive']
  return ['activate']
}

export function accountQuery(page: number, perPage: number, keyword: string, status: string): Record<string, string | number> {
  const q: Record<string, string | number> = { page, per_page: perPage }
  if (keyword.trim()) q.keyword = keyword.trim()
  if (status && status !== 'all') q.status = status
  return q
}

export interface AccountForm {
  account_alias: string
  bank_name: string
  account_holder: string
  account_no: string
  opening_balance: number | null
  opening_balance_date: string
  opening_balance_remark: string
  remark: string
}

export const emptyAccountForm = (today = businessDate()): AccountForm => ({
  account_alias: '',
  bank_name: '',
  account_holder: '',
  account_no: '',
  opening_balance: 0,
  opening_balance_date: today,
  opening_balance_remark: '',
  remark: '',
})

export function accountFormOf(account: Record<string, unknown>): AccountForm {
  return { ...emptyAccountForm(), account_alias: text(account.account_alias), bank_name: text(account.bank_name), account_holder: text(account.account_holder), remark: text(account.remark) }
}

/** The form's problem ('' when none); `isNew` adds the number and the opening balance. */
export function accountProblem(form: AccountForm, isNew: boolean): string {
  if (!form.account_alias.trim() || !form.bank_name.trim() || !form.account_holder.trim()) return '请完整填写账户基本信息'
  if (!isNew) return ''
  if (!form.account_no.trim()) return '请填写收款账号'
  const balance = form.opening_balance
  if (typeof balance !== 'number' || !Number.isFinite(balance) || balance < 0 || !/^\d{4}-\d{2}-\d{2}$/.test(form.opening_balance_date)) {
    return '请填写正确的期初余额与日期'
  }
  return ''
}

export function createBody(form: AccountForm) {
  return {
    account_alias: form.account_alias.trim(),
    bank_name: form.bank_name.trim(),
    account_holder: form.account_holder.trim(),
    account_no: form.account_no.trim(),
    opening_balance: Math.round((form.opening_balance ?? 0) * 100) / 100,
    opening_balance_date: form.opening_balance_date,
    opening_balance_remark: form.opening_balance_remark.trim(),
    remark: form.remark.trim(),
  }
}

/** An edit never sends the number or the opening balance. */
export const updateBody = (form: AccountForm) => ({
  account_alias: form.account_alias.trim(),
  bank_name: form.bank_name.trim(),
  account_holder: form.account_holder.trim(),
  remark: form.remark.trim(),
  reason: '桌面端维护收款账户资料',
})

/** The action-window fields of the form. */
export function accountFields(form: AccountForm, isNew: boolean): ActionField[] {
  const fields: ActionField[] = [
    { key: 'account_alias', label: '账户名称', type: 'text', placeholder: '例如：企业基本户', value: form.account_alias, required: true },
    { key: 'bank_name', label: '开户行/渠道', type: 'text', placeholder: '请输入开户行或支付渠道', value: form.bank_name, required: true },
    { key: 'account_holder', label: '开户名称', type: 'text', placeholder: '请输入账户主体名称', value: form.account_holder, required: true },
  ]
  if (isNew) {
    fields.push(
      { key: 'account_no', label: '收款账号', type: 'text', placeholder: '请输入账号', value: '', required: true },
      { key: 'opening_balance', label: '期初余额', type: 'number', value: form.opening_balance ?? 0, min: 0, precision: 2, step: 100, message: '请填写正确的期初余额与日期' },
      { key: 'opening_balance_date', label: '期初日期', type: 'date', value: form.opening_balance_date },
      { key: 'opening_balance_remark', label: '期初余额说明', type: 'textarea', rows: 3, placeholder: '可选', value: '' },
    )
  }
  fields.push({ key: 'remark', label: '备注', type: 'textarea', rows: 3, placeholder: '可选', value: form.remark })
  return fields
}

/** A window's submitted values as the form. */
export function formFromValues(values: Record<string, unknown>): AccountForm {
  const balance = typeof values.opening_balance === 'number' ? values.opening_balance : values.opening_balance === undefined ? 0 : Number(values.opening_balance)
  return {
    account_alias: text(values.account_alias),
    bank_name: text(values.bank_name),
    account_holder: text(values.account_holder),
    account_no: text(values.account_no),
    opening_balance: Number.isFinite(balance) ? balance : null,
    opening_balance_date: text(values.opening_balance_date),
    opening_balance_remark: text(values.opening_balance_remark),
    remark: text(values.remark),
  }
}

export const updatedText = (v: unknown) => businessDateTime(v)

export function balanceLines(balance: Record<string, unknown>): string[] {
  return [
    `账面余额：${formatYuan(balance.book_balance)}`,
    `已确认收入：${formatYuan(balance.confirmed_inflow)}`,
    `已确认支出：${formatYuan(balance.confirmed_outflow)}`,
    `待处理流水：${Number(balance.unassigned_bank_records) || 0} 条`,
  ]
}

export const REASON_MAX = 200
