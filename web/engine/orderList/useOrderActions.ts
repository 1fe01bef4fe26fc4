// The order list's create action: the order-create window in the desktop,
// else (or when it does not open) the in-page order form, which saves through
// the order store and then hands online collection to its launcher.
import { ElMessage } from 'element-plus'
import { computed, ref } from 'vue'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { hasPermission } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { useCustomerStore } from '../../customers/store'
import { openOrderCreateWindow } from '../../orders/orderWindows'
import { useOrderStore } from '../../orders/store'
import { launchAfterSave } from '../../payments/orderOnlinePaymentLauncher'
import { useShellPermissionFallback } from '../../shell/permissionFallback'
import { orderActionPermission } from '../actionPermission'
import type { ModuleRow } from '../modulePages'

type Doc = Record<string, unknown>

export function useOrderActions(afterSave: (saved: ModuleRow) => void) {
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const orders = useOrderStore()
  const formOpen = ref(false)
  const editing = ref<Doc | null>(null)
  const opening = ref(false)

  const canCreate = computed(() => hasPermission(session.user, orderActionPermission({ key: 'create_order', label: '新增订单', kind: 'edit' }), fallback.value))

  async function openCreate(): Promise<void> {
    if (opening.value) return
    opening.value = true
    try {
      if (isDesktopRuntime() && (await openOrderCreateWindow())) return
      editing.value = null
      formOpen.value = true
    } finally {
      opening.value = false
    }
  }

  /** The in-page form's save: update or create, then the list, then online collection. */
  async function submitInPage(record: Doc): Promise<void> {
    const isEdit = !!editing.value
    const saved = isEdit ? await orders.updateRemote(record) : await orders.createRemote(record)
    afterSave(saved as unknown as ModuleRow)
    editing.value = null
    ElMessage.success(isEdit ? '订单已保存' : '订单创建成功')
    if (isEdit) return
    useCustomerStore().invalidateLists()
    try {
      await launchAfterSave(saved, record)
    } catch (error) {
      const message = error instanceof Error ? error.message : ''
      ElMessage.warning(message ? `订单已创建，但无法打开线上收款：${message}` : '订单已创建，但无法打开线上收款')
    }
  }

  return { formOpen, editing, opening, canCreate, openCreate, submitInPage }
}
