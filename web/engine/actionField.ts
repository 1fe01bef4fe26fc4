// The field of a generic action form. The form itself comes with the
// action-form dialog; the registry's field lists already use this shape.
export type ActionFieldType = 'text' | 'textarea' | 'number' | 'select' | 'multi-select' | 'date' | 'date-range' | 'custom-fields'

export interface SelectOption {
  label: string
  value: string
}

export interface CustomFieldPair {
  key: string
  value: string
}

export interface ActionField {
  key: string
  label: string
  type: ActionFieldType
  placeholder?: string
  options?: SelectOption[]
  value?: string | string[] | CustomFieldPair[]
  disabled?: boolean
  required?: boolean
}
