// The scattered-tour claim operations as the main window does them: the in-page workspace
// calls them directly, the window through the plan page's answers. Save and submit runs once
// per order at a time and remembers a draft whose submission failed; that failure says the
// claim is saved, and the next attempt submits that draft.
import { loadReferenceLists } from '../../core/api/references'
import { apiRequest, pathSegment } from '../../core/api/client'
import { filesApi } from '../../core/api/files'
import { departuresApi } from '../../departures/api'
import { workbenchApi } from '../../shell/workbench/api'
import { costClaimsApi } from '../api'
import { claimSubmitFailedText, decodeWindowVoucher, realClock, type Clock } from '../rules'
import { useScatteredClaimMemory } from './memory'
import { SCATTERED_TYPE_TEXT, waitScatteredScan, type SaveRequest } from './rules'
import { readWholeList } from '../../core/api/pages'

type Doc = Record<string, unknown>
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')
const list = (v: unknown): Doc[] => (Array.isArray(v) ? v.map((x) => ({ ...(x as Doc) })) : [])

export interface ScatteredContext {
  claims: Doc[]
  stores: Doc[]
  payableOptions: Doc[]
  suppliers: Doc[]
}
export interface ScatteredUpload extends Record<string, unknown> {
  file_name: string
  file_type: string
  file_data_base64: string
  size: number
}

export interface ScatteredOperations {
  load(): Promise<ScatteredContext>
  getDetail(claimId: string): Promise<Doc>
  loadSupplierAccounts(agentId: string): Promise<Doc[]>
  saveAndSubmit(request: SaveRequest): Promise<Doc>
  withdraw(claimId: string, version: number): Promise<Doc>
  upload(request: ScatteredUpload): Promise<Doc>
  issueAttachmentTicket(claimId: string, fileId: string): Promise<Doc>
}

export const TEXT_SAVE_RUNNING = '成本报账操作正在处理中，请稍后重试'

/** The main window's operations for one order; `canCreate` decides whether the form's lists load. */
export function scatteredOperations(orderId: string, options: { canCreate: boolean; clock?: Clock }): ScatteredOperations {
  const memory = useScatteredClaimMemory()
  const none = () => Promise.resolve([] as Doc[])
  return {
    async load() {
      const [claims, lists] = await Promise.all([
        costClaimsApi.listCostClaims({ order_id: orderId }),
        loadReferenceLists({
          stores: () => (options.canCreate ? workbenchApi.listCurrentStores() : none()),
          payableOptions: () => (options.canCreate ? costClaimsApi.listCostClaimPayableOptions({ order_id: orderId }) : none()),
          suppliers: () => (options.canCreate ? readWholeList((page, perPage) => departuresApi.listGroundAgents({ page, per_page: perPage })).then((p) => p.data) : none()),
        }),
      ])
      return { claims: list(claims), stores: list(lists.stores.value), payableOptions: list(lists.payableOptions.value), suppliers: list(lists.suppliers.value) }
    },
    async getDetail(claimId) {
      return { ...(await costClaimsApi.getCostClaim(claimId)) }
    },
    async loadSupplierAccounts(agentId) {
      return list(await apiRequest<unknown>(`ground-agents/${pathSegment(agentId)}/bank-accounts`))
    },
    async saveAndSubmit(request) {
      if (!memory.begin(orderId)) throw new Error(TEXT_SAVE_RUNNING)
      try {
        const payload = { ...request.payload, order_id: orderId }
        const remembered = memory.drafts[orderId]
        // the order's remembered draft is this save's unless it edits another claim
        const owns = !request.claim_id || !remembered || remembered.claimID === request.claim_id
        const target = request.claim_id
          ? { claimID: request.claim_id, version: remembered?.claimID === request.claim_id ? remembered.version : Number(request.version) || 0 }
          : remembered
        const saved = target
          ? await costClaimsApi.updateCostClaimDraft(target.claimID, { ...payload, version: target.version })
          : await costClaimsApi.createCostClaim(payload, memory.keyFor(orderId))
        const claimID = text(saved?.claim_id)
        if (!claimID) throw new Error('成本报账保存返回异常')
        // an edited draft's version moved on too: its retry names the new one
        if (owns) memory.remember(orderId, { claimID, version: Number(saved.version) || 0 })
        let submitted: Doc
        try {
          submitted = await costClaimsApi.submitCostClaim(claimID, Number(saved.version) || 0)
        } catch (error) {
          throw new Error(claimSubmitFailedText(error))
        }
        if (owns) memory.forget(orderId)
        return { ...submitted }
      } finally {
        memory.end(orderId)
      }
    },
    async withdraw(claimId, version) {
      return { ...(await costClaimsApi.withdrawCostClaim(claimId, Number(version) || 0, '申请人撤回')) }
    },
    async upload(request) {
      const { bytes, type } = decodeWindowVoucher({ contentType: text(request.file_type), base64: text(request.file_data_base64) }, { type: SCATTERED_TYPE_TEXT, size: '业务凭证大小不能超过 10MB' })
      const name = text(request.file_name).trim() || 'voucher'
      const answer = await filesApi.uploadControlledFile(new File([bytes], name, { type }), 'tour_cost_claim_business')
      const fileId = text(answer?.file_id)
      if (!fileId) throw new Error('业务凭证上传返回异常')
      await waitScatteredScan(() => filesApi.getControlledFileScanStatus(fileId) as Promise<Doc>, options.clock ?? realClock)
      return {
        file_id: fileId,
        file_name: text(answer.original_name) || text(answer.file_name) || text(answer.name) || name,
        content_type: text(answer.content_type) || type,
        size: Number(answer.size) || bytes.length,
      }
    },
    async issueAttachmentTicket(claimId, fileId) {
      return { ...(await costClaimsApi.issueCostClaimAttachmentTicket(claimId, fileId)) }
    },
  }
}
