// The reset-password checks, in their order: equal entries, then the length, then the mix.
export const TEXT_PASSWORD_MISMATCH = '两次输入的密码不一致'
export const TEXT_PASSWORD_SHORT = '新密码至少需要 8 位'
export const TEXT_PASSWORD_RULE = '新密码需为 8-72 位，并包含大小写字母和数字。'

export function resetPasswordProblem(password: string, confirm: string): string {
  if (password !== confirm) return TEXT_PASSWORD_MISMATCH
  const length = [...password].length
  if (length < 8) return TEXT_PASSWORD_SHORT
  if (length > 72 || !/[A-Z]/.test(password) || !/[a-z]/.test(password) || !/\d/.test(password)) return TEXT_PASSWORD_RULE
  return ''
}
