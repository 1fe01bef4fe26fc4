// Saving the profile is two writes, the avatar first, then the name. When the
// name fails after the avatar went through, the failure says so and carries
// the saved avatar's answer: the form drops the chosen file, so saving again
// does not upload the same avatar twice.
import { errorText } from '../../core/utils/errorText'
import type { ServerUserRecord } from '../../core/api/session'
import { useSessionStore } from '../../core/session/store'
import { accountApi } from './api'

export class AvatarSavedNameFailed extends Error {
  constructor(
    readonly user: ServerUserRecord,
    readonly reason: unknown,
  ) {
    super(`头像已保存，姓名保存失败：${errorText(reason, '请重试')}`)
    this.name = 'AvatarSavedNameFailed'
  }
}

/** Uploads the chosen avatar (if any), then the name; the session follows each write that went through. */
export async function saveAccountProfile(realName: string, file: File | null): Promise<ServerUserRecord> {
  const session = useSessionStore()
  // the upload comes first: a failed upload leaves the name as it was
  const uploaded = file ? await accountApi.uploadCurrentUserAvatar(file, file.name) : null
  if (uploaded) session.updateCurrentUser(uploaded)
  let user: ServerUserRecord
  try {
    user = await accountApi.updateCurrentUserProfile(realName)
  } catch (error) {
    throw uploaded ? new AvatarSavedNameFailed(uploaded, error) : error
  }
  session.updateCurrentUser(user)
  return user
}
