// Pure rules of the enterprise subsystem: the picker's option and texts, the
// settings page's e-mail and logo checks.
import type { PickerOption } from '../shell/pickers/remoteSearch'

export const EMPLOYEE_PICKER_TEXTS = {
  placeholder: '搜索员工姓名或电话',
  noPermission: '无员工查询权限',
  searchFailed: '查询员工失败',
  selectedLoading: '正在加载已选员工',
  selectedUnavailable: '已选员工（资料不可用）',
  selectedNoPermission: '已选员工（无资料查看权限）',
} as const

function text(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

/** A picker option of an employee record. */
export function employeeOption(record: Record<string, unknown>): PickerOption {
  return { value: text(record.employee_id), label: text(record.name) || text(record.employee_name) || '员工' }
}

/**
 * An address: characters, one at sign, characters, a dot, characters, with no
 * white space and no other at sign anywhere.
 */
export function isEmailAddress(value: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(value)
}

export const LOGO_MAX_BYTES = 2 * 1024 * 1024
export const LOGO_ACCEPT = 'image/png,image/jpeg,image/jpg,image/webp'

/** Why a chosen logo file is refused, or null when it may be read. */
export function logoFileRefusal(file: { type: string; size: number }): string | null {
  // only the kinds the file chooser offers; their first bytes are checked once read
  if (!/^image\/(png|jpeg|jpg|webp)$/i.test(file.type ?? '')) return '只能上传图片文件'
  if (file.size > LOGO_MAX_BYTES) return '图片大小不能超过 2MB'
  return null
}

const LOGO_SIGNATURES: Record<string, (bytes: Uint8Array) => boolean> = {
  'image/png': (b) => b.length >= 8 && [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((x, i) => b[i] === x),
  'image/jpeg': (b) => b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  'image/webp': (b) =>
    b.length >= 12 &&
    String.fromCharCode(b[0]!, b[1]!, b[2]!, b[3]!) === 'RIFF' &&
    String.fromCharCode(b[8]!, b[9]!, b[10]!, b[11]!) === 'WEBP',
}

/**
 * A logo as the page may hold it: a PNG, JPEG or WEBP data URL whose first
 * bytes are of that type, an address of this service (a path) or an https
 * address. Anything else is not shown.
 */
export function isShowableLogo(value: string): boolean {
  const logo = value.trim()
  if (!logo) return false
  const data = /^data:(image\/(?:png|jpeg|jpg|webp));base64,([A-Za-z0-9+/=\s]+)$/i.exec(logo)
  if (data) {
    const type = data[1]!.toLowerCase().replace('image/jpg', 'image/jpeg')
    try {
      const head = atob(data[2]!.replace(/\s+/g, '').slice(0, 24))
      const bytes = Uint8Array.from(head, (c) => c.charCodeAt(0))
      return LOGO_SIGNATURES[type]?.(bytes) ?? false
    } catch {
      return false
    }
  }
  return /^\/(?!\/)/.test(logo) || /^https:\/\//i.test(logo)
}
