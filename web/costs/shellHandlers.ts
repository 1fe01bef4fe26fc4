// The main window's answer to the base-cost window: each of the twelve actions checked and sent
// to the server, the answer's data or its failure with the HTTP status. The session and the
// action's permission are checked here as well as on the server.
import { errorText } from '../core/utils/errorText'
import { getAuthToken } from '../core/api/client'
import { ApiRequestError, type ApiQuery } from '../core/api/types'
import { useSessionStore } from '../core/session/store'
import { answerBridgeRequests } from '../shell/bridge/answerer'
import { registerMainWindowHandler } from '../shell/handlers/registry'
import { useAccess } from '../shell/useAccess'
import { productBaseCostApi } from './api'
import { productBaseCostTopic, TEXT_BASE_COST_FAILED, type BaseCostAction, type BaseCostRequest, type BaseCostResult } from './productBaseCostBridge'

type Doc = Record<string, unknown>
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '')

export const TEXT_BASE_COST_DENIED = '当前账号没有线路基础成本操作权限'
const PERMISSION: Record<BaseCostAction, string> = {
  'list-pools': 'finance.product_base_cost.view',
  'get-pool': 'finance.product_base_cost.view',
  'list-allocations': 'finance.product_base_cost.view',
  'settlement-impact': 'finance.product_base_cost.view',
  'create-pool': 'finance.product_base_cost.manage',
  'update-draft': 'finance.product_base_cost.manage',
  preview: 'finance.product_base_cost.manage',
  'preview-allocations': 'finance.product_base_cost.manage',
  confirm: 'finance.product_base_cost.manage',
  'reallocation-preview': 'finance.product_base_cost.reallocate',
  reallocate: 'finance.product_base_cost.reallocate',
  void: 'finance.product_base_cost.void',
}

function need(payload: Doc, key: string, name: string): string {
  const v = text(payload[key])
  if (!v) throw new Error(`缺少${name}`)
  return v
}
function doc(payload: Doc, key: string, missing: string): Doc {
  if (!isDoc(payload[key])) throw new Error(missing)
  return payload[key] as Doc
}
const query = (payload: Doc): ApiQuery => (isDoc(payload.query) ? (payload.query as ApiQuery) : {})

/** Checks the payload and calls the action's operation; throws with the text to answer. */
export async function runBaseCostAction(action: BaseCostAction, payload: Doc, api = productBaseCostApi): Promise<unknown> {
  switch (action) {
    case 'list-pools':
      return api.listPools({ ...query(payload), product_id: need(payload, 'productID', '线路编号') })
    case 'get-pool':
      return api.getPool(need(payload, 'poolID', '成本单编号'), query(payload))
    case 'create-pool':
      return api.createPool(doc(payload, 'draft', '缺少基础成本草稿'), text(payload.idempotencyKey))
    case 'update-draft': {
      const id = need(payload, 'poolID', '成本单编号')
      return api.updateBaseCostDraft(id, doc(payload, 'draft', '缺少基础成本草稿'))
    }
    case 'preview':
      return api.preview(need(payload, 'poolID', '成本单编号'), query(payload))
    case 'preview-allocations': {
      const id = need(payload, 'poolID', '成本单编号')
      return api.previewAllocations(id, need(payload, 'previewToken', '预览令牌'), query(payload))
    }
    case 'confirm': {
      const id = need(payload, 'poolID', '成本单编号')
      return api.confirmBaseCostPool(id, doc(payload, 'confirm', '缺少分摊确认参数'))
    }
    case 'list-allocations':
      return api.listAllocations(need(payload, 'poolID', '成本单编号'), query(payload))
    case 'reallocation-preview':
      return api.reallocationPreview(need(payload, 'poolID', '成本单编号'))
    case 'reallocate': {
      const id = need(payload, 'poolID', '成本单编号')
      return api.reallocate(id, doc(payload, 'confirm', '缺少分摊确认参数'))
    }
    case 'void': {
      const id = need(payload, 'poolID', '成本单编号')
      return api.voidPool(id, doc(payload, 'void', '缺少作废参数'))
    }
    case 'settlement-impact':
      return api.settlementImpact(need(payload, 'poolID', '成本单编号'))
  }
}

type Answer = Pick<BaseCostResult, 'success' | 'message' | 'data' | 'status'>

/** One request's answer: the session and permission first, then the action. */
export async function answerBaseCost(request: Pick<BaseCostRequest, 'action' | 'payload'>, can: (code: string) => boolean, signedIn: () => boolean, api = productBaseCostApi): Promise<Answer> {
  if (!signedIn() || !can(PERMISSION[request.action])) return { success: false, message: TEXT_BASE_COST_DENIED, status: 403 }
  try {
    return { success: true, message: '', data: (await runBaseCostAction(request.action, request.payload, api)) ?? null }
  } catch (error) {
    const message = errorText(error, TEXT_BASE_COST_FAILED)
    return { success: false, message, ...(error instanceof ApiRequestError ? { status: error.status } : {}) }
  }
}

export function startProductBaseCostResponder(): () => void {
  const session = useSessionStore()
  const { can } = useAccess()
  return answerBridgeRequests(productBaseCostTopic, (request) =>
    answerBaseCost(request, can, () => !!getAuthToken() && session.authenticated) as never,
  )
}

registerMainWindowHandler('product-base-cost', startProductBaseCostResponder)
