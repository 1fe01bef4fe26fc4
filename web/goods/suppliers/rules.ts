// Goods suppliers on the client: the form with its bank-account cards, the server's records
// mapped into it, the editor's list operations (exactly one default whenever there are
// accounts), normalising, the save checks in their order, the bodies and the list query. A
// stored account's number is never read back: only a new card holds one, until it is saved.
import { formKey } from '../purchases/rules'
import { isRaw } from '../records'
import { businessDateTime } from '../../core/utils/dates'

type Raw = Record<string, unknown>
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const trim = (v: unknown) => text(v).trim()
const int = (v: unknown) => (typeof v === 'number' && Number.isSafeInteger(v) && v > 0 ? v : 0)

// types, not interfaces: a form travels as a plain record in a submission
export type SupplierAccount = {
  account_id: string
  account_alias: string
  account_type: 'corporate' | 'personal'
  account_holder: string
  bank_name: string
  bank_branch: string
  /** Only on a new card. */
  account_no: string
  masked_account_no: string
  is_default: boolean
  status: string
  remark: string
  version: number
  /** Made with a new card, sent as X-Idempotency-Key with its creation. */
  idempotency_key: string
}

export type SupplierForm = {
  supplier_id: string
  name: string
  contact_name: string
  contact_phone: string
  address: string
  status: string
  remark: string
  updated_at: string
  bank_accounts: SupplierAccount[]
  /** Made with the form, sent as X-Idempotency-Key with the supplier's creation. */
  idempotency_key: string
}

export const SUPPLIER_STATUS_OPTIONS = [
  { value: 'active', label: '启用' },
  { value: 'inactive', label: '停用' },
] as const
export const ACCOUNT_TYPE_OPTIONS = [
  { value: 'corporate', label: '对公账户' },
  { value: 'personal', label: '个人账户' },
] as const

export const supplierStatusLabel = (code: unknown): string => SUPPLIER_STATUS_OPTIONS.find((o) => o.value === code)?.label ?? (text(code) || '-')

/** `YYYY-MM-DD HH:mm` in the agency's clock; a text that is no date with its "T" made a space, cut to 16 characters. */
export function supplierTime(value: unknown): string {
  const t = trim(value)
  if (!t) return '-'
  const shown = businessDateTime(t)
  return shown === t ? t.replace('T', ' ').slice(0, 16) : shown.slice(0, 16)
}

/** A server account in the form's shape; any type but `personal` counts as `corporate`. */
export function accountFromServer(value: unknown): SupplierAccount {
  const v: Raw = isRaw(value) ? value : {}
  const last4 = trim(v.account_no_last4)
  return {
    account_id: trim(v.account_id) || trim(v.bank_account_id) || trim(v.id),
    account_alias: trim(v.account_alias),
    account_type: v.account_type === 'personal' ? 'personal' : 'corporate',
    account_holder: trim(v.account_holder) || trim(v.account_name),
    bank_name: trim(v.bank_name),
    bank_branch: trim(v.bank_branch),
    account_no: '',
    masked_account_no: trim(v.masked_account_no) || (last4 ? `****${last4}` : ''),
    is_default: v.is_default === true,
    status: trim(v.status) || 'active',
    remark: text(v.remark),
    version: int(v.version),
    idempotency_key: '',
  }
}

export function supplierFromServer(value: unknown, accounts: readonly unknown[] = []): SupplierForm {
  const v: Raw = isRaw(value) ? value : {}
  return {
    supplier_id: trim(v.supplier_id) || trim(v.id),
    name: text(v.name),
    contact_name: text(v.contact_name),
    contact_phone: text(v.contact_phone),
    address: text(v.address),
    status: trim(v.status) || 'active',
    remark: text(v.remark),
    updated_at: text(v.updated_at),
    bank_accounts: accounts.map(accountFromServer),
    idempotency_key: '',
  }
}

/** A new, empty form with its own key. */
export const emptySupplierForm = (): SupplierForm => ({ ...supplierFromServer({}), idempotency_key: formKey('goods-supplier-') })

/** A form as it arrives in a window payload or a submission: its keys are kept, numbers only on new cards. */
export function supplierFromForm(value: unknown): SupplierForm {
  const v: Raw = isRaw(value) ? value : {}
  const cards = Array.isArray(v.bank_accounts) ? v.bank_accounts : []
  return {
    ...supplierFromServer(v),
    idempotency_key: trim(v.idempotency_key),
    bank_accounts: cards.map((c) => {
      const card = accountFromServer(c)
      const raw: Raw = isRaw(c) ? c : {}
      return card.account_id ? card : { ...card, account_no: text(raw.account_no), idempotency_key: trim(raw.idempotency_key) || formKey('goods-supplier-account-') }
    }),
  }
}

// ---- the account editor ----

/** The card 新增账户 appends: "账户" + its position, the default only when it is the first. */
export function newAccountCard(count: number): SupplierAccount {
  return {
    ...accountFromServer({}),
    account_alias: `账户${count + 1}`,
    is_default: count === 0,
    status: 'active',
    idempotency_key: formKey('goods-supplier-account-'),
  }
}

export const withNewAccount = (accounts: readonly SupplierAccount[]): SupplierAccount[] => [...accounts.map((a) => ({ ...a })), newAccountCard(accounts.length)]

/** Without the card at `at`; when no remaining card is the default, the first becomes it. */
export function withoutAccount(accounts: readonly SupplierAccount[], at: number): SupplierAccount[] {
  const left = accounts.filter((_, i) => i !== at).map((a) => ({ ...a }))
  if (left.length && !left.some((a) => a.is_default)) left[0]!.is_default = true
  return left
}

/** Checking makes this card the only default; unchecking leaves the others as they are. */
export function withDefault(accounts: readonly SupplierAccount[], at: number, on: boolean): SupplierAccount[] {
  return accounts.map((a, i) => ({ ...a, is_default: i === at ? on : on ? false : a.is_default }))
}

export const withChange = (accounts: readonly SupplierAccount[], at: number, change: Partial<SupplierAccount>): SupplierAccount[] =>
  accounts.map((a, i) => (i === at ? { ...a, ...change } : { ...a }))

/** What a new account's number field keeps of what is typed: digits, spaces and hyphens. */
export const typedAccountNo = (value: unknown): string => text(value).replace(/[^\d\s-]/g, '')

// ---- normalising, checks, bodies ----

export const accountDigits = (value: string): string => value.replace(/[\s-]/g, '')

/** The supplier's own fields as sent: texts trimmed, the status `active` when empty. */
export const supplierBasicBody = (form: SupplierForm) => ({
  name: trim(form.name),
  contact_name: trim(form.contact_name),
  contact_phone: trim(form.contact_phone),
  address: trim(form.address),
  status: trim(form.status) || 'active',
  remark: trim(form.remark),
})

/** Texts trimmed, the status `active` when empty, numbers without spaces and hyphens; the window leaves out an empty id. */
export function normaliseSupplier(form: SupplierForm, dropEmptyId = false): SupplierForm {
  const out: SupplierForm = {
    ...form,
    ...supplierBasicBody(form),
    bank_accounts: form.bank_accounts.map((a) => ({
      ...a,
      account_alias: trim(a.account_alias),
      account_holder: trim(a.account_holder),
      bank_name: trim(a.bank_name),
      bank_branch: trim(a.bank_branch),
      remark: trim(a.remark),
      account_no: accountDigits(text(a.account_no)),
    })),
  }
  if (dropEmptyId && !out.supplier_id) delete (out as Partial<SupplierForm>).supplier_id
  return out
}

/** The form without any account number: what stays in a page's or window's state after a save. */
export const withoutAccountNumbers = (form: SupplierForm): SupplierForm => ({ ...form, bank_accounts: form.bank_accounts.map((a) => ({ ...a, account_no: '' })) })

/** The first reason the (normalised) form cannot be saved, or ''. */
export function supplierProblem(form: SupplierForm, accountsEnabled: boolean): string {
  if (!trim(form.name)) return '请输入商品供应商名称'
  const accounts = form.bank_accounts
  if (accounts.length) {
    if (accounts.filter((a) => a.is_default).length !== 1) return '请为商品供应商指定一个默认收款账户'
    if (accounts.some((a) => !trim(a.account_alias) || !trim(a.account_holder) || !trim(a.bank_name))) return '请完整填写收款账户的别名、开户名称和开户行'
    const fresh = accounts.filter((a) => !a.account_id).map((a) => accountDigits(text(a.account_no)))
    if (fresh.some((n) => !/^\d{8,32}$/.test(n))) return '银行账号需为 8–32 位数字'
    if (new Set(fresh).size !== fresh.length) return '同一商品供应商不能重复填写银行账号'
    if (!accountsEnabled) return '当前环境未启用商品供应商收款账户'
  }
  return ''
}


const accountFieldsBody = (a: SupplierAccount) => ({
  account_alias: trim(a.account_alias),
  account_type: a.account_type,
  account_holder: trim(a.account_holder),
  bank_name: trim(a.bank_name),
  bank_branch: trim(a.bank_branch),
})

export const newAccountBody = (a: SupplierAccount) => ({ ...accountFieldsBody(a), account_no: accountDigits(text(a.account_no)), is_default: a.is_default, remark: trim(a.remark) })

/** A stored account: never its number again. */
export const accountUpdateBody = (a: SupplierAccount, version = a.version) => ({ ...accountFieldsBody(a), remark: trim(a.remark), version: int(version) })

// ---- the list ----

export interface SupplierFilters {
  keyword: string
  status: string
}

export function supplierListQuery(filters: SupplierFilters, page: number, perPage: number): Record<string, string | number> {
  const query: Record<string, string | number> = { page, per_page: perPage }
  if (trim(filters.keyword)) query.keyword = trim(filters.keyword)
  if (filters.status) query.status = filters.status
  return query
}

/** A listing failure that means the environment keeps no supplier accounts. */
export function accountsOffError(error: unknown): boolean {
  const message = error instanceof Error ? error.message : ''
  return message.includes('商品供应商收款账户功能尚未启用') || message.includes('服务不可用')
}
