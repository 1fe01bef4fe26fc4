// The tour-product window's modes with their sizes, what a window payload
// holds, and the base-cost window's payload.
import { isRecord } from '../shell/bridge/topics'
import { encodeDialogPayload } from '../shell/windows/payload'
import { productRecord, sortTourTypes, tourType } from './rules'
import type { ProductRecord, TourType } from './types'

export type TourProductWindowMode = 'form' | 'detail' | 'share' | 'type-settings'

const size = (width: number, height: number, minWidth: number, minHeight: number) => ({ width, height, minWidth, minHeight })
export const TOUR_PRODUCT_WINDOW_SIZES: Readonly<Record<TourProductWindowMode, ReturnType<typeof size>>> = {
  form: size(1240, 900, 900, 680),
  detail: size(980, 820, 760, 620),
  share: size(720, 460, 600, 400),
  'type-settings': size(820, 700, 680, 540),
}
export const BASE_COST_SIZE = size(1240, 860, 920, 640)

export interface BaseCostPayload {
  productID: string
  productName: string
  canManage: boolean
  canReallocate: boolean
  canVoid: boolean
}

export const baseCostPayload = (productID: string, productName: string, canManage: boolean, canReallocate: boolean, canVoid: boolean): BaseCostPayload => ({
  productID,
  productName,
  canManage: canManage === true,
  canReallocate: canReallocate === true,
  canVoid: canVoid === true,
})

export interface TourProductWindowPayload {
  mode: TourProductWindowMode | null
  record: ProductRecord | null
  tourTypes: TourType[]
  employeeRecords: Record<string, unknown>[]
  departuresCount: number
  canOpenBaseCost: boolean
  canManageBaseCost: boolean
  canReallocateBaseCost: boolean
  canVoidBaseCost: boolean
}

const MODES: readonly TourProductWindowMode[] = ['form', 'detail', 'share', 'type-settings']

/** Reads a tour-product payload; an unknown mode gives mode null (the window says it has no data). */
export function readTourProductWindowPayload(value: unknown): TourProductWindowPayload {
  const v = isRecord(value) ? value : {}
  const mode = MODES.includes(v.mode as TourProductWindowMode) ? (v.mode as TourProductWindowMode) : null
  const record = isRecord(v.record) ? productRecord(v.record) : null
  const needsRecord = mode === 'detail' || mode === 'share'
  return {
    mode: needsRecord && !record ? null : mode,
    record,
    tourTypes: sortTourTypes((Array.isArray(v.tourTypes) ? v.tourTypes : []).map((t) => tourType(t)).filter((t): t is TourType => t !== null)),
    employeeRecords: Array.isArray(v.employeeRecords) ? v.employeeRecords.filter(isRecord) : [],
    departuresCount: typeof v.departuresCount === 'number' && Number.isFinite(v.departuresCount) ? v.departuresCount : 0,
    canOpenBaseCost: v.canOpenBaseCost === true,
    canManageBaseCost: v.canManageBaseCost === true,
    canReallocateBaseCost: v.canReallocateBaseCost === true,
    canVoidBaseCost: v.canVoidBaseCost === true,
  }
}

/** The most a window's encoded payload may hold: it travels in the window's address. */
export const WINDOW_PAYLOAD_LIMIT = 256 * 1024

export const fitsWindowPayload = (payload: unknown): boolean => encodeDialogPayload(payload).length <= WINDOW_PAYLOAD_LIMIT
