// Small forms described as data: the model of the action-form dialog and
// window, and the rules for initial and set values.
import { numberRefusal } from '../core/ui/numberField'

export const ACTION_FIELD_TYPES = [
  'text',
  'password',
  'textarea',
  'image',
  'select',
  'multi-select',
  'custom-fields',
  'date',
  'time',
  'number',
  'switch',
] as const

export type ActionFieldType = (typeof ACTION_FIELD_TYPES)[number]

export type RemoteSource = 'employees' | 'products' | 'customers'

export interface SelectOption {
  label: string
  value: string
}

export interface CustomFieldPair {
  name: string
  value: string
}

export type ActionFieldValue = string | number | boolean | string[] | CustomFieldPair[]

export interface ActionField {
  key: string
  label: string
  type: ActionFieldType
  placeholder?: string
  value?: unknown
  options?: SelectOption[]
  rows?: number
  min?: number
  max?: number
  step?: number
  /** Most decimal places a number may have (0: whole). */
  precision?: number
  /** Decimal places the page rounds a number to when it saves; the field shows the result. */
  round?: number
  /** Unit shown after a rounded number. */
  unit?: string
  /** The form's own refusal of an empty, unreadable or out-of-range number. */
  message?: string
  disabled?: boolean
  visibleWhen?: { key: string; value: unknown }
  remoteSource?: RemoteSource
  allowCreate?: boolean
  required?: boolean
}

export interface ActionDialogModel {
  title: string
  subtitle?: string
  width?: string
  primaryText?: string
  secondaryText?: string
  danger?: boolean
  fields: ActionField[]
  pageKey: string
  actionLabel: string
  actionKind?: string
  recordId?: string
  idempotencyKey?: string
  sections?: unknown[]
  steps?: unknown[]
  [extra: string]: unknown
}

export type ActionValues = Record<string, ActionFieldValue>

export function isKnownFieldType(type: unknown): type is ActionFieldType {
  return typeof type === 'string' && (ACTION_FIELD_TYPES as readonly string[]).includes(type)
}

/** Thrown when a form names a field type no control exists for. */
export class UnknownFieldTypeError extends Error {
  readonly fieldKey: string
  readonly fieldType: unknown
  constructor(fieldKey: string, fieldType: unknown) {
    super(`表单字段「${fieldKey}」的类型「${String(fieldType)}」不受支持`)
    this.name = 'UnknownFieldTypeError'
    this.fieldKey = fieldKey
    this.fieldType = fieldType
  }
}

/** The fields whose type no control exists for (a form with any is refused, not drawn). */
export function unknownFieldTypes(fields: readonly ActionField[]): UnknownFieldTypeError[] {
  return fields.filter((f) => !isKnownFieldType(f.type)).map((f) => new UnknownFieldTypeError(String(f.key), f.type))
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

function asText(value: unknown): string {
  if (value === undefined || value === null) return ''
  return typeof value === 'string' ? value : String(value)
}

/**
 * A value as the form stores it: a list of objects becomes name-value pairs
 * of text, any other list a list of texts; texts, numbers and booleans stay;
 * anything else becomes the empty text.
 */
export function normalizeFieldValue(value: unknown): ActionFieldValue {
  if (Array.isArray(value)) {
    if (value.some(isPlainObject)) {
      return value.filter(isPlainObject).map((item) => ({ name: asText(item.name), value: asText(item.value) }))
    }
    return value.map(asText)
  }
  if (typeof value === 'string' || typeof value === 'boolean') return value
  if (typeof value === 'number') return value
  return ''
}

/** A field's starting value: its own (lists copied), else one by type. */
export function initialFieldValue(field: ActionField): ActionFieldValue {
  if (field.value !== undefined) return normalizeFieldValue(field.value)
  switch (field.type) {
    case 'custom-fields':
      return [{ name: '', value: '' }]
    case 'multi-select':
      return []
    case 'switch':
      return false
    case 'number':
      return typeof field.min === 'number' && Number.isFinite(field.min) ? field.min : 0
    default:
      return ''
  }
}

export function initialValues(fields: readonly ActionField[]): ActionValues {
  const values: ActionValues = {}
  for (const field of fields) values[field.key] = initialFieldValue(field)
  return values
}

/** Shown unless it has a condition that does not hold against the current values. */
export function isFieldVisible(field: ActionField, values: Readonly<Record<string, unknown>>): boolean {
  if (!field.visibleWhen || typeof field.visibleWhen !== 'object') return true
  return values[field.visibleWhen.key] === field.visibleWhen.value
}

/**
 * The first refusal of the shown number fields, or null: what was typed is
 * checked as it is, never brought into range first.
 */
export function actionValuesRefusal(fields: readonly ActionField[], values: Readonly<Record<string, unknown>>): string | null {
  if (!Array.isArray(fields)) return null
  for (const field of visibleFields(fields, values)) {
    if (!field || typeof field !== 'object' || field.type !== 'number' || field.disabled) continue
    const refusal = numberRefusal(values[field.key], {
      label: field.label,
      min: finite(field.min),
      max: finite(field.max),
      decimals: finite(field.precision),
      required: field.required === true,
      message: field.message,
    })
    if (refusal) return refusal
  }
  return null
}

function finite(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined
}

export function visibleFields(fields: readonly ActionField[], values: Readonly<Record<string, unknown>>): ActionField[] {
  return fields.filter((field) => isFieldVisible(field, values))
}

/** Textareas and name-value lists span the whole grid row. */
export function isWideField(field: ActionField): boolean {
  return field.type === 'textarea' || field.type === 'custom-fields'
}

export interface CustomFieldLabels {
  nameLabel?: string
  valueLabel?: string
  namePlaceholder?: string
  valuePlaceholder?: string
  addText?: string
}

/** Labels of the name-value editor for the keys that have their own. */
export function customFieldLabels(key: string, inPage: boolean): CustomFieldLabels {
  if (key === 'tourists') {
    return {
      nameLabel: '游客姓名',
      valueLabel: '游客资料',
      namePlaceholder: '请输入游客姓名',
      valuePlaceholder: '手机号 / 证件号 / 类型',
      addText: '新增游客',
    }
  }
  if (key === 'activity_products') {
    return { namePlaceholder: '请输入产品名称', valuePlaceholder: '请输入价格', addText: '添加产品' }
  }
  if (key === 'package_items' && inPage) {
    return {
      nameLabel: '券/礼品名称',
      valueLabel: '数量',
      namePlaceholder: '例如 优惠券：暑期亲子游满减券',
      valuePlaceholder: '例如 1张 / 2件',
      addText: '添加券/礼品',
    }
  }
  return {}
}

/** A deep copy of the values, fit to travel in an event. */
export function copyValues(values: Readonly<Record<string, unknown>>): ActionValues {
  const copy: ActionValues = {}
  for (const [key, value] of Object.entries(values)) copy[key] = normalizeFieldValue(value)
  return copy
}
