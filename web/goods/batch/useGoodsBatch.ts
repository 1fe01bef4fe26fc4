// The batch's preview and apply: each preview is a new generation whose answer alone counts and
// brings a new idempotency key; the apply sends the preview's revisions under that key, and a
// failed apply keeps both so that a retry is the same request.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { reactive } from 'vue'
import { readXlsxRows } from '../../core/utils/sheet'
import { goodsKey } from '../orders/rules'
import { batchApplyBody, MAX_BATCH_FILE_BYTES, parseDelimitedText, readBatchPreview, TEXT_FILE_TOO_LARGE, type BatchItem, type BatchPreview } from './rules'

export type BatchCall = (action: 'batch-preview' | 'batch-apply', payload: Record<string, unknown>) => Promise<unknown>
export type BatchOutcome = { kind: 'done' } | { kind: 'failed'; message: string } | { kind: 'ignored' }

export const TEXT_PREVIEW_FAILED = '预检失败'
export const TEXT_APPLY_FAILED = '保存失败，请检查结果后重试'


export interface GoodsBatchState {
  busy: boolean
  preview: BatchPreview | null
  /** The apply's answer, once it succeeded. */
  result: Record<string, unknown> | null
  /** Made when the preview arrived; empty without one. */
  key: string
}

export function useGoodsBatch(call: BatchCall, makeKey: () => string = () => goodsKey('goods-')) {
  const state = reactive<GoodsBatchState>({ busy: false, preview: null, result: null, key: '' })
  const previews = latestOnly()
  let submitted: BatchItem[] = []

  /** Drops the preview, the result and the key; an answer still on its way no longer counts. */
  function discard(): void {
    previews.drop()
    Object.assign(state, { preview: null, result: null, key: '' })
    submitted = []
  }

  async function preview(items: BatchItem[]): Promise<BatchOutcome> {
    if (state.busy) return { kind: 'ignored' }
    discard()
    const mine = previews.begin()
    state.busy = true
    try {
      const answer = await call('batch-preview', { payload: { items } })
      if (!mine()) return { kind: 'ignored' }
      submitted = items
      Object.assign(state, { preview: readBatchPreview(answer), key: makeKey() })
      return { kind: 'done' }
    } catch (error) {
      return mine() ? { kind: 'failed', message: errorText(error, TEXT_PREVIEW_FAILED) } : { kind: 'ignored' }
    } finally {
      state.busy = false
    }
  }

  async function apply(): Promise<BatchOutcome> {
    const seen = state.preview
    if (state.busy || !seen?.can_submit || !state.key) return { kind: 'ignored' }
    state.busy = true
    try {
      const answer = await call('batch-apply', { payload: batchApplyBody(submitted, seen, state.key) })
      discard()
      state.result = answer && typeof answer === 'object' && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {}
      return { kind: 'done' }
    } catch (error) {
      return { kind: 'failed', message: errorText(error, TEXT_APPLY_FAILED) }
    } finally {
      state.busy = false
    }
  }

  return { state, preview, apply, discard }
}

export interface BatchFile {
  name: string
  size: number
  arrayBuffer(): Promise<ArrayBuffer>
}

/** The rows of an imported file: .xlsx through the spreadsheet reader, anything else as UTF-8 CSV or TSV text. */
export async function readBatchFile(file: BatchFile): Promise<string[][]> {
  if (file.size > MAX_BATCH_FILE_BYTES) throw new Error(TEXT_FILE_TOO_LARGE)
  const data = await file.arrayBuffer()
  if (file.name.trim().toLowerCase().endsWith('.xlsx')) return readXlsxRows(data)
  return parseDelimitedText(new TextDecoder('utf-8').decode(data))
}
