// The settings page's copy of the enterprise record and its two save bodies.
import type { EnterpriseInfoUpdate, ServerEnterpriseInfo } from '../api'
import { normalizeReceiptPrintSettings, receiptSettingsRefusal, type ReceiptPrintSettings } from '../receiptPrint'
import { isEmailAddress } from '../rules'

export interface EnterpriseSettings {
  enterprise_id: string
  name: string
  short_name: string
  contact_phone: string
  contact_email: string
  address: string
  description: string
  logo: string
  departure_capacity_manual_confirmation: boolean
  receipt_print_settings: ReceiptPrintSettings
}

const text = (value: unknown) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '')

export function enterpriseSettings(record: ServerEnterpriseInfo | null | undefined): EnterpriseSettings {
  const r = record && typeof record === 'object' ? record : {}
  return {
    enterprise_id: text(r.enterprise_id) || text(r.id),
    name: r.name === undefined || r.name === null ? text(r.enterprise_name) : text(r.name),
    short_name: text(r.short_name),
    contact_phone: text(r.contact_phone),
    contact_email: text(r.contact_email),
    address: text(r.address),
    description: text(r.description),
    logo: text(r.logo),
    // on unless the service says exactly false
    departure_capacity_manual_confirmation: r.departure_capacity_manual_confirmation !== false,
    receipt_print_settings: normalizeReceiptPrintSettings(r.receipt_print_settings),
  }
}

export const TEXT_NO_SAVE_PERMISSION = '当前账号暂无保存企业设置权限'

/** Why the basic information may not be saved, or null. */
export function basicSaveRefusal(settings: EnterpriseSettings, mayUpdate: boolean): string | null {
  if (!mayUpdate) return TEXT_NO_SAVE_PERMISSION
  if (!settings.name.trim()) return '请输入企业名称'
  const email = settings.contact_email.trim()
  if (email && !isEmailAddress(email)) return '请输入正确的邮箱地址'
  return receiptSettingsRefusal(settings.receipt_print_settings)
}

/**
 * The basic save: the texts and the logo, trimmed, and the receipt settings as the
 * normaliser gives them. The capacity flag is the configuration tab's.
 */
export function basicSaveBody(settings: EnterpriseSettings): EnterpriseInfoUpdate {
  return {
    name: settings.name.trim(),
    short_name: settings.short_name.trim(),
    contact_phone: settings.contact_phone.trim(),
    contact_email: settings.contact_email.trim(),
    address: settings.address.trim(),
    description: settings.description.trim(),
    logo: settings.logo.trim(),
    receipt_print_settings: normalizeReceiptPrintSettings(settings.receipt_print_settings),
  }
}

export function configSaveBody(settings: EnterpriseSettings): EnterpriseInfoUpdate {
  return { departure_capacity_manual_confirmation: settings.departure_capacity_manual_confirmation }
}
