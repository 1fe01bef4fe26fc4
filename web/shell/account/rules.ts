// Account-settings rules shared by the form, the window and the main-window
// handler (which checks them again: a window's request is outside input).

export const AVATAR_TYPES = ['image/jpeg', 'image/png', 'image/webp'] as const
export const AVATAR_MAX_BYTES = 5 * 1024 * 1024
export const NAME_MAX_LENGTH = 100
export const PASSWORD_MIN_LENGTH = 8
export const PASSWORD_MAX_LENGTH = 72

/** Null when the file may be used, else the warning. */
export function avatarProblem(file: { type: string; size: number }): string | null {
  if (!(AVATAR_TYPES as readonly string[]).includes(file.type)) return '仅支持 JPG、PNG、WEBP 格式头像'
  if (file.size > AVATAR_MAX_BYTES) return '头像文件不能超过 5MB'
  return null
}

/** Characters as the user sees them (a surrogate pair is one). */
function length(text: string): number {
  return [...text].length
}

export function nameProblem(name: string): string | null {
  const trimmed = name.trim()
  if (!trimmed) return '请输入姓名'
  if (length(trimmed) > NAME_MAX_LENGTH) return '姓名不能超过 100 个字符'
  return null
}

export interface PasswordFields {
  oldPassword: string
  newPassword: string
  confirmPassword: string
}

/** The checks in their order; the passwords are not trimmed. */
export function passwordProblem(fields: PasswordFields): string | null {
  if (!fields.oldPassword || !fields.newPassword || !fields.confirmPassword) return '请完整填写密码信息'
  if (fields.newPassword !== fields.confirmPassword) return '两次输入的新密码不一致'
  return newPasswordProblem(fields.newPassword)
}

export function newPasswordProblem(password: string): string | null {
  const n = length(password)
  if (n < PASSWORD_MIN_LENGTH || n > PASSWORD_MAX_LENGTH) return '新密码长度需为 8 至 72 个字符'
  if (!/[A-Z]/.test(password) || !/[a-z]/.test(password) || !/[0-9]/.test(password)) return '新密码需包含大写字母、小写字母和数字'
  return null
}

// ---- bridge topic ----

export const ACCOUNT_SETTINGS_REQUEST = 'larkspan:account-settings:request'
export const ACCOUNT_SETTINGS_RESULT = 'larkspan:account-settings:result'

export type AccountSettingsAction = 'update-profile' | 'change-password'

export interface AvatarPayload {
  fileName: string
  fileDataBase64: string
  fileType: string
}

export interface AccountSettingsRequest {
  action: AccountSettingsAction
  requestID: string
  replyTo: string
  realName?: string
  avatar?: AvatarPayload
  oldPassword?: string
  newPassword?: string
}

export interface AccountSettingsResult {
  action: AccountSettingsAction
  requestID: string
  replyTo: string
  success: boolean
  message: string
  user?: Record<string, unknown>
  /** On a failed profile save: the avatar went through, only the name failed. */
  avatarSaved?: boolean
}

const isText = (value: unknown): value is string => typeof value === 'string'
const isAction = (value: unknown): value is AccountSettingsAction => value === 'update-profile' || value === 'change-password'

function isRecord(value: unknown): value is Record<string, unknown> {
  return Boolean(value) && typeof value === 'object' && !Array.isArray(value)
}

export function isAccountSettingsRequest(value: unknown): value is AccountSettingsRequest {
  if (!isRecord(value) || !isAction(value.action)) return false
  if (!isText(value.requestID) || !value.requestID || !isText(value.replyTo) || !value.replyTo) return false
  if (value.action === 'update-profile') {
    if (!isText(value.realName)) return false
    if (value.avatar !== undefined && value.avatar !== null) {
      const avatar = value.avatar
      if (!isRecord(avatar) || !isText(avatar.fileName) || !isText(avatar.fileDataBase64) || !isText(avatar.fileType)) return false
    }
    return true
  }
  return isText(value.oldPassword) && isText(value.newPassword)
}

export function isAccountSettingsResult(value: unknown): value is AccountSettingsResult {
  return (
    isRecord(value) &&
    isAction(value.action) &&
    isText(value.requestID) &&
    isText(value.replyTo) &&
    typeof value.success === 'boolean' &&
    isText(value.message)
  )
}

export function accountRequestId(kind: 'profile' | 'password', now: number = Date.now()): string {
  const random = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('')
  return `account-settings-${kind}-${now.toString(36)}-${random}`
}

/** The shown name of a server user record. */
export function recordName(user: Record<string, unknown> | undefined): string {
  for (const key of ['real_name', 'employee_name', 'username']) {
    const value = user?.[key]
    if (typeof value === 'string' && value) return value
  }
  return ''
}

/** Decodes the window's avatar into a file; null when the base64 is broken. */
export function avatarFile(avatar: AvatarPayload): File | null {
  try {
    const binary = atob(avatar.fileDataBase64)
    const bytes = new Uint8Array(binary.length)
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i)
    return new File([bytes], avatar.fileName || 'avatar', { type: avatar.fileType })
  } catch {
    return null
  }
}
