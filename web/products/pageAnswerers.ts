// The tour product page's answers to its windows while it is shown: the
// tour-product window's saves and uploads, and the product departure window.
import { onBeforeUnmount } from 'vue'
import { isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo, scopedListener } from '../core/desktop/events'
import { useProductDepartureAnswerer } from '../departures/productDepartureWindowBridge'
import type { useDepartureStore } from '../departures/store'
import { requestSenderAllowed, useBridgeAnswerer } from '../shell/bridge/answerer'
import { failureText } from '../shell/pickers/remoteSearch'
import { createAssetReceiver } from './route/assetReceiver'
import { browserUploader } from './route/uploads'
import { isAssetUploadMessage, tourProductAssetTopic, tourProductWindowTopic, type TourProductSubmission } from './route/windowTopic'
import type { TourType } from './types'

export interface ProductPageAnswers {
  can: (code: string) => boolean
  departures: ReturnType<typeof useDepartureStore>
  /** The page's save: the result text, or throws. */
  saveProduct: (record: Record<string, unknown>, productId: string, idempotencyKey: string) => Promise<string>
  saveType: (type: Partial<TourType>, idempotencyKey: string) => Promise<TourType>
  removeType: (type: TourType) => Promise<void>
  types: () => readonly TourType[]
}

type Answer = { success: boolean; message: string; tourType?: TourType }

export async function answerSubmission(request: TourProductSubmission, page: ProductPageAnswers): Promise<Answer> {
  if (request.action === 'save-product') {
    const id = typeof request.productId === 'string' ? request.productId.trim() : ''
    if (id && !page.can('product.update')) return { success: false, message: '当前账号暂无编辑旅游线路权限' }
    if (!id && !page.can('product.create')) return { success: false, message: '当前账号暂无新增旅游线路权限' }
    try {
      // the edited id is the one the window names, never one inside the record
      const record = { ...(request.record as Record<string, unknown>), id }
      return { success: true, message: await page.saveProduct(record, id, request.idempotencyKey || request.submissionId) }
    } catch (error) {
      return { success: false, message: failureText(error, '保存线路失败') }
    }
  }
  if (!page.can('product.create') && !page.can('product.update')) return { success: false, message: '当前账号暂无线路类型管理权限' }
  if (request.action === 'save-tour-type') {
    try {
      const saved = await page.saveType(request.tourType as Partial<TourType>, typeof request.idempotencyKey === 'string' ? request.idempotencyKey : '')
      return { success: true, message: `线路类型“${saved.name}”已保存`, tourType: saved }
    } catch (error) {
      return { success: false, message: failureText(error, '保存线路类型失败') }
    }
  }
  const type = page.types().find((t) => t.id === request.tourTypeId) ?? { id: String(request.tourTypeId), name: '', code: '', sort: 0 }
  try {
    await page.removeType(type)
    return { success: true, message: '线路类型已删除' }
  } catch (error) {
    return { success: false, message: failureText(error, '删除线路类型失败') }
  }
}

/** Registers the three answerers while the calling page is mounted (desktop only). */
export function useProductPageAnswerers(page: ProductPageAnswers): void {
  if (!isDesktopRuntime()) return
  useBridgeAnswerer(tourProductWindowTopic, (request) => answerSubmission(request, page))
  useProductDepartureAnswerer({ store: page.departures, can: page.can })
  const receiver = createAssetReceiver({
    upload: (file, kind) => (kind === 'pdf' ? browserUploader.pdf(file) : browserUploader.image(file)),
    mayUpload: () => page.can('file.create'),
    send: (result, label) => void emitEventTo(label, tourProductAssetTopic.resultEvent, result).catch(() => undefined),
  })
  const stop = scopedListener<unknown>(tourProductAssetTopic.requestEvent, ({ payload, source }) => {
    // the same sender check as every answerer: only a tour-product window, naming itself
    if (isAssetUploadMessage(payload) && requestSenderAllowed(tourProductAssetTopic, payload.sourceWindowLabel, source)) receiver.receive(payload, source)
  })
  onBeforeUnmount(() => {
    stop()
    receiver.clear()
  })
}
