// The departure page's answers to its cost-claim windows (`cost-claim`). The rights the
// service enforces are checked here again, and a window's voucher is checked before and
// after decoding, since the window only hides what it may not do.
import { loadReferenceLists, referenceNotes } from '../../core/api/references'
import { ApiRequestError } from '../../core/api/types'
import { filesApi } from '../../core/api/files'
import { departuresApi } from '../../departures/api'
import { enterpriseApi } from '../../enterprise/api'
import { workbenchApi } from '../../shell/workbench/api'
import { answerBridgeRequests, useBridgeAnswerer, type BridgeAnswerBody } from '../../shell/bridge/answerer'
import { costClaimsApi } from '../api'
import { costClaimTopic, type CostClaimRequest, type CostClaimResult } from '../costClaimStateBridge'
import { CLAIM_WRITE_CODES, decodeWindowVoucher, realClock, TEXT_VOUCHER_TYPE, waitDepartureScan, type Clock } from '../rules'
import type { Can } from '../../shell/useAccess'
import { readWholeList } from '../../core/api/pages'

type Doc = Record<string, unknown>
type Answer = BridgeAnswerBody<CostClaimResult>

export interface CostClaimAnswerContext {
  can: Can
  /** The signed-in user, told to the window with the list (who may withdraw or edit a claim). */
  user?: () => { userID: string; admin: boolean }
  clock?: Clock
}

const fail = (message: string): never => {
  throw new Error(message)
}
const need = (context: CostClaimAnswerContext, code: string | readonly string[], message: string) => {
  if (!context.can(code)) fail(message)
}
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')
const claimOf = (answer: unknown): Doc => (answer && typeof answer === 'object' ? { ...(answer as Doc) } : fail('成本报账操作失败'))

/** Every store for those who may see them, else the user's own (a claimant need not hold store.view). */
async function claimStores(): Promise<Doc[]> {
  try {
    return (await enterpriseApi.listStores()) as unknown as Doc[]
  } catch (error) {
    if (!(error instanceof ApiRequestError) || error.status !== 403) throw error
    const own = await workbenchApi.listCurrentStores()
    return own as unknown as Doc[]
  }
}

async function uploadVoucher(request: CostClaimRequest, clock: Clock): Promise<Doc> {
  const upload = request.upload
  if (!upload || typeof upload.base64 !== 'string' || typeof upload.contentType !== 'string') fail('未选择业务凭证')
  const name = text(upload!.fileName).trim()
  if (!name) fail(TEXT_VOUCHER_TYPE)
  const { bytes, type } = decodeWindowVoucher(upload!, { type: TEXT_VOUCHER_TYPE, size: '业务凭证大小应在 10MB 以内' })
  const file = new File([bytes], name, { type })
  const answer = await filesApi.uploadControlledFile(file, 'tour_cost_claim_business')
  const fileId = text(answer?.file_id)
  if (!fileId) fail('业务凭证上传返回不完整')
  await waitDepartureScan(() => filesApi.getControlledFileScanStatus(fileId) as Promise<Doc>, clock)
  return {
    file_id: fileId,
    file_name: text(answer.original_name) || text(answer.file_name) || name,
    content_type: text(answer.content_type) || type,
    size: Number(answer.size) || 0,
  }
}

/** The work of one valid request; a thrown error becomes the answer's `error`. */
export async function departureCostClaimAnswer(request: CostClaimRequest, context: CostClaimAnswerContext): Promise<Answer> {
  const departure = request.departureID
  const claimID = text(request.claimID).trim()
  const payload = request.payload && typeof request.payload === 'object' ? request.payload : undefined
  switch (request.action) {
    case 'list':
      need(context, 'tour_cost_claim.view', '当前账号暂无查看成本报账权限')
      return {
        claims: ((await costClaimsApi.listCostClaims({ departure_id: departure })) ?? []).map((c) => ({ ...c })),
        rights: { create: context.can(CLAIM_WRITE_CODES), withdraw: context.can('tour_cost_claim.withdraw'), userID: '', admin: false, ...context.user?.() },
      }
    case 'get':
      need(context, 'tour_cost_claim.view', '当前账号暂无查看成本报账权限')
      if (!claimID) fail('未找到成本报账单')
      return { claim: claimOf(await costClaimsApi.getCostClaim(claimID)) }
    case 'load-context': {
      need(context, CLAIM_WRITE_CODES, '当前账号暂无提交成本报账权限')
      const lists = await loadReferenceLists({
        stores: () => claimStores(),
        payables: () => costClaimsApi.listCostClaimPayableOptions({ departure_id: departure }),
        suppliers: () => readWholeList((page, perPage) => departuresApi.listGroundAgents({ page, per_page: perPage })),
      })
      const list = (v: unknown): Doc[] => (Array.isArray(v) ? v.map((x) => ({ ...(x as Doc) })) : [])
      const suppliers = lists.suppliers.value
      return {
        context: {
          stores: list(lists.stores.value),
          payables: list(lists.payables.value),
          suppliers: list((suppliers as { data?: unknown } | undefined)?.data ?? suppliers),
          notes: referenceNotes(lists),
        },
      }
    }
    case 'upload-attachment':
      need(context, 'file.create', '当前账号暂无上传业务凭证权限')
      return { attachment: await uploadVoucher(request, context.clock ?? realClock) }
    case 'issue-attachment-ticket': {
      need(context, 'tour_cost_claim.view', '当前账号暂无查看成本报账权限')
      const fileId = text(payload?.file_id).trim()
      if (!claimID || !fileId) fail('业务凭证参数不完整')
      return { ticket: { ...(await costClaimsApi.issueCostClaimAttachmentTicket(claimID, fileId)) } }
    }
    case 'create': {
      need(context, CLAIM_WRITE_CODES, '当前账号暂无提交成本报账权限')
      if (!payload) fail('成本报账参数不完整')
      const key = text(payload!.idempotency_key).trim()
      if (!key) fail('成本报账请求标识缺失，请重新打开窗口')
      return { claim: claimOf(await costClaimsApi.createCostClaim({ ...payload, idempotency_key: key, departure_id: departure }, key)) }
    }
    case 'update':
      need(context, CLAIM_WRITE_CODES, '当前账号暂无提交成本报账权限')
      if (!claimID || !payload) fail('成本报账参数不完整')
      return { claim: claimOf(await costClaimsApi.updateCostClaimDraft(claimID, { ...payload, departure_id: departure })) }
    case 'submit':
      need(context, CLAIM_WRITE_CODES, '当前账号暂无提交成本报账权限')
      if (!claimID || !payload) fail('成本报账参数不完整')
      return { claim: claimOf(await costClaimsApi.submitCostClaim(claimID, Number(payload!.version) || 0)) }
    case 'withdraw':
      need(context, 'tour_cost_claim.withdraw', '当前账号暂无撤回成本报账权限')
      if (!claimID || !payload) fail('成本报账参数不完整')
      return { claim: claimOf(await costClaimsApi.withdrawCostClaim(claimID, Number(payload!.version) || 0, text(payload!.review_remark))) }
  }
  return fail('成本报账操作失败')
}

/** Answers the windows until the returned function is called (tests). */
export function answerDepartureCostClaims(context: CostClaimAnswerContext): () => void {
  return answerBridgeRequests(costClaimTopic, (request) => departureCostClaimAnswer(request, context))
}

/** In the departure page: answers while it is mounted. */
export function useDepartureCostClaimAnswerer(context: CostClaimAnswerContext): () => void {
  return useBridgeAnswerer(costClaimTopic, (request) => departureCostClaimAnswer(request, context))
}
