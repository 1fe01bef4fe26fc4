// The `enterprise` store: the tenant's enterprise information and the role
// rows other pages offer as choices (and the shell's permission fallback).
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { roleLabel } from '../core/permissions'
import type { ModuleRow } from '../engine/modulePages'
import { readAllPages } from '../core/api/pages'
import { enterpriseApi, type ServerDepartmentRecord, type ServerEmployeeRecord, type ServerEnterpriseInfo, type ServerRoleRecord } from './api'
import { normalizeReceiptPrintSettings, receiptPrintDefaults, type ReceiptPrintSettings } from './receiptPrint'

export interface EnterpriseInfo {
  enterprise_id: string
  name: string
  short_name: string
  contact_phone: string
  contact_email: string
  address: string
  description: string
  logo: string
  /** Kept as the server sent it (an object), else empty; its own normaliser reads it. */
  receipt_print_settings: ReceiptPrintSettings
}

export interface RoleRow extends ModuleRow {
  role_id: string
  role_name: string
  role_code: string
  permission_codes: string[]
  menu_codes: string[]
  is_system: 'true' | 'false'
}

export const ENTERPRISE_PAGE_KEYS = ['enterprise-roles', 'enterprise-employees', 'enterprise-departments'] as const
export type EnterprisePageKey = (typeof ENTERPRISE_PAGE_KEYS)[number]

function text(value: unknown): string {
  if (typeof value === 'string') return value
  if (typeof value === 'number' || typeof value === 'boolean') return String(value)
  return ''
}

function textList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((x): x is string => typeof x === 'string') : []
}

export function emptyEnterpriseInfo(): EnterpriseInfo {
  return {
    enterprise_id: '',
    name: '',
    short_name: '',
    contact_phone: '',
    contact_email: '',
    address: '',
    description: '',
    logo: '',
    receipt_print_settings: receiptPrintDefaults(),
  }
}

export function normalizeEnterpriseInfo(record: ServerEnterpriseInfo | null | undefined): EnterpriseInfo {
  const source = record && typeof record === 'object' ? record : {}
  const settings = source.receipt_print_settings
  return {
    enterprise_id: text(source.enterprise_id) || text(source.id),
    name: text(source.name),
    short_name: text(source.short_name),
    contact_phone: text(source.contact_phone),
    contact_email: text(source.contact_email),
    address: text(source.address),
    description: text(source.description),
    logo: text(source.logo),
    receipt_print_settings: normalizeReceiptPrintSettings(settings),
  }
}

export function roleRow(record: ServerRoleRecord): RoleRow {
  const id = text(record.role_id)
  const label = roleLabel(record.code, record.name)
  return {
    ...record,
    id,
    role_id: id,
    role_name: label,
    title: label,
    subtitle: text(record.description),
    status: text(record.status),
    tone: record.status === 'active' ? 'success' : 'info',
    tab: '',
    tags: [],
    role_code: text(record.code),
    permission_codes: textList(record.permissions),
    menu_codes: textList(record.menus),
    is_system: record.is_system === true ? 'true' : 'false',
  }
}

export interface EmployeeRow extends ModuleRow {
  employee_id: string
  employee_name: string
  role: string
  department: string
  store: string
  is_root: 'true' | 'false'
}

export interface DepartmentRow extends ModuleRow {
  department_id: string
  department_name: string
}

export function employeeRow(record: ServerEmployeeRecord): EmployeeRow {
  const id = text(record.employee_id)
  const name = text(record.name)
  const role = roleLabel(record.role_code, record.role_name)
  const status = text(record.status) || 'active'
  return {
    ...record,
    id,
    employee_id: id,
    employee_name: name,
    title: name,
    subtitle: role,
    role,
    department: text(record.department_name),
    store: text(record.primary_store_name),
    is_root: record.is_root === true ? 'true' : 'false',
    status,
    tone: status === 'active' ? 'success' : 'info',
    tab: '',
    tags: [],
  }
}

export function departmentRow(record: ServerDepartmentRecord): DepartmentRow {
  const id = text(record.department_id) || text(record.id)
  const name = text(record.name) || text(record.department_name) || '未命名部门'
  const status = text(record.status) || 'active'
  return {
    ...record,
    id,
    department_id: id,
    title: name,
    department_name: name,
    subtitle: text(record.description),
    status,
    tone: status === 'active' ? 'success' : 'info',
    tab: '',
    tags: [],
  }
}

const isRecord = (r: unknown): r is Record<string, unknown> => r !== null && typeof r === 'object' && !Array.isArray(r)

export const useEnterpriseStore = defineStore('enterprise', () => {
  const enterpriseInfo = ref<EnterpriseInfo>(emptyEnterpriseInfo())
  const pages = ref<Record<EnterprisePageKey, ModuleRow[]>>({
    'enterprise-roles': [],
    'enterprise-employees': [],
    'enterprise-departments': [],
  })

  const rows = computed(() => (pageKey: EnterprisePageKey | string): ModuleRow[] => pages.value[pageKey as EnterprisePageKey] ?? [])

  async function loadEnterpriseInfo(): Promise<EnterpriseInfo> {
    const info = normalizeEnterpriseInfo(await enterpriseApi.getEnterpriseInfo())
    enterpriseInfo.value = info
    return info
  }

  /** Stores the record a save answered (the shell's brand and logo follow at once). */
  function setEnterpriseInfo(record: ServerEnterpriseInfo | null | undefined): EnterpriseInfo {
    const info = normalizeEnterpriseInfo(record)
    enterpriseInfo.value = info
    return info
  }

  async function loadRoles(): Promise<ModuleRow[]> {
    const { rows: found } = await readAllPages((page, perPage) => enterpriseApi.listRoles({ page, per_page: perPage }))
    const list = found.filter(isRecord).map(roleRow)
    pages.value = { ...pages.value, 'enterprise-roles': list }
    return list
  }

  async function loadEmployees(): Promise<ModuleRow[]> {
    const { rows: found } = await readAllPages((page, perPage) => enterpriseApi.listEmployees({ page, per_page: perPage }))
    const list = found.filter(isRecord).map(employeeRow)
    pages.value = { ...pages.value, 'enterprise-employees': list }
    return list
  }

  async function loadDepartments(): Promise<ModuleRow[]> {
    const found = await enterpriseApi.listDepartments({ include_inactive: true })
    const list = found.filter(isRecord).map(departmentRow)
    pages.value = { ...pages.value, 'enterprise-departments': list }
    return list
  }

  return { enterpriseInfo, pages, rows, loadEnterpriseInfo, setEnterpriseInfo, loadRoles, loadEmployees, loadDepartments }
})
