// The role-form window hands its draft to the roles page in `main`, which saves it.
import { prefixedRequestId } from '../../shell/bridge/ids'
import { defineBridgeTopic, isRecord, isText } from '../../shell/bridge/topics'
import { isRoleDraft, type RoleDraft } from './rules'

export interface RoleFormSubmit extends Record<string, unknown> {
  roleId?: string
  draft: RoleDraft
  submissionId: string
  sourceWindowLabel: string
}

export interface RoleFormResult extends Record<string, unknown> {
  submissionId: string
  success: boolean
  message: string
}

export const ROLE_FORM_TIMEOUT_MS = 10_000

export const roleFormTopic = defineBridgeTopic<RoleFormSubmit, RoleFormResult>({
  topic: 'role-form',
  owner: 'enterprise',
  answeredBy: 'page',
  from: ['role-form'],
  requestVerb: 'submit',
  address: 'sourceWindowLabel',
  correlation: 'submissionId',
  newCorrelationId: () => prefixedRequestId('role-form'),
  timeoutMs: ROLE_FORM_TIMEOUT_MS,
  timeoutMessage: '主窗口未完成本次保存，请关闭后重新打开页面核对数据',
  sendFailureMessage: '操作未能同步到主窗口，请关闭后重新打开页面',
  unavailableMessage: '当前窗口不支持独立保存',
  failureMessage: '保存角色失败',
  answerStyle: 'success',
  isRequest: (value): value is RoleFormSubmit =>
    isRecord(value) &&
    (value.roleId === undefined || isText(value.roleId)) &&
    isRoleDraft(value.draft) &&
    isText(value.submissionId) &&
    value.submissionId !== '' &&
    isText(value.sourceWindowLabel),
  isResult: (value): value is RoleFormResult =>
    isRecord(value) && isText(value.submissionId) && typeof value.success === 'boolean' && isText(value.message),
  // the window sends its submission again with the same id after its time-out
  repeat: { key: (request) => request.submissionId, values: (request) => ({ roleId: request.roleId ?? '', draft: request.draft }) },
})
