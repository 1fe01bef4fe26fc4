// `tour-product-window`: the tour-product window saves products and route
// types through the tour product page in the main window (10 s), and hands
// the description editor's files to it in base64 chunks of 384 KiB, one
// upload at most 300 s.
import { currentWindowLabel, isDesktopRuntime } from '../../core/desktop/bridge'
import { limits } from '../../core/limits'
import { emitEventTo, listenEvent, type Unlisten } from '../../core/desktop/events'
import { MAIN_WINDOW_LABEL } from '../../shell/windows/labels'
import { prefixedRequestId } from '../../shell/bridge/ids'
import { BridgeRequestError, requestOverBridge } from '../../shell/bridge/requester'
import { defineBridgeTopic, isRecord, isText } from '../../shell/bridge/topics'
import type { TourType } from '../types'

export const SUBMIT_TIMEOUT_MS = limits.tourProductSubmitMs
export const UPLOAD_TIMEOUT_MS = 300_000
export const CHUNK_BYTES = 384 * 1024
export const MAX_CHUNK_CHARS = 1024 * 1024

export const TEXT_SUBMIT_TIMEOUT = '主窗口未完成本次保存，请关闭后重新打开页面核对数据'
export const TEXT_SUBMIT_UNAVAILABLE = '当前窗口不支持独立保存'
export const TEXT_SUBMIT_UNSENDABLE = '操作未能同步到主窗口，请关闭后重新打开页面'
export const TEXT_UPLOAD_TIMEOUT = '主窗口未完成本次文件上传，请关闭后重新打开页面重试'
export const TEXT_UPLOAD_UNAVAILABLE = '当前窗口不支持独立上传'
export const TEXT_UPLOAD_UNSENDABLE = '文件未能同步到主窗口，请关闭后重新打开页面重试'

export type TourProductWindowAction = 'save-product' | 'save-tour-type' | 'remove-tour-type'

export interface TourProductSubmission extends Record<string, unknown> {
  action: TourProductWindowAction
  submissionId: string
  sourceWindowLabel: string
  productId?: string
  record?: Record<string, unknown>
  tourType?: Partial<TourType>
  tourTypeId?: string
  /** One per opened form, resent on a retry, so a create that did go through is not made twice. */
  idempotencyKey?: string
}

export interface TourProductSubmissionResult extends Record<string, unknown> {
  submissionId: string
  success: boolean
  message: string
  tourType?: TourType
}

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''

export function isTourProductSubmission(v: unknown): v is TourProductSubmission {
  if (!isRecord(v) || !isText(v.submissionId) || !isText(v.sourceWindowLabel)) return false
  if (v.idempotencyKey !== undefined && !isText(v.idempotencyKey)) return false
  if (v.action === 'save-product') return isRecord(v.record) && (v.productId === undefined || isText(v.productId))
  if (v.action === 'save-tour-type') return isRecord(v.tourType)
  if (v.action === 'remove-tour-type') return nonEmpty(v.tourTypeId)
  return false
}

export function isTourProductSubmissionResult(v: unknown): v is TourProductSubmissionResult {
  return isRecord(v) && isText(v.submissionId) && isText(v.message) && typeof v.success === 'boolean' && (v.tourType === undefined || isRecord(v.tourType))
}

export const tourProductWindowTopic = defineBridgeTopic<TourProductSubmission, TourProductSubmissionResult>({
  topic: 'tour-product-window',
  owner: 'products',
  answeredBy: 'page',
  from: ['tour-product'],
  requestVerb: 'submit',
  resultVerb: 'result',
  address: 'sourceWindowLabel',
  correlation: 'submissionId',
  newCorrelationId: () => prefixedRequestId('tour-product'),
  timeoutMs: SUBMIT_TIMEOUT_MS,
  timeoutMessage: TEXT_SUBMIT_TIMEOUT,
  sendFailureMessage: TEXT_SUBMIT_UNSENDABLE,
  unavailableMessage: TEXT_SUBMIT_UNAVAILABLE,
  failureMessage: '保存失败',
  answerStyle: 'success',
  isRequest: isTourProductSubmission,
  isResult: isTourProductSubmissionResult,
  // a product or tour-type form sent again with its key is saved once
  repeat: {
    key: (request) => (request.action !== 'remove-tour-type' && isText(request.idempotencyKey) ? request.idempotencyKey : ''),
    values: ({ action, productId, record, tourType }) => ({ action, productId, record, tourType }),
  },
})

type SubmissionBody = Omit<TourProductSubmission, 'submissionId' | 'sourceWindowLabel'>

/** Sends one submission and waits for its result; never throws. */
export async function submitTourProductWindow(body: SubmissionBody): Promise<{ success: boolean; message: string; tourType?: TourType }> {
  if (!isDesktopRuntime()) return { success: false, message: TEXT_SUBMIT_UNAVAILABLE }
  try {
    return await requestOverBridge(tourProductWindowTopic, body)
  } catch (error) {
    const timeout = error instanceof BridgeRequestError && error.kind === 'timeout'
    return { success: false, message: timeout ? TEXT_SUBMIT_TIMEOUT : TEXT_SUBMIT_UNSENDABLE }
  }
}

// ---- asset uploads ----

export type AssetKind = 'image' | 'pdf'

export type AssetUploadMessage = {
  uploadId: string
  sourceWindowLabel: string
} & (
  | { phase: 'begin'; kind: AssetKind; fileName: string; mimeType: string; size: number }
  | { phase: 'chunk'; index: number; contentBase64: string }
  | { phase: 'complete' }
)

export interface AssetUploadResult extends Record<string, unknown> {
  uploadId: string
  success: boolean
  message: string
  urls?: string[]
}

export interface AssetResultBody {
  success: boolean
  message: string
  urls?: string[]
}

export function isAssetUploadMessage(v: unknown): v is AssetUploadMessage {
  if (!isRecord(v) || !nonEmpty(v.uploadId) || !nonEmpty(v.sourceWindowLabel)) return false
  if (v.phase === 'begin') {
    return (v.kind === 'image' || v.kind === 'pdf') && isText(v.fileName) && isText(v.mimeType) && typeof v.size === 'number' && Number.isFinite(v.size) && v.size > 0
  }
  if (v.phase === 'chunk') return typeof v.index === 'number' && Number.isInteger(v.index) && v.index >= 0 && nonEmpty(v.contentBase64)
  return v.phase === 'complete'
}

export function isAssetUploadResult(v: unknown): v is AssetUploadResult {
  return (
    isRecord(v) && isText(v.uploadId) && typeof v.success === 'boolean' && isText(v.message) &&
    (v.urls === undefined || (Array.isArray(v.urls) && v.urls.every(isText)))
  )
}

/** Entered in the window-event table beside the submissions; its phases are sent and heard directly. */
export const tourProductAssetTopic = defineBridgeTopic<AssetUploadMessage & Record<string, unknown>, AssetUploadResult>({
  topic: 'tour-product-window',
  owner: 'products',
  answeredBy: 'page',
  from: ['tour-product'],
  requestVerb: 'asset-upload',
  resultVerb: 'asset-upload-result',
  address: 'sourceWindowLabel',
  correlation: 'uploadId',
  newCorrelationId: () => prefixedRequestId('tour-product-asset'),
  timeoutMs: UPLOAD_TIMEOUT_MS,
  timeoutMessage: TEXT_UPLOAD_TIMEOUT,
  sendFailureMessage: TEXT_UPLOAD_UNSENDABLE,
  unavailableMessage: TEXT_UPLOAD_UNAVAILABLE,
  answerStyle: 'success',
  isRequest: isAssetUploadMessage as (v: unknown) => v is AssetUploadMessage & Record<string, unknown>,
  isResult: isAssetUploadResult,
})

/** Base64 of some bytes (in slices, so no argument list grows with the chunk). */
export function toBase64(bytes: Uint8Array): string {
  let binary = ''
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000))
  return btoa(binary)
}

/** The byte ranges a file of that size travels in. */
export function chunkRanges(size: number, chunk = CHUNK_BYTES): Array<[number, number]> {
  const ranges: Array<[number, number]> = []
  for (let start = 0; start < size; start += chunk) ranges.push([start, Math.min(size, start + chunk)])
  return ranges
}

/**
 * Hands one file to the main window and waits for its addresses: begin, the
 * chunks in order (each send awaited), complete. Never throws.
 */
export async function uploadTourProductAsset(file: File, kind: AssetKind): Promise<AssetResultBody> {
  if (!isDesktopRuntime()) return { success: false, message: TEXT_UPLOAD_UNAVAILABLE }
  const uploadId = tourProductAssetTopic.newCorrelationId?.() ?? prefixedRequestId('tour-product-asset')
  const sourceWindowLabel = currentWindowLabel()
  let settle!: (result: AssetResultBody) => void
  let settled = false
  const outcome = new Promise<AssetResultBody>((resolve) => {
    settle = (result) => {
      if (settled) return
      settled = true
      resolve(result)
    }
  })
  let stop: Unlisten | null = null
  const timer = setTimeout(() => settle({ success: false, message: TEXT_UPLOAD_TIMEOUT }), UPLOAD_TIMEOUT_MS)
  const send = (body: Record<string, unknown>) => emitEventTo(MAIN_WINDOW_LABEL, tourProductAssetTopic.requestEvent, { ...body, uploadId, sourceWindowLabel })
  try {
    stop = await listenEvent<unknown>(tourProductAssetTopic.resultEvent, ({ payload, source }) => {
      if (source !== MAIN_WINDOW_LABEL) return
      if (isAssetUploadResult(payload) && payload.uploadId === uploadId) {
        settle({ success: payload.success, message: payload.message, ...(payload.urls ? { urls: payload.urls } : {}) })
      }
    })
    await send({ phase: 'begin', kind, fileName: file.name, mimeType: file.type, size: file.size })
    for (const [index, [start, end]] of chunkRanges(file.size).entries()) {
      if (settled) break
      const bytes = new Uint8Array(await file.slice(start, end).arrayBuffer())
      await send({ phase: 'chunk', index, contentBase64: toBase64(bytes) })
    }
    if (!settled) await send({ phase: 'complete' })
  } catch {
    settle({ success: false, message: TEXT_UPLOAD_UNSENDABLE })
  }
  const result = await outcome
  clearTimeout(timer)
  if (stop) void stop().catch(() => undefined)
  return result
}
