// Account-profile family.
import { apiRequest, jsonBody } from '../../core/api/client'
import type { ServerUserRecord } from '../../core/api/session'

export const accountApi = {
  updateCurrentUserProfile: (realName: string) =>
    apiRequest<ServerUserRecord>('users/profile', { method: 'PUT', body: jsonBody({ real_name: realName }) }),
  uploadCurrentUserAvatar: (file: Blob, fileName?: string) => {
    const form = new FormData()
    if (fileName) form.append('file', file, fileName)
    else form.append('file', file)
    return apiRequest<ServerUserRecord>('users/profile/avatar', { method: 'POST', body: form })
  },
  changeCurrentUserPassword: (oldPassword: string, newPassword: string) =>
    apiRequest<unknown>('users/change-password', {
      method: 'POST',
      body: jsonBody({ old_password: oldPassword, new_password: newPassword }),
    }),
}
