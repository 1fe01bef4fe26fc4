// Opening the order windows from the main window: the references the window's
// payload carries are loaded first; a failure counts as a window that did not
// open, so `showInPage` shows the page's own form then too. A list the account
// may not read is no failure: its field stays empty with a note.
import { loadReferenceLists, referenceNotes, refusedByRights } from '../core/api/references'
import { isDesktopRuntime } from '../core/desktop/bridge'
import { useCustomerStore } from '../customers/store'
import { useDepartureStore } from '../departures/store'
import { loadPaymentChannels } from '../payments/orderOnlinePaymentLauncher'
import { useProductStore } from '../products/store'
import { openWindowOrDialog } from '../shell/windows/openDialogWindow'

type Doc = Record<string, unknown>

export const ORDER_CREATE_WINDOW = { kind: 'order-create', width: 1160, height: 840, minWidth: 980, minHeight: 680 } as const
export const ORDER_BATCH_WINDOW = { kind: 'order-batch-create', width: 1480, height: 900, minWidth: 1080, minHeight: 720 } as const

const copy = <T,>(value: T): T => JSON.parse(JSON.stringify(value)) as T

export async function orderReferences(withChannels: boolean): Promise<Doc> {
  const customers = useCustomerStore()
  const products = useProductStore()
  const departures = useDepartureStore()
  const lists = await loadReferenceLists({
    channels: () => (withChannels ? loadPaymentChannels() : Promise.resolve([])),
    stores: () => customers.loadReferences(),
    products: () => products.loadTourProducts(),
    departures: () => departures.load(),
    employees: () => departures.ensureReferences(),
  })
  // a list the account may not read leaves its field empty; one that failed counts as a window that did not open
  const failed = Object.values(lists).find((outcome) => !outcome.ok && !refusedByRights(outcome.error))
  if (failed && !failed.ok) throw failed.error
  const channels = lists.channels.value ?? []
  const notes = { ...referenceNotes(lists), ...(departures.referenceNotes.employees ? { employees: departures.referenceNotes.employees } : {}) }
  const references: Doc = {
    customers: [],
    stores: copy(customers.stores),
    products: copy(lists.products.value ?? []),
    departures: copy(departures.items),
    employees: copy(departures.employeeOptions),
    notes,
  }
  if (withChannels) references.paymentChannels = copy(channels)
  return references
}

async function referencesOrNull(withChannels: boolean): Promise<Doc | null> {
  try {
    return await orderReferences(withChannels)
  } catch {
    return null
  }
}

/** The order-create window (creating, or editing `initialRecord`), else `showInPage`; true when the window opened. */
export async function openOrderCreateWindow(extra: Doc, initialRecord: Doc | null, showInPage: () => unknown): Promise<boolean> {
  const references = isDesktopRuntime() ? await referencesOrNull(true) : null
  if (!references) {
    await showInPage()
    return false
  }
  return openWindowOrDialog(
    {
      ...ORDER_CREATE_WINDOW,
      title: initialRecord ? '编辑订单' : '创建订单',
      payload: { originWindowLabel: 'main', ...extra, initialRecord: initialRecord ? copy(initialRecord) : null, references },
    },
    showInPage,
  )
}

export async function openOrderBatchWindow(showInPage: () => unknown): Promise<boolean> {
  const references = isDesktopRuntime() ? await referencesOrNull(false) : null
  if (!references) {
    await showInPage()
    return false
  }
  return openWindowOrDialog({ ...ORDER_BATCH_WINDOW, title: '批量下单', payload: { originWindowLabel: 'main', references } }, showInPage)
}
