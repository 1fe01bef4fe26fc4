// The read-only record description shown by the record-detail view, and the
// order list's cell rule that its values follow.
import { formatYuan } from '../core/utils/money'
import type { Tone } from './modulePages'

export type DetailTone = 'success' | 'warn' | 'warning' | 'danger' | 'info'

export interface DetailField {
  key: string
  label: string
  value: string
  tone?: DetailTone
}

export interface DetailTable {
  title: string
  columns: Array<{ key: string; label: string }>
  rows: Array<Record<string, unknown>>
}

export interface DetailTab {
  key: string
  title: string
  description?: string
  fields?: DetailField[]
  tables?: DetailTable[]
  employeeDataKind?: string
  departmentEmployees?: boolean
}

export interface DetailSection {
  title: string
  description?: string
  fields: DetailField[]
}

export interface ModuleDetailPayload {
  pageKey: string
  title: string
  pageTitle: string
  actionLabel: string
  subtitle: string
  recordId: string
  tone?: Tone | string
  tags?: string[]
  summaryFields?: DetailField[]
  showRecordId?: boolean
  secondaryActions?: string[]
  primaryText?: string
  readOnly?: boolean
  sections: DetailSection[]
  tabs?: DetailTab[]
  initialOrderTab?: string
}

export interface WindowSize {
  width: number
  height: number
  minWidth: number
  minHeight: number
}

/** The size of a record-detail window by the page that opens it. */
export function moduleDetailWindowSize(pageKey: string): WindowSize {
  if (pageKey === 'marketing-activities') return { width: 1020, height: 820, minWidth: 900, minHeight: 620 }
  if (pageKey === 'orders') return { width: 1080, height: 860, minWidth: 960, minHeight: 720 }
  return { width: 860, height: 780, minWidth: 760, minHeight: 620 }
}

/** A list cell: money and day counts by the field's name, lists joined, "-" when empty. */
export function formatModuleCell(key: string, value: unknown): string {
  if (value === undefined || value === null) return '-'
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return '-'
    const name = key.toLowerCase()
    if (['amount', 'price', 'salary', 'payable'].some((word) => name.includes(word))) return formatYuan(value)
    if (name.includes('days')) return `${value}天`
    return String(value)
  }
  if (Array.isArray(value)) {
    const text = value.map((item) => (item === null || item === undefined ? '' : String(item))).filter(Boolean).join('、')
    return text || '-'
  }
  const text = typeof value === 'string' ? value : typeof value === 'boolean' ? String(value) : ''
  return text.trim() ? text : '-'
}

/** The first of the fields that holds a non-empty text or a number. */
export function pickField(row: Record<string, unknown>, keys: readonly string[]): { key: string; value: unknown } | null {
  for (const key of keys) {
    const value = row[key]
    if (typeof value === 'number' && Number.isFinite(value)) return { key, value }
    if (typeof value === 'string' && value.trim()) return { key, value }
  }
  return null
}

export function pickCell(row: Record<string, unknown>, keys: readonly string[]): string {
  const found = pickField(row, keys)
  return found ? formatModuleCell(found.key, found.value) : '-'
}

/** The summary row: given fields, else the first four of the first section. */
export function detailSummaryFields(payload: Pick<ModuleDetailPayload, 'summaryFields' | 'sections'>): DetailField[] {
  if (Array.isArray(payload.summaryFields)) return payload.summaryFields
  const first = Array.isArray(payload.sections) ? payload.sections[0] : undefined
  return Array.isArray(first?.fields) ? first.fields.slice(0, 4) : []
}

export function isModuleDetailPayload(value: unknown): value is ModuleDetailPayload {
  return !!value && typeof value === 'object' && !Array.isArray(value)
}
