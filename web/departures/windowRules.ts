// The departure windows: their modes, sizes and titles, and what their
// payloads must hold.
import { isRecord } from '../shell/bridge/topics'
import type { DepartureRecord, EmployeeOption, ProductOption, RosterTourist } from './types'

export type DepartureWindowMode = 'calendar' | 'create' | 'edit' | 'detail' | 'finance' | 'capacity' | 'product-list'
export type DepartureWindowTab = 'basic' | 'tourists' | 'arrangements'
const MODES: readonly DepartureWindowMode[] = ['calendar', 'create', 'edit', 'detail', 'finance', 'capacity', 'product-list']
const TABS: readonly DepartureWindowTab[] = ['basic', 'tourists', 'arrangements']

export interface WindowSize {
  width: number
  height: number
  minWidth: number
  minHeight: number
}

const size = (width: number, height: number, minWidth: number, minHeight: number): WindowSize => ({ width, height, minWidth, minHeight })

/** The size the departure page opens a window at. */
export function departureWindowSize(mode: DepartureWindowMode, tab: DepartureWindowTab = 'basic'): WindowSize {
  if (mode === 'detail' && tab === 'basic') return size(1160, 500, 900, 440)
  if (mode === 'finance') return size(1200, 820, 960, 680)
  if (mode === 'capacity') return size(1040, 720, 860, 580)
  if (mode === 'calendar') return size(1120, 800, 900, 680)
  if (mode === 'product-list') return PRODUCT_LIST_SIZE
  return size(1160, 800, 860, 620)
}

/** Sizes of a detail window after a change of tab. */
export function detailTabSize(tab: DepartureWindowTab): WindowSize {
  return tab === 'basic' ? size(1160, 500, 900, 440) : size(1160, 800, 900, 620)
}

export const PRODUCT_LIST_SIZE = size(1120, 760, 860, 580)
export const SECONDARY_SIZE = size(700, 700, 620, 540)

const TITLES: Record<DepartureWindowMode, string> = {
  create: '新增团期',
  edit: '编辑团期',
  finance: '团期经营账',
  capacity: '容量确认',
  detail: '团期详情',
  calendar: '团期日历',
  'product-list': '团期',
}
export const departureWindowTitle = (mode: DepartureWindowMode) => TITLES[mode]

export interface DepartureWindowPayload {
  mode: DepartureWindowMode
  departure: DepartureRecord | null
  initialTab: DepartureWindowTab
  productOptions: ProductOption[]
  employeeOptions: EmployeeOption[]
  /** Why the employee list is empty, when the main window could not read it. */
  employeeNote: string
  canExport: boolean
  departures: DepartureRecord[]
  product: ProductOption | null
  canCreate: boolean
}

const list = <T>(value: unknown, ok: (item: unknown) => boolean): T[] => (Array.isArray(value) ? (value.filter(ok) as T[]) : [])

/** A departure record as the main window sent it; null when it has no id. */
export function windowDeparture(value: unknown): DepartureRecord | null {
  if (!isRecord(value) || typeof value.id !== 'string' || !value.id) return null
  const record = value as unknown as DepartureRecord
  return {
    ...record,
    tourists: Array.isArray(record.tourists) ? record.tourists : [],
    capacityOrders: Array.isArray(record.capacityOrders) ? record.capacityOrders : [],
    agencies: Array.isArray(record.agencies) ? record.agencies : [],
  }
}

function productOption(value: unknown): ProductOption | null {
  if (!isRecord(value) || typeof value.value !== 'string' || !value.value) return null
  return {
    value: value.value,
    label: typeof value.label === 'string' ? value.label : '',
    departureCity: typeof value.departureCity === 'string' ? value.departureCity : '',
    days: typeof value.days === 'number' && Number.isFinite(value.days) ? value.days : 1,
    price: typeof value.price === 'number' && Number.isFinite(value.price) ? value.price : 0,
  }
}

/** Reads a `tour-departure` payload (absent fields at their defaults). */
export function readDepartureWindowPayload(value: unknown): DepartureWindowPayload {
  const v = isRecord(value) ? value : {}
  const mode = MODES.includes(v.mode as DepartureWindowMode) ? (v.mode as DepartureWindowMode) : 'detail'
  return {
    mode,
    departure: windowDeparture(v.departure),
    initialTab: TABS.includes(v.initialTab as DepartureWindowTab) ? (v.initialTab as DepartureWindowTab) : 'basic',
    productOptions: list<unknown>(v.productOptions, isRecord).map(productOption).filter((o): o is ProductOption => !!o),
    employeeOptions: list<EmployeeOption>(v.employeeOptions, (e) => isRecord(e) && typeof e.id === 'string' && typeof e.name === 'string'),
    employeeNote: typeof v.employeeNote === 'string' ? v.employeeNote : '',
    canExport: v.canExport === true,
    departures: list<unknown>(v.departures, isRecord).map(windowDeparture).filter((d): d is DepartureRecord => !!d),
    product: productOption(v.product),
    canCreate: v.canCreate === true,
  }
}

export interface SecondaryPayload {
  departureID: string
  value: RosterTourist
  isNew: boolean
  originWindowLabel: string
}

/** Reads a `tour-departure-secondary` payload; null without a departure or its tourist. */
export function readSecondaryPayload(value: unknown): SecondaryPayload | null {
  if (!isRecord(value) || typeof value.departureID !== 'string' || !value.departureID || !isRecord(value.value)) return null
  return {
    departureID: value.departureID,
    value: value.value as unknown as RosterTourist,
    isNew: value.isNew === true,
    originWindowLabel: typeof value.originWindowLabel === 'string' ? value.originWindowLabel : '',
  }
}
