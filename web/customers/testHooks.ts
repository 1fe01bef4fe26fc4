// Only in builds made for the end-to-end tests (VITE_E2E_HOOKS=1): shows the
// balance panel, the relation dialog and the customer detail in the main
// window, so a test can drive them (the adjustment window and its in-page
// fallback, the detail's tabs and recordings) before a page hosts them.
import { ElConfigProvider } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import { getActivePinia } from 'pinia'
import { createApp, h, ref, type App } from 'vue'
import { WebModeDialog } from '../core/ui/WebModeDialog'
import { customersApi } from './api'
import { openCustomerDetail } from './customerDetailBridge'
import CustomerBalancePanel from './components/CustomerBalancePanel.vue'
import CustomerRelationDialog from './components/CustomerRelationDialog.vue'
import CustomerDetailDialog from './detail/CustomerDetailDialog.vue'
import type { CustomerRelative } from './relations'
import { customerRecord } from './rules'
import { useCustomerStore } from './store'

interface PanelHandle {
  openAdjustment: () => Promise<void>
}

let panelApp: App | null = null
let panel: PanelHandle | null = null
const balances: string[] = []
let relationApp: App | null = null
const relatives: CustomerRelative[] = []
let detailApp: App | null = null
const detailEvents: Array<{ name: string; args: unknown[] }> = []

function overlay(id: string): HTMLElement {
  document.getElementById(id)?.remove()
  const host = document.createElement('div')
  host.id = id
  host.style.cssText = 'position:fixed;inset:0;z-index:1500;overflow:auto;padding:24px;background:var(--surface,#fff)'
  document.body.appendChild(host)
  return host
}

function mountApp(host: HTMLElement, render: () => ReturnType<typeof h>): App {
  // the app's own locale, as inside the shell
  const app = createApp({ render: () => h(ElConfigProvider, { locale: zhCn }, { default: render }) })
  app.component('ElDialog', WebModeDialog)
  const pinia = getActivePinia()
  if (pinia) app.use(pinia)
  app.mount(host)
  return app
}

export const customerTestHooks = {
  /** The panel for one customer over the page, answering its adjustment window. */
  mountBalancePanel(customerId: string): boolean {
    panelApp?.unmount()
    balances.length = 0
    const host = overlay('e2e-balance-panel')
    panelApp = mountApp(host, () =>
      h(CustomerBalancePanel, {
        customerId,
        ref: (instance: unknown) => (panel = instance as PanelHandle | null),
        onBalanceAvailableChange: (available: string) => balances.push(available),
      }),
    )
    return true
  },
  /** As the panel's button. */
  async openAdjustment(): Promise<void> {
    if (!panel) throw new Error('no balance panel')
    await panel.openAdjustment()
  },
  balanceChanges: () => [...balances],
  unmountBalancePanel(): void {
    panelApp?.unmount()
    panelApp = null
    panel = null
    document.getElementById('e2e-balance-panel')?.remove()
  },
  showRelationDialog(customer: Record<string, unknown>, editingRelativeId = ''): void {
    relationApp?.unmount()
    relatives.length = 0
    const open = ref(true)
    relationApp = mountApp(overlay('e2e-relation-dialog'), () =>
      h(CustomerRelationDialog, {
        modelValue: open.value,
        customer,
        editingRelativeId,
        'onUpdate:modelValue': (value: boolean) => (open.value = value),
        onSave: (relative: CustomerRelative) => relatives.push(relative),
      }),
    )
  },
  savedRelatives: () => relatives.map((r) => ({ ...r })),
  /** The customer detail over the page, as the customer pages will open it; its events are noted. */
  async showCustomerDetail(customerId: string, extra: Record<string, unknown> = {}): Promise<void> {
    detailApp?.unmount()
    detailEvents.length = 0
    const store = useCustomerStore()
    await store.loadReferences()
    const customer = ref(customerRecord(await customersApi.getCustomer(customerId)))
    const open = ref(true)
    const follow = ref('')
    const note = (name: string) => (...args: unknown[]) => detailEvents.push({ name, args: JSON.parse(JSON.stringify(args)) as unknown[] })
    const host = document.createElement('div')
    host.id = 'e2e-customer-detail'
    document.body.appendChild(host)
    detailApp = mountApp(host, () =>
      h(CustomerDetailDialog, {
        modelValue: open.value,
        customer: customer.value,
        tagOptions: store.tags,
        ownerOptions: [{ id: 'owner-1', name: '张伟' }],
        canAssignOwner: true,
        canMergeCustomers: true,
        followContent: follow.value,
        ...extra,
        'onUpdate:modelValue': (value: boolean) => (open.value = value),
        'onUpdate:followContent': (text: string) => (follow.value = text),
        onSave: note('save'),
        onFollow: note('follow'),
        onCreateOrder: note('createOrder'),
        onClaim: note('claim'),
        'onAssign-owner': note('assign-owner'),
        'onMerge-customer': note('merge-customer'),
        onRedeemGift: note('redeemGift'),
      }),
    )
  },
  detailEvents: () => detailEvents.map((e) => ({ ...e })),
  /** As a customer page opens a detail in the desktop: its own window, true when it opened. */
  async openDetailWindow(customerId: string): Promise<boolean> {
    const store = useCustomerStore()
    await store.loadReferences()
    const customer = customerRecord(await customersApi.getCustomer(customerId))
    return openCustomerDetail({ customer, tagOptions: [...store.tags], ownerOptions: [], canAssignOwner: false, canMergeCustomers: true }, () => undefined)
  },
  closeCustomerDetail(): void {
    detailApp?.unmount()
    detailApp = null
    document.getElementById('e2e-customer-detail')?.remove()
  },
  closeRelationDialog(): void {
    relationApp?.unmount()
    relationApp = null
    document.getElementById('e2e-relation-dialog')?.remove()
  },
}
