// Controlled materials of the merchant application and the checks around sensitive data: the
// required materials by scene and contact type, the file check before an upload, sizes and
// scan labels, and the signing QR-code address the page may show.
type Doc = Record<string, unknown>

export interface Material {
  fieldPath: string
  label: string
  description: string
}

const ALWAYS: Material[] = [
  { fieldPath: 'identity_info.license_copy', label: '营业执照', description: '彩色原件或加盖公章的复印件扫描件。' },
  { fieldPath: 'identity_info.id_card_copy', label: '身份证正面', description: '法定代表人身份证头像面。' },
  { fieldPath: 'identity_info.id_card_national', label: '身份证反面', description: '法定代表人身份证国徽面。' },
]
const STORE: Material[] = [
  { fieldPath: 'business_info.store_entrance_pic', label: '门店门头照', description: '清晰展示门头招牌。' },
  { fieldPath: 'business_info.indoor_pic', label: '门店内景照', description: '清晰展示经营场所内部环境。' },
]
const OPERATOR: Material[] = [
  { fieldPath: 'contact_info.contact_id_doc_copy', label: '经办人证件正面', description: '超级管理员为经办人时必传。' },
  { fieldPath: 'contact_info.contact_id_doc_copy_back', label: '经办人证件反面', description: '超级管理员为经办人时必传。' },
]
const ALL = [...ALWAYS, ...STORE, ...OPERATOR]

export function requiredMaterials(salesSceneType: unknown, contactType: unknown = 'LEGAL'): Material[] {
  const scene = typeof salesSceneType === 'string' ? salesSceneType : ''
  return [...ALWAYS, ...(['OFFLINE', 'BOTH', 'SALES_SCENES_STORE'].includes(scene) ? STORE : []), ...(contactType === 'SUPER' ? OPERATOR : [])]
}

export const materialLabel = (fieldPath: unknown) => ALL.find((m) => m.fieldPath === fieldPath)?.label ?? (typeof fieldPath === 'string' && fieldPath ? fieldPath : '-')

export const IMAGE_MAX_BYTES = 5 * 1024 * 1024
export const PDF_MAX_BYTES = 7.5 * 1024 * 1024
export const MATERIAL_ACCEPT = '.jpg,.jpeg,.bmp,.png,.pdf'

/** The refusal of a chosen file before any request, '' when it may be uploaded. */
export function materialFileProblem(file: { name: string; size: number }): string {
  const name = file.name.toLowerCase()
  if (!/\.(jpg|jpeg|bmp|png|pdf)$/.test(name)) return '仅支持 JPG、JPEG、BMP、PNG 图片或 PDF'
  if (name.endsWith('.pdf')) return file.size > PDF_MAX_BYTES ? 'PDF 文件不能超过 7.5 MB' : ''
  return file.size > IMAGE_MAX_BYTES ? '图片文件不能超过 5 MB' : ''
}

export function sizeText(bytes: unknown): string {
  const n = Number(bytes)
  if (!Number.isFinite(n) || n <= 0) return '-'
  if (n < 1024 * 1024) return `${Math.ceil(n / 1024)} KB`
  return `${(n / 1024 / 1024).toFixed(2)} MB`
}

export function scanLabel(status: unknown): { text: string; tone: 'success' | 'warn' | 'danger' | 'muted' } {
  if (status === 'clean') return { text: '扫描通过', tone: 'success' }
  if (status === 'pending') return { text: '等待扫描', tone: 'warn' }
  if (status === 'infected') return { text: '扫描异常', tone: 'danger' }
  return { text: typeof status === 'string' && status ? status : '未知', tone: 'muted' }
}

/** The file of a material path, when one was uploaded. */
export const fileOf = (files: readonly Doc[], fieldPath: string) => files.find((f) => f.field_path === fieldPath)

/** The WeChat QR-code host, a build setting (`VITE_WECHAT_QR_HOST`). */
export const WECHAT_QR_HOST: string = (import.meta.env.VITE_WECHAT_QR_HOST as string | undefined)?.trim() || 'mp.weixin.qq.com'

/** The signing address when it may be shown: HTTPS on the QR host, its path, a ticket; else null. */
export function checkedSigningURL(value: unknown, host = WECHAT_QR_HOST): string | null {
  const raw = typeof value === 'string' ? value.trim() : ''
  if (!raw || raw.length > 4096) return null
  let url: URL
  try {
    url = new URL(raw)
  } catch {
    return null
  }
  if (url.protocol !== 'https:' || url.hostname !== host || url.port !== '' || url.username || url.password) return null
  if (url.pathname !== '/cgi-bin/showqrcode' || !url.searchParams.get('ticket')?.trim()) return null
  return url.href
}
