// The account-settings window topic: the window asks `main`, which saves.
import { defineBridgeTopic } from '../bridge/topics'
import { isAccountSettingsRequest, isAccountSettingsResult, type AccountSettingsRequest, type AccountSettingsResult } from './rules'

export const accountSettingsTopic = defineBridgeTopic<AccountSettingsRequest & Record<string, unknown>, AccountSettingsResult & Record<string, unknown>>({
  topic: 'account-settings',
  owner: 'shell',
  answeredBy: 'shell',
  from: ['account-settings'],
  correlation: 'requestID',
  // requests wait for their answer: saving a profile has no time limit
  timeoutMs: null,
  failureMessage: '账号设置保存失败',
  answerStyle: 'success',
  isRequest: (value): value is AccountSettingsRequest & Record<string, unknown> => isAccountSettingsRequest(value),
  isResult: (value): value is AccountSettingsResult & Record<string, unknown> => isAccountSettingsResult(value),
  echo: (request) => ({ action: request.action, replyTo: request.replyTo }),
})
