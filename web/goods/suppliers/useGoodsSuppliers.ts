// The goods supplier page's state: the paged list with its filters, the form in its window (else
// the page's dialog), and the saves of both. While the page is shown it answers the form
// window's submissions; one sent while it was not shown stays unanswered.
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref } from 'vue'
import { useBridgeAnswerer } from '../../shell/bridge/answerer'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { goodsInventory } from '../api'
import { pageRows } from '../records'
import { goodsSupplierFormTopic } from '../topics'
import { usePagedList } from '../window/call'
import { accountsOffError, emptySupplierForm, supplierFromForm, supplierFromServer, supplierListQuery, type SupplierFilters, type SupplierForm } from './rules'
import { newSupplierMemory, saveGoodsSupplier, SupplierPartialSave } from './save'

export const SUPPLIER_WINDOW_SIZE = { width: 860, height: 760, minWidth: 720, minHeight: 600 } as const
export const SUPPLIER_WINDOW_KIND = 'goods-supplier-form'

// What this main window's own saves created and which versions they left, kept beyond one
// visit of the page: a window may resubmit after the user came back.
const memory = newSupplierMemory()

export function useGoodsSuppliers() {
  const { can } = useAccess()
  const rights = computed(() => ({ view: can('goods.supplier.view'), create: can('goods.supplier.create'), update: can('goods.supplier.update') }))

  const filters = reactive<SupplierFilters>({ keyword: '', status: '' })
  const list = usePagedList<Record<string, unknown>>(
    (query) => goodsInventory.listGoodsSuppliers(supplierListQuery(filters, Number(query.page), Number(query.per_page))),
    20,
    (message) => toast('warning', message),
    '加载商品供应商失败',
  )
  const accountsEnabled = ref(true)
  const dialog = reactive<{ open: boolean; form: SupplierForm | null; saving: boolean }>({ open: false, form: null, saving: false })

  const reload = () => void list.reset()
  function resetFilters(): void {
    Object.assign(filters, { keyword: '', status: '' })
    reload()
  }

  async function openForm(form: SupplierForm): Promise<void> {
    const title = form.supplier_id ? '编辑商品供应商' : '添加商品供应商'
    const payload = { supplier: form, bankAccountsEnabled: accountsEnabled.value }
    await openWindowOrDialog({ kind: SUPPLIER_WINDOW_KIND, title, payload, ...SUPPLIER_WINDOW_SIZE }, (shown) => Object.assign(dialog, { open: true, form: shown.supplier, saving: false }))
  }

  async function openCreate(): Promise<void> {
    if (!rights.value.create) return void toast('warning', '暂无新增商品供应商权限')
    await openForm(emptySupplierForm())
  }

  async function openEdit(row: Record<string, unknown>): Promise<void> {
    if (!rights.value.update) return void toast('warning', '暂无编辑商品供应商权限')
    const id = String(row.supplier_id ?? row.id ?? '')
    let form: SupplierForm
    try {
      const supplier = await goodsInventory.getGoodsSupplier(id)
      let accounts: unknown[] = []
      try {
        const answer = await goodsInventory.listGoodsSupplierBankAccounts(id)
        accounts = Array.isArray(answer) ? answer : pageRows(answer)
        accountsEnabled.value = true
      } catch (error) {
        if (!accountsOffError(error)) throw error
        accountsEnabled.value = false
        toast('info', '当前环境未启用商品供应商收款账户，可先维护基础资料')
      }
      form = supplierFromServer(supplier, accounts)
    } catch (error) {
      return void toast('warning', errorText(error, '加载商品供应商详情失败'))
    }
    await openForm(form)
  }

  /** The save of the dialog and of the window; the list reloads from page 1 after it. */
  async function save(form: SupplierForm): Promise<string> {
    try {
      const message = await saveGoodsSupplier(form, { can, accountsEnabled: accountsEnabled.value, memory })
      reload()
      return message
    } catch (error) {
      // half written: the list shows the supplier as it now is
      if (error instanceof SupplierPartialSave) reload()
      throw error
    }
  }

  async function submitDialog(): Promise<void> {
    if (!dialog.form || dialog.saving) return
    dialog.saving = true
    try {
      const message = await save(dialog.form)
      // the numbers typed leave the page with the closed dialog
      Object.assign(dialog, { open: false, form: null })
      toast('success', message)
    } catch (error) {
      toast('warning', errorText(error, '保存商品供应商失败'))
    } finally {
      dialog.saving = false
    }
  }

  useBridgeAnswerer(
    goodsSupplierFormTopic,
    async (request) => {
      try {
        return { success: true, message: await save(supplierFromForm(request.supplier)), replyTo: request.replyTo }
      } catch (error) {
        return { success: false, message: errorText(error, '保存商品供应商失败'), replyTo: request.replyTo }
      }
    },
    { accepts: (request) => request.replyTo.startsWith(`dialog-${SUPPLIER_WINDOW_KIND}-`) },
  )

  return { rights, filters, list, accountsEnabled, dialog, reload, resetFilters, openCreate, openEdit, submitDialog }
}
