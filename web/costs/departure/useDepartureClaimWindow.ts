// The departure cost-claim window's state: list, form and detail, each write through the
// departure page in the main window, which says with the list what the user may do. A failed
// submission keeps the claim it made and its version, so a retry reads the claim first and
// updates that draft instead of creating again; a claim saved but not submitted is said so.
import { computed, reactive, ref } from 'vue'
import { failureText } from '../../shell/pickers/remoteSearch'
import type { CostClaimBody, CostClaimContext, CostClaimResult } from '../costClaimStateBridge'
import {
  claimOffers,
  costClaimRights,
  claimSubmitFailedText,
  claimSums,
  readVoucherBase64,
  isEditable,
  openTicketAddress,
  payableOption,
  storeOption,
  supplierOption,
  ticketAddress,
  windowVoucherProblem,
  type CostClaimRights,
  type Voucher,
} from '../rules'
import { departureClaimBody, departureClaimFormFrom, departureClaimProblem, newDepartureClaimForm, type DepartureClaimForm } from './form'

type Doc = Record<string, unknown>
export type ClaimView = 'list' | 'form' | 'detail'

export interface ClaimWindowOptions {
  departureID: string
  request: (body: CostClaimBody) => Promise<CostClaimResult>
  /** Tells the ledger that opened the window. */
  notify: () => void
  toast: { success: (t: string) => void; warning: (t: string) => void; error: (t: string) => void }
  newKey?: () => string
  open?: (url: string, target: string, features: string) => unknown
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')
const versionOf = (claim: Doc | null | undefined) => Number(claim?.version) || 0

export function useDepartureClaimWindow(options: ClaimWindowOptions) {
  const newKey = options.newKey ?? (() => crypto.randomUUID())
  const view = ref<ClaimView>('list')
  const claims = ref<Doc[]>([])
  // none until the main window answers the list: nothing is offered before
  const rights = ref<CostClaimRights | null>(null)
  const loading = ref(false)
  const context = ref<CostClaimContext>({ stores: [], payables: [], suppliers: [] })
  const form = reactive<DepartureClaimForm>(newDepartureClaimForm([]))
  const editing = ref<Doc | null>(null)
  const detail = ref<Doc | null>(null)
  const submitting = ref(false)
  const uploading = ref(false)
  const withdrawing = ref<Doc | null>(null)
  let formKey = newKey()
  // the version of a claim this form wrote but could not submit yet
  let rememberedVersion: number | null = null

  const sums = computed(() => claimSums(claims.value))
  const stores = computed(() => context.value.stores.map(storeOption))
  const payables = computed(() => context.value.payables.map(payableOption))
  const suppliers = computed(() => context.value.suppliers.map(supplierOption))
  const mayCreate = computed(() => rights.value?.create === true)
  const offers = (claim: Doc) => claimOffers(claim, rights.value)

  async function loadList(): Promise<void> {
    loading.value = true
    try {
      const answer = await options.request({ action: 'list' })
      claims.value = answer.claims ?? []
      rights.value = costClaimRights(answer.rights)
    } catch (error) {
      options.toast.error(failureText(error, '加载成本报账失败'))
    } finally {
      loading.value = false
    }
  }

  async function loadContext(): Promise<void> {
    const answer = (await options.request({ action: 'load-context' })).context
    context.value = { stores: answer?.stores ?? [], payables: answer?.payables ?? [], suppliers: answer?.suppliers ?? [], notes: answer?.notes ?? {} }
  }

  function fill(next: DepartureClaimForm): void {
    Object.assign(form, next)
  }

  async function openCreate(): Promise<void> {
    try {
      await loadContext()
    } catch (error) {
      options.toast.error(failureText(error, '加载报账上下文失败'))
      return
    }
    fill(newDepartureClaimForm(stores.value))
    formKey = newKey()
    editing.value = null
    rememberedVersion = null
    view.value = 'form'
  }

  async function openEdit(row: Doc): Promise<void> {
    try {
      const claim = (await options.request({ action: 'get', claimID: text(row.claim_id) })).claim
      if (!claim) throw new Error('未找到成本报账单')
      await loadContext()
      fill(departureClaimFormFrom(claim))
      editing.value = claim
      rememberedVersion = null
      view.value = 'form'
    } catch (error) {
      options.toast.error(failureText(error, '加载成本报账详情失败'))
    }
  }

  async function openDetail(row: Doc): Promise<void> {
    try {
      detail.value = (await options.request({ action: 'get', claimID: text(row.claim_id) })).claim ?? row
      view.value = 'detail'
    } catch (error) {
      options.toast.error(failureText(error, '加载成本报账详情失败'))
    }
  }

  function backToList(): void {
    view.value = 'list'
    withdrawing.value = null
  }

  function choosePayable(billId: string): void {
    form.payable_bill_id = billId
    const option = payables.value.find((p) => p.billId === billId)
    if (option?.storeId) {
      form.store_id = option.storeId
      form.store_name_snapshot = option.storeName || stores.value.find((s) => s.value === option.storeId)?.label || ''
    }
  }

  function chooseSupplier(agentId: string): void {
    form.supplier_id = agentId
    form.payee_name = suppliers.value.find((s) => s.value === agentId)?.label ?? ''
  }

  function chooseStore(storeId: string): void {
    form.store_id = storeId
    form.store_name_snapshot = stores.value.find((s) => s.value === storeId)?.label ?? ''
  }

  async function upload(file: File): Promise<void> {
    const problem = windowVoucherProblem(file)
    if (problem) {
      options.toast.warning(problem)
      return
    }
    uploading.value = true
    try {
      const base64 = await readVoucherBase64(file)
      const attachment = (await options.request({ action: 'upload-attachment', upload: { fileName: file.name, contentType: file.type, base64 } })).attachment
      if (!attachment || !text(attachment.file_id)) throw new Error('业务凭证上传返回不完整')
      form.business_attachments.push({
        file_id: text(attachment.file_id),
        file_name: text(attachment.file_name),
        content_type: text(attachment.content_type),
        size: Number(attachment.size) || 0,
      })
      options.toast.success('业务凭证上传成功')
    } catch (error) {
      options.toast.error(failureText(error, '上传业务凭证失败'))
    } finally {
      uploading.value = false
    }
  }

  function removeVoucher(voucher: Voucher): void {
    form.business_attachments = form.business_attachments.filter((v) => v.file_id !== voucher.file_id)
  }

  async function submit(): Promise<void> {
    if (submitting.value) return
    submitting.value = true
    try {
      if (rememberedVersion !== null && editing.value) {
        const current = (await options.request({ action: 'get', claimID: text(editing.value.claim_id) })).claim
        if (!current) throw new Error('无法确认上次提交结果，请稍后重试')
        if (versionOf(current) !== rememberedVersion || !isEditable(current.status)) {
          detail.value = current
          view.value = 'detail'
          rememberedVersion = null
          options.notify()
          options.toast.warning('报账状态已更新，请核对当前详情；本次未重复提交')
          return
        }
        rememberedVersion = null
        editing.value = current
      }
      const problem = departureClaimProblem(form)
      if (problem) {
        options.toast.warning(problem)
        return
      }
      const body = departureClaimBody(form, options.departureID)
      let claim: Doc
      if (editing.value) {
        const id = text(editing.value.claim_id)
        claim = (await options.request({ action: 'update', claimID: id, payload: { ...body, version: versionOf(editing.value) } })).claim ?? editing.value
      } else {
        const created = (await options.request({ action: 'create', payload: { ...body, idempotency_key: `desktop-cost-claim:${formKey}` } })).claim
        if (!created) throw new Error('创建成本报账失败')
        claim = created
      }
      editing.value = claim
      rememberedVersion = versionOf(claim)
      const id = text(claim.claim_id)
      let submitted: Doc | undefined
      try {
        submitted = (await options.request({ action: 'submit', claimID: id, payload: { version: rememberedVersion } })).claim
      } catch (error) {
        // the claim is saved, and the retry submits it
        options.toast.error(claimSubmitFailedText(error))
        return
      }
      rememberedVersion = null
      options.notify()
      options.toast.success('成本报账已提交至应付管理')
      claims.value = [submitted ?? claim, ...claims.value.filter((c) => text(c.claim_id) !== id)]
      view.value = 'list'
      await loadList()
    } catch (error) {
      options.toast.error(failureText(error, '提交成本报账失败'))
    } finally {
      submitting.value = false
    }
  }

  async function confirmWithdraw(): Promise<void> {
    const claim = withdrawing.value
    if (!claim) return
    try {
      await options.request({ action: 'withdraw', claimID: text(claim.claim_id), payload: { version: versionOf(claim), review_remark: '申请人撤回' } })
      withdrawing.value = null
      options.notify()
      options.toast.success('成本报账已撤回')
      await loadList()
    } catch (error) {
      options.toast.error(failureText(error, '撤回成本报账失败'))
    }
  }

  async function openVoucher(claim: Doc, voucher: Voucher): Promise<void> {
    try {
      const ticket = (await options.request({ action: 'issue-attachment-ticket', claimID: text(claim.claim_id), payload: { file_id: voucher.file_id } })).ticket
      const url = ticket ? ticketAddress(ticket, ['access_url', 'download_url', 'url']) : ''
      if (!url || !openTicketAddress(url, options.open)) throw new Error('未返回业务凭证访问地址')
    } catch (error) {
      options.toast.error(failureText(error, '打开业务凭证失败'))
    }
  }

  return {
    view, claims, loading, rights, mayCreate, offers, context, form, editing, detail, submitting, uploading, withdrawing, sums, stores, payables, suppliers,
    loadList, openCreate, openEdit, openDetail, backToList, choosePayable, chooseSupplier, chooseStore, upload, removeVoucher, submit, confirmWithdraw, openVoucher,
  }
}
