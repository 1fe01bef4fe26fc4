// The scattered-tour claim workspace's state: the order's claims with their sums, the form
// with its dependent fields and the suspected-duplicate acknowledgement, and a claim's detail.
// A row offers 撤回 and 修改并提交 only where the service takes them for the signed-in user.
import { computed, reactive, ref } from 'vue'
import { resolveOriginURL } from '../../core/api/client'
import { isAdmin } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { failureText } from '../../shell/pickers/remoteSearch'
import { claimOffers, claimSums, readVoucherBase64, ticketAddress, openTicketAddress, payableOption, type Voucher } from '../rules'
import type { ScatteredContext, ScatteredOperations } from './operations'
import {
  accountOptions,
  defaultStore,
  newScatteredForm,
  scatteredClaimProblem,
  scatteredFormFrom,
  scatteredSaveRequest,
  scatteredStoreOption,
  scatteredSupplierOption,
  scatteredVoucherProblem,
  type Option,
  type ScatteredPermissions,
} from './rules'

type Doc = Record<string, unknown>
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')
const EMPTY: ScatteredContext = { claims: [], stores: [], payableOptions: [], suppliers: [] }

export interface WorkspaceOptions {
  orderId: () => string
  permissions: () => ScatteredPermissions
  operations: () => ScatteredOperations
  changed: (claims: Doc[]) => void
  toast: { success: (t: string) => void; warning: (t: string) => void; error: (t: string) => void }
  /** Asks before a withdrawal; false when cancelled. */
  confirm: (message: string, title: string) => Promise<boolean>
  open?: (url: string, target: string, features: string) => unknown
}

export function useScatteredWorkspace(o: WorkspaceOptions) {
  const view = ref<'list' | 'form' | 'detail'>('list')
  const context = ref<ScatteredContext>(EMPTY)
  const loading = ref(false)
  const saving = ref(false)
  const uploading = ref(false)
  const form = reactive(newScatteredForm('', []))
  const editing = ref<Doc | null>(null)
  const detail = ref<Doc | null>(null)
  const accounts = ref<Option[]>([])
  const accountsFailed = ref(false)
  const acknowledging = ref(false)

  const sums = computed(() => claimSums(context.value.claims))
  const stores = computed(() => context.value.stores.map(scatteredStoreOption))
  const suppliers = computed(() => context.value.suppliers.map(scatteredSupplierOption))
  const payables = computed(() => context.value.payableOptions.map(payableOption))
  const session = useSessionStore()
  const offers = (claim: Doc) => {
    const p = o.permissions()
    return claimOffers(claim, { create: p.canCreate, withdraw: p.canWithdraw, userID: text(session.user?.user_id), admin: isAdmin(session.user) })
  }

  async function load(): Promise<void> {
    view.value = 'list'
    loading.value = true
    try {
      context.value = await o.operations().load()
      o.changed(context.value.claims)
    } catch (error) {
      context.value = EMPTY
      o.changed([])
      o.toast.error(failureText(error, '加载成本报账失败'))
    } finally {
      loading.value = false
    }
  }

  async function loadAccounts(agentId: string): Promise<void> {
    accounts.value = []
    accountsFailed.value = false
    if (!agentId) return
    try {
      accounts.value = accountOptions(await o.operations().loadSupplierAccounts(agentId))
    } catch {
      accountsFailed.value = true
    }
  }

  function openCreate(): void {
    Object.assign(form, newScatteredForm(o.orderId(), stores.value))
    editing.value = null
    acknowledging.value = false
    accounts.value = []
    accountsFailed.value = false
    view.value = 'form'
  }

  async function openEdit(row: Doc): Promise<void> {
    if (!offers(row).edit || saving.value) return
    try {
      const claim = await o.operations().getDetail(text(row.claim_id))
      Object.assign(form, scatteredFormFrom(o.orderId(), claim))
      editing.value = claim
      acknowledging.value = false
      view.value = 'form'
      if (form.supplier_id) await loadAccounts(form.supplier_id)
    } catch (error) {
      o.toast.error(failureText(error, '加载成本报账详情失败'))
    }
  }

  async function openDetail(row: Doc): Promise<void> {
    try {
      detail.value = await o.operations().getDetail(text(row.claim_id))
      view.value = 'detail'
    } catch (error) {
      o.toast.error(failureText(error, '加载成本报账详情失败'))
    }
  }

  function chooseSupplier(agentId: string): void {
    form.supplier_id = agentId
    form.requested_account_id = ''
    void loadAccounts(agentId)
  }
  function choosePayeeType(type: 'supplier' | 'temporary'): void {
    form.payee_type = type
    form.supplier_id = ''
    form.requested_account_id = ''
    form.payee_name = ''
    form.temporary_payee_contact_person = ''
    form.temporary_payee_contact_phone = ''
    form.temporary_payee_bank_name = ''
    form.temporary_payee_bank_account_no = ''
    accounts.value = []
    accountsFailed.value = false
  }
  function restoreDefaultStore(): void {
    const store = defaultStore(stores.value)
    form.store_id = store?.value ?? ''
    form.store_name_snapshot = store?.label ?? ''
  }
  function chooseSource(source: 'additional_cost' | 'existing_payable'): void {
    form.cost_source = source
    form.payable_bill_id = ''
    restoreDefaultStore()
  }
  function choosePayable(billId: string): void {
    form.payable_bill_id = billId
    const option = payables.value.find((p) => p.billId === billId)
    if (option?.storeId) {
      form.store_id = option.storeId
      form.store_name_snapshot = option.storeName || option.storeId
    } else restoreDefaultStore()
  }

  async function upload(file: File): Promise<void> {
    const problem = scatteredVoucherProblem(file, o.permissions().canUpload)
    if (problem) {
      o.toast.warning(problem)
      return
    }
    uploading.value = true
    try {
      const base64 = await readVoucherBase64(file)
      const a = await o.operations().upload({ file_name: file.name, file_type: file.type, file_data_base64: base64, size: file.size })
      form.business_attachments.push({ file_id: text(a.file_id), file_name: text(a.file_name), content_type: text(a.content_type), size: Number(a.size) || 0 })
      o.toast.success('业务凭证已上传并完成安全扫描')
    } catch (error) {
      o.toast.error(failureText(error, '上传业务凭证失败'))
    } finally {
      uploading.value = false
    }
  }

  function removeVoucher(v: Voucher): void {
    form.business_attachments = form.business_attachments.filter((x) => x.file_id !== v.file_id)
  }

  async function submit(): Promise<void> {
    if (saving.value) return
    const problem = scatteredClaimProblem(form, { uploading: uploading.value, acknowledging: acknowledging.value })
    if (problem) {
      o.toast.warning(problem)
      return
    }
    saving.value = true
    try {
      const label = suppliers.value.find((s) => s.value === form.supplier_id)?.label ?? ''
      await o.operations().saveAndSubmit(scatteredSaveRequest(form, editing.value, acknowledging.value, label))
      o.toast.success('成本报账已提交至应付管理')
      await load()
    } catch (error) {
      const message = failureText(error, '提交成本报账失败')
      if (message.includes('疑似重复')) {
        acknowledging.value = true
        o.toast.warning('请确认疑似重复并填写原因后再次提交')
      } else o.toast.error(message)
    } finally {
      saving.value = false
    }
  }

  async function withdraw(row: Doc): Promise<void> {
    if (!offers(row).withdraw) return
    if (!(await o.confirm(`确认撤回成本报账“${text(row.claim_no) || '当前单据'}”吗？`, '撤回成本报账'))) return
    try {
      await o.operations().withdraw(text(row.claim_id), Number(row.version) || 0)
      o.toast.success('已撤回成本报账')
      await load()
    } catch (error) {
      o.toast.error(failureText(error, '撤回成本报账失败'))
    }
  }

  async function openVoucher(claim: Doc, v: Voucher): Promise<void> {
    try {
      const ticket = await o.operations().issueAttachmentTicket(text(claim.claim_id), v.file_id)
      const url = ticketAddress(ticket, ['download_url', 'access_url', 'url'], resolveOriginURL)
      if (!url || !openTicketAddress(url, o.open)) throw new Error('未返回凭证访问地址')
    } catch (error) {
      o.toast.error(failureText(error, '打开业务凭证失败'))
    }
  }

  return {
    view, context, loading, saving, uploading, form, editing, detail, accounts, accountsFailed, acknowledging, sums, stores, suppliers, payables, offers,
    load, openCreate, openEdit, openDetail, chooseSupplier, choosePayeeType, chooseSource, choosePayable, upload, removeVoucher, submit, withdraw, openVoucher,
    back: () => (view.value = 'list'),
  }
}
