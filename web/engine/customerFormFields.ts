import type { ActionField, SelectOption } from './actionField'

export interface CustomerFormOptions {
  customerTypes?: SelectOption[]
  stores?: SelectOption[]
  categories?: SelectOption[]
  owners?: SelectOption[]
  tags?: SelectOption[]
}

const PLEASE_CHOOSE: SelectOption = { label: '请选择', value: '' }

function select(key: string, label: string, options: SelectOption[]): ActionField {
  return { key, label, type: 'select', options: [PLEASE_CHOOSE, ...options.map((o) => ({ ...o }))], value: '' }
}

/** The fields of the create-customer form, in display order. */
export function customerFormFields(options: CustomerFormOptions = {}): ActionField[] {
  const customerTypes = options.customerTypes?.length
    ? options.customerTypes
    : [
        { label: '个人客户', value: 'individual' },
        { label: '企业客户', value: 'enterprise' },
      ]
  return [
    { key: 'customer_name', label: '客户全名', type: 'text', placeholder: '请输入客户全名' },
    select('gender', '性别', [
      { label: '男', value: 'male' },
      { label: '女', value: 'female' },
    ]),
    { key: 'id_card', label: '身份证号', type: 'text', placeholder: '请输入身份证号' },
    { key: 'passport', label: '护照号', type: 'text', placeholder: '请输入护照号' },
    { key: 'age_display', label: '年龄', type: 'text', disabled: true, value: '-', placeholder: '根据身份证或生日自动计算' },
    { key: 'birthday', label: '生日', type: 'date' },
    { key: 'contact_phone', label: '手机', type: 'text', placeholder: '请输入手机号码' },
    select('source', '客户来源', [
      { label: '转介绍', value: 'referral' },
      { label: '线上', value: 'online' },
      { label: '线下', value: 'offline' },
      { label: '上门', value: 'walk_in' },
      { label: '电话', value: 'phone' },
      { label: '官网', value: 'website' },
      { label: '社交媒体', value: 'social' },
      { label: '广告', value: 'ad' },
      { label: '其他', value: 'other' },
    ]),
    select('store_id', '所属门店', options.stores ?? []),
    select('customer_type', '客户类型', customerTypes),
    select('category_id', '客户级别', options.categories ?? []),
    select('owner_id', '负责员工', options.owners ?? []),
    { key: 'tag_ids', label: '标签', type: 'multi-select', options: (options.tags ?? []).map((o) => ({ ...o })), value: [] },
    { key: 'custom_field_extra', label: '拓展信息', type: 'custom-fields', value: [{ name: '', value: '' }] },
  ]
}
