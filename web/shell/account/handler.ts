// The main window's answer to the account-settings window. The window's
// request is outside input: the name, avatar and password rules are checked
// again here before anything reaches the server.
import { accountApi } from './api'
import type { ServerUserRecord } from '../../core/api/session'
import { answerBridgeRequests } from '../bridge/answerer'
import { avatarFile, avatarProblem, nameProblem, newPasswordProblem, type AccountSettingsRequest } from './rules'
import { AvatarSavedNameFailed, saveAccountProfile } from './saveProfile'
import { accountSettingsTopic } from './topics'

export interface AccountSettingsAnswer {
  success: boolean
  message: string
  user?: ServerUserRecord
  /** On a failure: the avatar went through (the window drops its chosen file). */
  avatarSaved?: boolean
}

/** Does the work of one checked request; throws with the text the window shows. */
export async function handleAccountSettingsRequest(request: AccountSettingsRequest): Promise<AccountSettingsAnswer> {
  if (request.action === 'update-profile') {
    const realName = String(request.realName ?? '').trim()
    const problem = nameProblem(realName)
    if (problem) throw new Error(problem)
    let file: File | null = null
    if (request.avatar) {
      file = avatarFile(request.avatar)
      if (!file) throw new Error('头像读取失败')
      const avatarIssue = avatarProblem(file)
      if (avatarIssue) throw new Error(avatarIssue)
    }
    try {
      return { success: true, message: '账号资料已保存', user: await saveAccountProfile(realName, file) }
    } catch (error) {
      if (error instanceof AvatarSavedNameFailed) return { success: false, message: error.message, user: error.user, avatarSaved: true }
      throw error
    }
  }
  const oldPassword = String(request.oldPassword ?? '')
  const newPassword = String(request.newPassword ?? '')
  if (!oldPassword || !newPassword) throw new Error('请完整填写密码信息')
  const problem = newPasswordProblem(newPassword)
  if (problem) throw new Error(problem)
  await accountApi.changeCurrentUserPassword(oldPassword, newPassword)
  return { success: true, message: '密码修改成功' }
}

/** Installs the permanent handler; gives the function that removes it. */
export function installAccountSettingsHandler(): () => void {
  return answerBridgeRequests(accountSettingsTopic, async (request) => {
    const { success, message, user, avatarSaved } = await handleAccountSettingsRequest(request)
    return { success, message, ...(user ? { user } : {}), ...(avatarSaved ? { avatarSaved } : {}) }
  })
}
