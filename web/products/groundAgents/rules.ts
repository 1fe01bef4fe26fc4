// Ground agents (suppliers) as the client reads them, their labels, the write
// bodies (a saved account's number is never sent again) and the checks.
export type SupplierType = 'ground_agent' | 'hotel' | 'restaurant' | 'scenic' | 'transport' | 'guide' | 'other'

export interface SupplierBankAccount {
  account_id?: string
  account_alias: string
  account_type: 'corporate' | 'personal'
  account_holder: string
  bank_name: string
  bank_branch: string
  /** Only for a new account; always empty on read accounts. */
  account_no: string
  masked_account_no: string
  is_default: boolean
  status: 'active' | 'inactive'
  remark: string
  version?: number
}

export interface GroundAgentRecord {
  agent_id: string
  name: string
  supplier_type: string
  contact_person: string
  contact_phone: string
  region: string
  cooperation_type: 'exclusive' | 'non-exclusive'
  contract_no: string
  contract_start: string
  contract_end: string
  rating: number
  status: 'active' | 'inactive'
  remark: string
  settlement_cycle: 'prepaid' | 'after_trip' | 'monthly' | 'quarterly'
  default_fee: number
  bank_accounts: SupplierBankAccount[]
}

const isDoc = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN
  return Number.isFinite(n) ? n : 0
}

export function supplierBankAccount(value: unknown): SupplierBankAccount {
  const v = isDoc(value) ? value : {}
  const version = num(v.version)
  return {
    ...(text(v.account_id) ? { account_id: text(v.account_id) } : {}),
    account_alias: text(v.account_alias),
    account_type: v.account_type === 'personal' ? 'personal' : 'corporate',
    account_holder: text(v.account_holder),
    bank_name: text(v.bank_name),
    bank_branch: text(v.bank_branch),
    // a number is never read back; only a new account holds one
    account_no: text(v.account_id) ? '' : text(v.account_no),
    masked_account_no: text(v.masked_account_no),
    is_default: v.is_default === true,
    status: typeof v.status === 'string' && v.status.toLowerCase() === 'inactive' ? 'inactive' : 'active',
    remark: text(v.remark),
    ...(version ? { version } : {}),
  }
}

const CYCLES = ['prepaid', 'monthly', 'quarterly'] as const

export function groundAgentRecord(value: unknown, accounts: unknown[] = []): GroundAgentRecord {
  const v = isDoc(value) ? value : {}
  const cycle = CYCLES.find((c) => c === v.settlement_cycle) ?? 'after_trip'
  return {
    agent_id: text(v.agent_id) || text(v.id),
    name: text(v.name),
    supplier_type: text(v.supplier_type) || 'ground_agent',
    contact_person: text(v.contact_person),
    contact_phone: text(v.contact_phone),
    region: text(v.region),
    cooperation_type: v.cooperation_type === 'non-exclusive' ? 'non-exclusive' : 'exclusive',
    contract_no: text(v.contract_no),
    contract_start: text(v.contract_start),
    contract_end: text(v.contract_end),
    rating: num(v.rating),
    status: typeof v.status === 'string' && v.status.toLowerCase() === 'inactive' ? 'inactive' : 'active',
    remark: text(v.remark),
    settlement_cycle: cycle,
    default_fee: num(v.default_fee),
    bank_accounts: accounts.map(supplierBankAccount),
  }
}

export const newGroundAgent = (): GroundAgentRecord => ({
  ...groundAgentRecord({}),
  cooperation_type: 'non-exclusive',
})

export const newBankAccount = (): SupplierBankAccount => supplierBankAccount({})

export const SUPPLIER_TYPE_LABELS: Readonly<Record<SupplierType, string>> = {
  ground_agent: '地接社', hotel: '酒店', restaurant: '餐饮', scenic: '景区', transport: '交通', guide: '导游', other: '其他',
}
export const SUPPLIER_TYPE_OPTIONS = Object.entries(SUPPLIER_TYPE_LABELS).map(([value, label]) => ({ value, label }))
export const COOPERATION_LABELS: Readonly<Record<string, string>> = { exclusive: '独家合作', 'non-exclusive': '非独家合作' }
export const CYCLE_LABELS: Readonly<Record<string, string>> = { prepaid: '预付', after_trip: '团后结算', monthly: '月结', quarterly: '季结' }
export const ACCOUNT_TYPE_LABELS: Readonly<Record<string, string>> = { corporate: '对公账户', personal: '个人账户' }

export const supplierTypeLabel = (code: string): string => (SUPPLIER_TYPE_LABELS as Record<string, string>)[code] ?? (code || '-')
export const cooperationLabel = (code: string): string => COOPERATION_LABELS[code] ?? '-'
export const cycleLabel = (code: string): string => CYCLE_LABELS[code] ?? '-'
export const statusLabel = (status: string): string => (status === 'active' ? '活跃' : '非活跃')
export const ratingText = (rating: number): string => (rating ? rating.toFixed(1) : '-')

export function contractPeriod(start: string, end: string): string {
  if (!start && !end) return '-'
  return `${start || '-'} 至 ${end || '-'}`
}

export function supplierBody(agent: GroundAgentRecord) {
  return {
    name: agent.name.trim(),
    supplier_type: agent.supplier_type.trim(),
    contact_person: agent.contact_person.trim(),
    contact_phone: agent.contact_phone.trim(),
    region: agent.region.trim(),
    cooperation_type: agent.cooperation_type,
    contract_no: agent.contract_no.trim(),
    contract_start: agent.contract_start.trim(),
    contract_end: agent.contract_end.trim(),
    settlement_cycle: agent.settlement_cycle,
    default_fee: agent.default_fee,
    rating: agent.rating,
    status: agent.status,
    remark: agent.remark.trim(),
  }
}

export const accountDigits = (value: string): string => value.replace(/[\s-]/g, '')

export function newAccountBody(account: SupplierBankAccount) {
  return {
    account_alias: account.account_alias.trim(),
    account_type: account.account_type,
    account_holder: account.account_holder.trim(),
    bank_name: account.bank_name.trim(),
    bank_branch: account.bank_branch.trim(),
    account_no: accountDigits(account.account_no),
    is_default: account.is_default,
    remark: account.remark.trim(),
  }
}

/** A saved account: neither the number nor the default flag. */
export function existingAccountBody(account: SupplierBankAccount) {
  return {
    account_alias: account.account_alias.trim(),
    account_type: account.account_type,
    account_holder: account.account_holder.trim(),
    bank_name: account.bank_name.trim(),
    bank_branch: account.bank_branch.trim(),
    remark: account.remark.trim(),
    ...(account.version ? { version: account.version } : {}),
  }
}

export const ACCOUNTS_UNREAD_TEXT = '收款账户暂时无法读取，本次不能保存收款账户，请稍后重新打开后再维护'
export const INACTIVE_DEFAULT_TEXT = '已停用的收款账户不能设为默认'

/** A disabled account is shown read-only and never written again. */
export const accountInactive = (account: SupplierBankAccount): boolean => !!account.account_id && account.status === 'inactive'

/** The first problem of the accounts, or ''. */
export function accountProblem(accounts: readonly SupplierBankAccount[]): string {
  if (accounts.filter((a) => a.is_default).length > 1) return '只能指定一个默认收款账户'
  // refused here, before the supplier is written, not by the set-default call at the end
  if (accounts.some((a) => a.is_default && accountInactive(a))) return INACTIVE_DEFAULT_TEXT
  for (const a of accounts.filter((x) => !accountInactive(x))) {
    if (!a.account_alias.trim() || !a.account_holder.trim() || !a.bank_name.trim()) return '请完整填写收款账户信息'
    if (a.account_type !== 'corporate' && a.account_type !== 'personal') return '请选择正确的账户类型'
  }
  const seen = new Set<string>()
  for (const a of accounts.filter((x) => !x.account_id)) {
    const number = accountDigits(a.account_no)
    if (!number) return '请填写银行账号'
    if (!/^\d{8,32}$/.test(number)) return '银行账号须为8到32位数字'
    if (seen.has(number)) return '同一供应商不能重复填写相同银行账号'
    seen.add(number)
  }
  return ''
}

/** Accounts in a form whose saved accounts could not be read cannot be saved: they would be dropped. */
export const unreadAccountsProblem = (agent: GroundAgentRecord & { accountsUnavailable?: boolean }): string =>
  agent.agent_id && agent.accountsUnavailable && agent.bank_accounts.length > 0 ? ACCOUNTS_UNREAD_TEXT : ''

/** The first problem of the supplier (the status only in the in-page form), then of its accounts; '' when none. */
export function supplierProblem(agent: GroundAgentRecord & { accountsUnavailable?: boolean }, checkStatus: boolean): string {
  if (!agent.name.trim()) return '请输入供应商名称'
  if (!agent.supplier_type.trim()) return '请选择供应商类型'
  if (!agent.contact_person.trim()) return '请输入联系人姓名'
  const phone = agent.contact_phone.trim()
  if (!phone) return '请输入联系电话'
  if (!/^1\d{10}$/.test(phone) && !/^\d{7,20}$/.test(phone)) return '请输入正确的联系电话'
  if (checkStatus && !agent.status) return '请选择状态'
  return unreadAccountsProblem(agent) || accountProblem(agent.bank_accounts)
}

export interface GroundAgentFilters {
  keyword: string
  supplier_type: string
  contact_person: string
  contact_phone: string
  region: string
  status: string
  cooperation_type: string
}

export const emptyGroundAgentFilters = (): GroundAgentFilters => ({ keyword: '', supplier_type: '', contact_person: '', contact_phone: '', region: '', status: '', cooperation_type: '' })

/** Texts trimmed and left out when empty; "全部" is the empty choice. */
export function groundAgentQuery(filters: GroundAgentFilters, page: number, perPage: number): Record<string, string | number> {
  const query: Record<string, string | number> = { page, per_page: perPage }
  for (const [key, value] of Object.entries(filters)) if (value.trim()) query[key] = value.trim()
  return query
}

/** What each account line of the detail says. */
export function accountLine(account: SupplierBankAccount): string {
  const line = [account.account_holder, account.bank_name, account.masked_account_no || '已加密保存'].join(' · ')
  return account.is_default ? `${line} · 默认账户` : line
}

/** The record-detail window's description of one supplier. */
export function groundAgentDetail(agent: GroundAgentRecord) {
  const dash = (v: string) => v || '-'
  const status = statusLabel(agent.status)
  return {
    pageKey: 'tour-ground-agents',
    title: `${agent.name || '供应商'} · 供应商详情`,
    subtitle: `${supplierTypeLabel(agent.supplier_type)} · ${cooperationLabel(agent.cooperation_type)}`,
    pageTitle: '供应商管理',
    actionLabel: '查看详情',
    recordId: agent.agent_id,
    tone: agent.status === 'active' ? 'success' : 'info',
    tags: [status],
    primaryText: '关闭',
    readOnly: true,
    sections: [
      {
        title: '供应商资料',
        fields: [
          { key: 'name', label: '供应商名称', value: dash(agent.name) },
          { key: 'supplier_type', label: '供应商类型', value: supplierTypeLabel(agent.supplier_type) },
          { key: 'contact_person', label: '联系人', value: dash(agent.contact_person) },
          { key: 'contact_phone', label: '联系电话', value: dash(agent.contact_phone) },
          { key: 'region', label: '地区', value: dash(agent.region) },
          { key: 'cooperation_type', label: '合作类型', value: cooperationLabel(agent.cooperation_type) },
          { key: 'contract_period', label: '合同期', value: contractPeriod(agent.contract_start, agent.contract_end) },
          { key: 'settlement_cycle', label: '结算周期', value: cycleLabel(agent.settlement_cycle) },
          { key: 'rating', label: '服务评分', value: ratingText(agent.rating) },
          { key: 'status', label: '状态', value: status },
          { key: 'remark', label: '备注', value: dash(agent.remark) },
        ],
      },
      {
        title: '收款账户',
        fields: agent.bank_accounts.length
          ? agent.bank_accounts.map((a, i) => ({ key: `account-${i}`, label: a.account_alias || `账户 ${i + 1}`, value: accountLine(a) }))
          : [{ key: 'account', label: '账户', value: '暂无收款账户' }],
      },
    ],
  }
}

export function groundAgentCsvRows(rows: readonly GroundAgentRecord[], firstIndex: number): (string | number)[][] {
  return [
    ['序号', '供应商名称', '类型', '联系人', '联系电话', '地区', '合作类型', '合同期', '结算周期', '默认服务费', '评分', '状态'],
    ...rows.map((a, i) => [
      firstIndex + i, a.name, supplierTypeLabel(a.supplier_type), a.contact_person, a.contact_phone, a.region || '-', cooperationLabel(a.cooperation_type),
      contractPeriod(a.contract_start, a.contract_end), cycleLabel(a.settlement_cycle), a.default_fee || 0, ratingText(a.rating), statusLabel(a.status),
    ]),
  ]
}
