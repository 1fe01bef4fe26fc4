// The look-up picker's kinds: what each asks, how its rows become options and its words.
import { enterpriseApi } from '../enterprise/api'
import { customersApi } from '../customers/api'
import { financeApi } from '../finance/api'
import type { ApiQuery } from '../core/api/types'
import { toOptions, type Option } from './purchaseTotal'

export type LookupKind = 'customer' | 'employee' | 'account'

export const LOOKUP_PAGE_SIZE = 20

interface KindRule {
  word: string
  action: string
  direct: (query: ApiQuery) => Promise<unknown>
  idKeys: readonly string[]
  labelKeys: readonly string[]
}

export const LOOKUP_KINDS: Readonly<Record<LookupKind, KindRule>> = {
  customer: {
    word: '客户',
    action: 'list-customers',
    direct: (query) => customersApi.listCustomers(query),
    idKeys: ['customer_id', 'id'],
    labelKeys: ['name', 'customer_name', 'contact_name'],
  },
  employee: {
    word: '员工',
    action: 'list-employees',
    direct: (query) => enterpriseApi.listEmployees(query),
    idKeys: ['employee_id', 'user_id', 'id'],
    labelKeys: ['name', 'employee_name', 'real_name', 'username'],
  },
  account: {
    word: '收款账户',
    action: 'list-receiving-accounts',
    direct: (query) => financeApi.listReceivingAccountOptions(query),
    idKeys: ['account_id', 'receiving_account_id', 'id'],
    labelKeys: ['account_alias', 'account_name', 'name', 'display_name', 'bank_name'],
  },
}

export const lookupQuery = (keyword: string, page: number): ApiQuery => {
  const text = keyword.trim()
  return { page, per_page: LOOKUP_PAGE_SIZE, ...(text ? { keyword: text } : {}), status: 'active' }
}

export const lookupOptions = (kind: LookupKind, rows: unknown): Option[] => {
  const rule = LOOKUP_KINDS[kind]
  return toOptions(rows, rule.idKeys, rule.labelKeys, `未命名${rule.word}`)
}

export const lookupTexts = (kind: LookupKind, initialLabel = '') => {
  const word = LOOKUP_KINDS[kind].word
  return {
    placeholder: `搜索${word}`,
    selected: initialLabel || `已选${word}（搜索可更换）`,
    failed: '加载失败，请重试',
    loading: '正在查询…',
    empty: '未找到匹配记录',
  }
}
