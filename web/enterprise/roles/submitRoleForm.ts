// The window side of the role-form topic: one submission id per opened form,
// reused on every retry until a save succeeds.
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { BridgeRequestError, requestOverBridge } from '../../shell/bridge/requester'
import type { RoleDraft } from './rules'
import { roleFormTopic } from './topics'

export interface RoleFormAnswer {
  success: boolean
  message: string
}

export function createRoleFormSubmitter(): (request: { roleId?: string; draft: RoleDraft }) => Promise<RoleFormAnswer> {
  let submissionId = ''
  return async ({ roleId, draft }) => {
    if (!isDesktopRuntime()) return { success: false, message: roleFormTopic.unavailableMessage }
    submissionId ||= roleFormTopic.newCorrelationId?.() ?? ''
    try {
      const body = roleId ? { roleId, draft } : { draft }
      const answer = await requestOverBridge(roleFormTopic, body, { correlationId: submissionId })
      if (answer.success) submissionId = ''
      return { success: answer.success, message: answer.message }
    } catch (error) {
      return { success: false, message: error instanceof BridgeRequestError ? error.message : roleFormTopic.sendFailureMessage }
    }
  }
}
