// `scattered-tour-cost-claim`: the scattered cost-claim window asks the scattered-plan page in
// the main window for each of the seven operations, one request id each, at most 45 s.
import { limits } from '../core/limits'
import { errorText } from '../core/utils/errorText'
import { useBridgeAnswerer, answerBridgeRequests, type BridgeAnswerBody } from '../shell/bridge/answerer'
import { requestOverBridge } from '../shell/bridge/requester'
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import type { ScatteredOperations, ScatteredUpload } from './scattered/operations'
import type { SaveRequest, ScatteredPermissions } from './scattered/rules'

type Doc = Record<string, unknown>

export const SCATTERED_CLAIM_ACTIONS = ['load', 'get-detail', 'load-supplier-accounts', 'save-and-submit', 'withdraw', 'upload', 'issue-attachment-ticket'] as const
export type ScatteredClaimAction = (typeof SCATTERED_CLAIM_ACTIONS)[number]

export interface ScatteredClaimRequest extends Record<string, unknown> {
  action: ScatteredClaimAction
  requestID: string
  orderID: string
  replyTo: string
  claimID?: string
  version?: number
  saveRequest?: SaveRequest
  upload?: ScatteredUpload
  fileID?: string
  /** The opened form's key of a save: a repeat of it gets the first answer. */
  formKey?: string
}
/** A request as the window's caller gives it (the requester adds the id and the address). */
export interface ScatteredClaimBody {
  action: ScatteredClaimAction
  orderID: string
  claimID?: string
  version?: number
  saveRequest?: SaveRequest
  upload?: ScatteredUpload
  fileID?: string
  formKey?: string
}
export interface ScatteredClaimResult extends Record<string, unknown> {
  action: ScatteredClaimAction
  requestID: string
  orderID: string
  replyTo: string
  success: boolean
  message: string
  context?: Doc
  claim?: Doc
  accounts?: Doc[]
  attachment?: Doc
  ticket?: Doc
}

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''
const isAction = (v: unknown): v is ScatteredClaimAction => (SCATTERED_CLAIM_ACTIONS as readonly unknown[]).includes(v)

export const isScatteredClaimRequest = (v: unknown): v is ScatteredClaimRequest =>
  isRecord(v) && isAction(v.action) && nonEmpty(v.requestID) && nonEmpty(v.orderID) && nonEmpty(v.replyTo)
export const isScatteredClaimResult = (v: unknown): v is ScatteredClaimResult =>
  isRecord(v) && isAction(v.action) && nonEmpty(v.requestID) && nonEmpty(v.orderID) && nonEmpty(v.replyTo) && typeof v.success === 'boolean' && isText(v.message)

export const TEXT_MAIN_TIMEOUT = '主窗口未完成本次成本报账操作，请关闭后重新打开页面核对数据'
export const TEXT_NOT_SYNCED = '操作未能同步到主窗口，请关闭后重新打开页面'

const random36 = (n: number) => Array.from({ length: n }, () => Math.floor(Math.random() * 36).toString(36)).join('')

export const scatteredClaimTopic = defineBridgeTopic<ScatteredClaimRequest, ScatteredClaimResult>({
  topic: 'scattered-tour-cost-claim',
  owner: 'costs',
  answeredBy: 'page',
  from: ['scattered-tour-cost-claim'],
  correlation: 'requestID',
  newCorrelationId: () => `cost-claim-${Date.now().toString(36)}-${random36(6)}`,
  timeoutMs: limits.scatteredCostClaimMs,
  timeoutMessage: TEXT_MAIN_TIMEOUT,
  sendFailureMessage: TEXT_NOT_SYNCED,
  unavailableMessage: TEXT_NOT_SYNCED,
  failureMessage: '成本报账操作失败',
  answerStyle: 'success',
  isRequest: isScatteredClaimRequest,
  isResult: isScatteredClaimResult,
  echo: (r) => ({ action: r.action, orderID: r.orderID, replyTo: r.replyTo }),
  // a save sent again after the window's time-out waits for the first one or gets its answer
  repeat: {
    key: (r) => (r.action === 'save-and-submit' && nonEmpty(r.formKey) ? `${r.orderID}\n${r.formKey}` : ''),
    values: (r) => ({ saveRequest: r.saveRequest ?? null }),
  },
  timeoutResult: (r) => ({ action: r.action, requestID: r.requestID, orderID: r.orderID, replyTo: r.replyTo, success: false, message: TEXT_MAIN_TIMEOUT }),
})

/** Window side: one request and its answer; never throws (failures are unsuccessful answers). */
export async function requestScatteredTourCostClaim(body: ScatteredClaimBody): Promise<ScatteredClaimResult> {
  try {
    return await requestOverBridge(scatteredClaimTopic, body as never)
  } catch {
    return { action: body.action, requestID: '', orderID: body.orderID, replyTo: '', success: false, message: TEXT_NOT_SYNCED }
  }
}

/** The workspace's operations in a window: each one request of the topic. */
export function windowScatteredOperations(orderID: string, ask = requestScatteredTourCostClaim): ScatteredOperations {
  const newFormKey = () => crypto.randomUUID()
  let formKey = newFormKey()
  async function take<K extends 'context' | 'claim' | 'accounts' | 'attachment' | 'ticket'>(body: Omit<ScatteredClaimBody, 'orderID'>, field: K, failure: string): Promise<NonNullable<ScatteredClaimResult[K]>> {
    const answer = await ask({ ...body, orderID })
    const value = answer[field]
    if (!answer.success) throw new Error(answer.message || failure)
    if (value === undefined || value === null) {
      if (field === 'accounts') return [] as unknown as NonNullable<ScatteredClaimResult[K]>
      throw new Error(failure)
    }
    return value as NonNullable<ScatteredClaimResult[K]>
  }
  return {
    load: async () => {
      const c = (await take({ action: 'load' }, 'context', '加载成本报账失败')) as Doc
      const l = (v: unknown) => (Array.isArray(v) ? (v as Doc[]) : [])
      return { claims: l(c.claims), stores: l(c.stores), payableOptions: l(c.payableOptions), suppliers: l(c.suppliers) }
    },
    getDetail: (claimID) => take({ action: 'get-detail', claimID }, 'claim', '加载成本报账详情失败'),
    loadSupplierAccounts: (agentID) => take({ action: 'load-supplier-accounts', claimID: agentID }, 'accounts', '加载供应商收款账户失败'),
    saveAndSubmit: async (saveRequest) => {
      // one key while the same form is saved again; a saved claim starts the next with a new one
      const claim = await take({ action: 'save-and-submit', saveRequest, formKey }, 'claim', '提交成本报账失败')
      formKey = newFormKey()
      return claim
    },
    withdraw: (claimID, version) => take({ action: 'withdraw', claimID, version }, 'claim', '撤回成本报账失败'),
    upload: (upload) => take({ action: 'upload', upload }, 'attachment', '上传业务凭证失败'),
    issueAttachmentTicket: (claimID, fileID) => take({ action: 'issue-attachment-ticket', claimID, fileID }, 'ticket', '获取业务凭证失败'),
  }
}

type Answer = BridgeAnswerBody<ScatteredClaimResult>
export interface ScatteredAnswerContext {
  permissions: () => ScatteredPermissions
  operations: (orderID: string) => ScatteredOperations
}

const no = (message: string): Answer => ({ success: false, message }) as Answer

/** Main side: the rights again, then the operation; failures answer `success` false. */
export async function scatteredClaimAnswer(r: ScatteredClaimRequest, context: ScatteredAnswerContext): Promise<Answer> {
  const p = context.permissions()
  if (!p.canView) return no('当前账号暂无查看成本报账权限')
  const ops = context.operations(r.orderID)
  const id = typeof r.claimID === 'string' ? r.claimID.trim() : ''
  const ok = (fields: Doc) => ({ success: true, message: '', ...fields }) as Answer
  try {
    switch (r.action) {
      case 'load':
        return ok({ context: { ...(await ops.load()) } })
      case 'get-detail':
        if (!id) return no('未找到成本报账记录')
        return ok({ claim: await ops.getDetail(id) })
      case 'load-supplier-accounts':
        if (!p.canCreate || !id) return no('当前账号暂无加载供应商账户权限')
        return ok({ accounts: await ops.loadSupplierAccounts(id) })
      case 'save-and-submit':
        if (!p.canCreate || !isRecord(r.saveRequest) || !isRecord(r.saveRequest.payload)) return no('当前账号暂无提交成本报账权限')
        return ok({ claim: await ops.saveAndSubmit(r.saveRequest) })
      case 'withdraw':
        if (!p.canWithdraw || !id) return no('当前账号暂无撤回成本报账权限')
        return ok({ claim: await ops.withdraw(id, Number(r.version) || 0) })
      case 'upload':
        if (!p.canUpload || !isRecord(r.upload)) return no('当前账号暂无上传业务凭证权限')
        return ok({ attachment: await ops.upload(r.upload) })
      case 'issue-attachment-ticket': {
        const fileID = typeof r.fileID === 'string' ? r.fileID.trim() : ''
        if (!id || !fileID) return no('业务凭证信息不完整')
        return ok({ ticket: await ops.issueAttachmentTicket(id, fileID) })
      }
    }
  } catch (error) {
    return no(errorText(error, '成本报账操作失败'))
  }
  return no('成本报账操作失败')
}

export const answerScatteredClaims = (context: ScatteredAnswerContext) => answerBridgeRequests(scatteredClaimTopic, (r) => scatteredClaimAnswer(r, context))
export const useScatteredClaimAnswerer = (context: ScatteredAnswerContext) => useBridgeAnswerer(scatteredClaimTopic, (r) => scatteredClaimAnswer(r, context))
