// Components that later subsystems put into the engine's views: the remote
// pickers of the action form and the special bodies of the record-detail
// view. A subsystem provides one by creating
// `web/<subsystem>/components/<Name>.vue`; tests and pages may also register
// one explicitly.
import { markRaw, type Component } from 'vue'
import type { RemoteSource } from './actionField'
import { lazyDesktopPage, type ComponentLoader } from '../core/pages/lazyDesktopPage'

export const ENGINE_SLOT_NAMES = [
  // remote pickers: properties modelValue, disabled, placeholder (activeOnly for employees); emits update:modelValue
  'EmployeeRemoteSelect',
  'ProductRemoteMultiSelect',
  'CustomerRemoteMultiSelect',
  // record-detail bodies
  'OrderDetailPanel', // orderId, embedded, initialOrderTab; exposes printReceipt, openSettlement, openOnlinePayment
  'MarketingActivityDetailPanel', // payload; emits change(recordId, patch), order-created(order)
  'EmployeeDetailDataTable', // employeeId, kind
  'DepartmentEmployeeTable', // departmentId
  // workspaces
  'ProductBaseCostWorkspace', // productID, productName, canManage, canReallocate, canVoid; throughMain inside a window
  // page answerers: renderless components a page mounts to answer its windows while it is shown
  'DepartureCostClaimAnswerer', // can
  'ScatteredTourCostClaimAnswerer', // permissions {canView, canCreate, canWithdraw, canUpload}
  // the scattered-plan dialog's 成本报账 tab: orderId, permissions; emits changed(claims)
  'ScatteredTourCostClaimWorkspace',
] as const

export type EngineSlotName = (typeof ENGINE_SLOT_NAMES)[number]

const discovered = import.meta.glob<Component>(
  [
    '../*/components/EmployeeRemoteSelect.vue',
    '../*/components/ProductRemoteMultiSelect.vue',
    '../*/components/CustomerRemoteMultiSelect.vue',
    '../*/components/OrderDetailPanel.vue',
    '../*/components/MarketingActivityDetailPanel.vue',
    '../*/components/EmployeeDetailDataTable.vue',
    '../*/components/DepartmentEmployeeTable.vue',
    '../*/components/ProductBaseCostWorkspace.vue',
    '../*/components/DepartureCostClaimAnswerer.vue',
    '../*/components/ScatteredTourCostClaimAnswerer.vue',
    '../*/components/ScatteredTourCostClaimWorkspace.vue',
  ],
  { import: 'default' },
)

const loaders = new Map<string, ComponentLoader>()
for (const [file, loader] of Object.entries(discovered)) {
  loaders.set(file.slice(file.lastIndexOf('/') + 1, -'.vue'.length), loader)
}

const registered = new Map<string, Component>()
const cache = new Map<string, Component>()

/** Puts a component into a slot (replacing a discovered one). Returns a function that removes it again. */
export function registerEngineSlot(name: EngineSlotName, component: Component): () => void {
  const raw = markRaw(component)
  registered.set(name, raw)
  return () => {
    if (registered.get(name) === raw) registered.delete(name)
  }
}

/** The component in that slot, or null when no subsystem provides one yet. */
export function engineSlot(name: EngineSlotName): Component | null {
  const own = registered.get(name)
  if (own) return own
  const loader = loaders.get(name)
  if (!loader) return null
  let component = cache.get(name)
  if (!component) {
    component = markRaw(lazyDesktopPage(loader))
    cache.set(name, component)
  }
  return component
}

const PICKER_BY_SOURCE: Record<RemoteSource, { name: EngineSlotName; multiple: boolean }> = {
  employees: { name: 'EmployeeRemoteSelect', multiple: false },
  products: { name: 'ProductRemoteMultiSelect', multiple: true },
  customers: { name: 'CustomerRemoteMultiSelect', multiple: true },
}

/** The picker that replaces a field's plain select, when its source fits the field and a picker exists. */
export function remotePicker(source: unknown, type: 'select' | 'multi-select'): Component | null {
  if (typeof source !== 'string' || !Object.prototype.hasOwnProperty.call(PICKER_BY_SOURCE, source)) return null
  const entry = PICKER_BY_SOURCE[source as RemoteSource]
  if (entry.multiple !== (type === 'multi-select')) return null
  return engineSlot(entry.name)
}
