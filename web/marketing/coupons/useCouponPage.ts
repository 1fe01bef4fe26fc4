// The coupons page's state: tabs, filters, the paged load with its summary,
// customer labels, row actions, the forms and distributions (windows in the
// desktop, dialogs in the page) and the answers to the page's windows.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { businessDate } from '../../core/utils/dates'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { isAdmin } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { useDebouncedText } from '../../core/utils/debouncedText'
import { saveExportFile } from '../../core/utils/exportFile'
import { lookupCustomers } from '../../customers/customerLookupBridge'
import { askToConfirm } from '../../shell/confirm'
import { useModuleActionAnswerer, type ModuleActionAnswer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { couponsApi } from '../api'
import {
  DISTRIBUTE_BATCH_LABEL, DISTRIBUTE_FAILED, DISTRIBUTE_GIFT_LABEL, DISTRIBUTION_WINDOW, distributionModel, giftDistributionKey, ISSUE_FAILED, ISSUE_PACKAGE_LABEL,
  openingKey, PACKAGE_WINDOW, packageIssueModel, windowDistribution, windowPackageIssue, type DistributionKind,
} from './distribution'
import {
  BATCH_FORM_WINDOW, batchActionModel, batchBody, batchFormFromValues, batchFormOf, batchProblem, CREATE_BATCH_LABEL, CREATE_CODES, EDIT_BATCH_LABEL, emptyBatchForm,
  emptyGiftForm, emptyPackageForm, giftBody, giftFormOf, giftProblem, packageBody, packageFormOf, packageProblem, SAVE_FAILED, savedMessage, UPDATE_CODES,
  type BatchForm, type FormKind, type GiftForm, type PackageForm,
} from './forms'
import {
  BATCH_DETAIL_WINDOW, batchDetailPayload, batchRow, customerIDs, customerLabel, DELETE_WINDOW, exportFileName, exportText, giftRow, listPlan, packageActive, packageRow,
  PAGE_KEY, recordRow, rowName, rowsOfPlan, TABS, type CouponRow, type CouponSub, type GiftSub, type Tab,
} from './rules'

type Row = Record<string, unknown>
export const DELETE_BATCH_LABEL = '删除优惠券批次'
const ANSWER_FAILED = '优惠券操作未完成，请检查填写内容和当前状态后重试'
const LABEL_BATCH = 20
const rowsOf = (v: unknown): Row[] => (Array.isArray((v as { data?: unknown })?.data) ? (v as { data: Row[] }).data : [])

export function useCouponPage() {
  const session = useSessionStore()
  const { fallback, can, canAny } = useAccess()
  const allowAll = () => can('coupon.distribute') && isAdmin(session.user)

  const view = reactive<{ tab: Tab; couponSub: CouponSub; giftSub: GiftSub }>({ tab: 'coupons', couponSub: 'batch', giftSub: 'catalog' })
  const filters = reactive({ keyword: '', type: '', status: '', day: '' })
  const keyword = useDebouncedText(() => filters.keyword, 250)
  const state = reactive({ page: 1, pageSize: 20, total: 0, loading: false })
  const summary = reactive({ coupons: 0, gifts: 0, packages: 0, issued: 0 })
  const rows = shallowRef<CouponRow[]>([])
  const labels = shallowRef<ReadonlyMap<string, string>>(new Map())
  const latest = latestOnly()
  const labelLatest = latestOnly()
  let stopped = false

  async function load(reset = false): Promise<void> {
    if (reset && state.page !== 1) {
      state.page = 1
      return
    }
    const mine = latest.begin()
    state.loading = true
    rows.value = []
    try {
      const tab = TABS.find((t) => t.key === view.tab)!
      if (!canAny(tab.view)) {
        state.total = 0
        return
      }
      const plan = listPlan(view, { ...filters, keyword: keyword.value }, state.page, state.pageSize)
      const list = { batches: couponsApi.listCouponBatches, coupons: couponsApi.listCoupons, gifts: couponsApi.listCouponGifts, packages: couponsApi.listCouponPackages, records: couponsApi.listMarketingRecords }[plan.kind]
      const [page, counts] = await Promise.all([list(plan.query), couponsApi.getMarketingSummary()])
      if (!mine() || stopped) return
      state.total = Number(page?.total) || 0
      Object.assign(summary, { coupons: Number(counts?.coupons) || 0, gifts: Number(counts?.gifts) || 0, packages: Number(counts?.packages) || 0, issued: Number(counts?.issued) || 0 })
      if (state.page > 1 && (state.page - 1) * state.pageSize >= state.total) {
        state.page = 1
        return
      }
      rows.value = rowsOfPlan(plan, rowsOf(page))
    } catch (error) {
      if (!mine()) return
      state.total = 0
      toast('warning', errorText(error, '加载礼品优惠券数据失败'))
    } finally {
      if (mine()) state.loading = false
    }
  }
  const reload = () => load(true)

  // a change of tab, sub-tab, filter or size goes to page 1; every change and page change loads
  watch(() => view.tab, () => Object.assign(filters, { keyword: '', type: '', status: '', day: '' }))
  watch([() => view.tab, () => view.couponSub, () => view.giftSub, keyword, () => filters.type, () => filters.status, () => filters.day, () => state.pageSize], () => {
    state.page = 1
    void load()
  })
  watch(() => state.page, () => void load())

  // customer labels, 20 ids a look-up, one after the other
  watch(rows, async (shown) => {
    const mine = labelLatest.begin()
    const ids = customerIDs(shown)
    if (!ids.length) {
      labels.value = new Map()
      return
    }
    const found = new Map<string, string>()
    try {
      for (let i = 0; i < ids.length; i += LABEL_BATCH) {
        const page = await lookupCustomers({ customerID: ids.slice(i, i + LABEL_BATCH).join(',') })
        if (!mine()) return
        for (const c of page.data ?? []) {
          const id = String((c as Row).customer_id ?? (c as Row).id ?? '')
          if (id) found.set(id, customerLabel(c as Row))
        }
      }
      if (mine()) labels.value = found
    } catch {
      if (mine()) labels.value = new Map()
    }
  })

  function resetFilters(): void {
    Object.assign(filters, { keyword: '', type: '', status: '', day: '' })
  }

  // details
  const detail = ref<CouponRow | null>(null)
  async function openDetail(row: CouponRow): Promise<void> {
    try {
      if (row.tab === 'coupons') {
        const batch = batchRow(await couponsApi.getCouponBatch(row.id))
        await openModuleDetail(batchDetailPayload(batch), () => (detail.value = batch), BATCH_DETAIL_WINDOW)
        return
      }
      // an issued coupon has no request of its own: the row is what there is
      if (row.tab === ('pending-coupons' as Tab) || (row.record_type === '券包' && row.package_id)) detail.value = row
      else if (row.tab === 'gifts') detail.value = giftRow(await couponsApi.getCouponGift(row.id))
      else if (row.tab === 'packages') detail.value = packageRow(await couponsApi.getCouponPackage(row.id))
      else if (row.record_id) detail.value = recordRow(await couponsApi.getCouponRecord(String(row.record_id)), row.tab as 'issue-records')
      else detail.value = row
    } catch (error) {
      toast('warning', errorText(error, '加载详情失败'))
    }
  }

  // deleting
  async function remove(row: CouponRow): Promise<void> {
    const name = rowName(row)
    if (row.tab === 'coupons' && isDesktopRuntime()) {
      const model = {
        pageKey: PAGE_KEY, actionLabel: DELETE_BATCH_LABEL, actionKind: 'review', danger: true, title: '确认删除优惠券',
        subtitle: `确认删除「${name}」吗？删除后不可恢复。`, primaryText: '删除', recordId: row.id, fields: [],
      }
      await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...DELETE_WINDOW }, () => removeInPage(row, name))
      return
    }
    await removeInPage(row, name)
  }

  async function removeInPage(row: CouponRow, name: string): Promise<void> {
    const ok = await askToConfirm({ title: '确认删除', message: `确认删除“${name}”吗？删除后不可恢复。`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      if (row.tab === 'coupons') await couponsApi.deleteCouponBatch(row.id)
      else if (row.tab === 'gifts') await couponsApi.deleteCouponGift(row.id)
      else await couponsApi.deleteCouponPackage(row.id)
      await reload()
      toast('success', '已删除')
    } catch (error) {
      toast('warning', errorText(error, '优惠券或券包删除未完成，请确认记录未被使用后重试'))
    }
  }

  async function run(work: () => Promise<unknown>, done: string, failed: string): Promise<void> {
    try {
      await work()
      await reload()
      toast('success', done)
    } catch (error) {
      toast('warning', errorText(error, failed))
    }
  }
  async function togglePackage(row: CouponRow): Promise<void> {
    if (!can('coupon_package.status')) return toast('warning', '当前账号暂无启停券包权限')
    const active = packageActive(row)
    await run(() => couponsApi.updateCouponPackageStatus(row.id, active ? 'inactive' : 'active'), active ? '券包已停用' : '券包已启用', '更新券包状态失败')
  }
  async function cancelIssue(row: CouponRow): Promise<void> {
    if (row.record_type === '券包') return run(() => couponsApi.cancelCouponPackageIssue(row.id), '发放记录已撤销', '撤销失败')
    if (row.record_type === '优惠券' && row.coupon_id) return run(() => couponsApi.cancelCoupon(String(row.coupon_id)), '发放记录已撤销', '撤销失败')
    toast('warning', '当前记录不支持撤销')
  }
  const redeem = (row: CouponRow) => run(() => couponsApi.redeemCouponRecord(row.id), '礼品已核销', '礼品核销失败')

  // forms
  const form = reactive<{ open: boolean; kind: FormKind; row: CouponRow | null; saving: boolean; key: string }>({ open: false, kind: 'coupon', row: null, saving: false, key: '' })
  const batchForm = ref<BatchForm>(emptyBatchForm())
  const giftForm = ref<GiftForm>(emptyGiftForm())
  const packageForm = ref<PackageForm>(emptyPackageForm())
  async function openForm(kind: FormKind, row: CouponRow | null = null): Promise<void> {
    if (!can(row ? UPDATE_CODES[kind] : CREATE_CODES[kind])) return toast('warning', row ? '当前账号暂无编辑权限' : '当前账号暂无新增权限')
    const key = openingKey('coupon-batch')
    const inPage = () => {
      if (kind === 'coupon') batchForm.value = row ? batchFormOf(row) : emptyBatchForm()
      if (kind === 'gift') giftForm.value = row ? giftFormOf(row) : emptyGiftForm()
      if (kind === 'package') packageForm.value = row ? packageFormOf(row) : emptyPackageForm()
      Object.assign(form, { open: true, kind, row, saving: false, key })
    }
    // only a coupon batch has a window of its own
    if (kind !== 'coupon') return inPage()
    const model = batchActionModel(row, key)
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...BATCH_FORM_WINDOW }, inPage)
  }
  function closeForm(): void {
    form.open = false
    form.row = null
  }
  async function saveForm(): Promise<void> {
    if (form.saving) return
    const editing = form.row?.id ?? ''
    const problem = form.kind === 'coupon' ? batchProblem(batchForm.value, !!editing) : form.kind === 'gift' ? giftProblem(giftForm.value) : packageProblem(packageForm.value)
    if (problem) return toast('warning', problem)
    form.saving = true
    try {
      if (form.kind === 'coupon') {
        const body = batchBody(batchForm.value, !!editing)
        await (editing ? couponsApi.updateCouponBatch(editing, body) : couponsApi.createCouponBatch(body, form.key))
      } else if (form.kind === 'gift') {
        const body = giftBody(giftForm.value)
        await (editing ? couponsApi.updateCouponGift(editing, body) : couponsApi.createCouponGift(body, form.key))
      } else {
        const body = packageBody(packageForm.value)
        await (editing ? couponsApi.updateCouponPackage(editing, body) : couponsApi.createCouponPackage(body, form.key))
      }
    } catch (error) {
      form.saving = false
      return toast('warning', errorText(error, SAVE_FAILED))
    }
    form.saving = false
    await reload()
    const kind = form.kind
    closeForm()
    toast('success', savedMessage(kind, !!editing))
  }

  // distributions
  const distribution = reactive<{ open: boolean; row: CouponRow | null; kind: DistributionKind; key: string; saving: boolean }>({ open: false, row: null, kind: 'coupon', key: '', saving: false })
  const packageIssue = reactive({ open: false, row: null as CouponRow | null, customerIDs: [] as string[], remark: '', key: '', saving: false })
  async function distribute(row: CouponRow): Promise<void> {
    if (row.tab === 'packages') return issuePackage(row)
    if (!can('coupon.distribute')) return toast('warning', '当前账号暂无发放权限')
    const kind: DistributionKind = row.tab === 'gifts' ? 'gift' : 'coupon'
    const key = kind === 'gift' ? giftDistributionKey(row.id) : openingKey('coupon-distribution')
    try {
      const model = distributionModel(row, kind, allowAll(), key)
      await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...DISTRIBUTION_WINDOW }, () => Object.assign(distribution, { open: true, row, kind, key, saving: false }))
    } catch (error) {
      toast('warning', errorText(error, '加载客户列表失败'))
    }
  }
  async function submitDistribution(value: { scope: 'all' | 'specified'; customerIDs: string[]; quantity: number }): Promise<void> {
    const row = distribution.row
    if (!row || distribution.saving) return
    if (value.scope === 'specified' && value.customerIDs.length === 0) return toast('warning', '请至少选择一位客户')
    const body = { scope: value.scope, customer_ids: value.scope === 'all' ? [] : value.customerIDs, quantity_per_customer: value.quantity }
    distribution.saving = true
    try {
      if (distribution.kind === 'gift') await couponsApi.distributeCouponGift(row.id, { ...body, idempotency_key: distribution.key })
      else await couponsApi.distributeCouponBatch(row.id, body, distribution.key)
    } catch (error) {
      // the dialog and its key stay: a repeat carries the same key
      distribution.saving = false
      return toast('warning', errorText(error, DISTRIBUTE_FAILED))
    }
    Object.assign(distribution, { open: false, row: null, key: '', saving: false })
    await reload()
    toast('success', '发放成功')
  }
  async function issuePackage(row: CouponRow): Promise<void> {
    if (!can('coupon_package.issue')) return toast('warning', '当前账号暂无发放券包权限')
    const key = openingKey('coupon-package-issue')
    try {
      await openWindowOrDialog({ kind: 'action', title: '发放券包', payload: packageIssueModel(row, key), ...PACKAGE_WINDOW }, () => Object.assign(packageIssue, { open: true, row, customerIDs: [], remark: '', key, saving: false }))
    } catch (error) {
      toast('warning', errorText(error, '加载客户列表失败'))
    }
  }
  async function submitPackageIssue(): Promise<void> {
    const row = packageIssue.row
    if (!row || packageIssue.saving) return
    if (!packageIssue.customerIDs.length) return toast('warning', '请至少选择一位客户')
    packageIssue.saving = true
    try {
      await couponsApi.issueCouponPackage(row.id, { customer_ids: [...packageIssue.customerIDs], remark: packageIssue.remark.trim() }, packageIssue.key)
    } catch (error) {
      packageIssue.saving = false
      return toast('warning', errorText(error, ISSUE_FAILED))
    }
    Object.assign(packageIssue, { open: false, row: null, saving: false })
    await reload()
    toast('success', '券包发放成功')
  }

  // the page's windows
  const refuse = (message: string): ModuleActionAnswer => ({ success: false, message })
  async function answer(s: ModuleActionSubmission): Promise<ModuleActionAnswer> {
    const label = s.dialog.actionLabel
    const values = (s.values ?? {}) as Row
    const recordId = typeof s.dialog.recordId === 'string' ? s.dialog.recordId.trim() : ''
    const key = typeof s.dialog.idempotencyKey === 'string' ? s.dialog.idempotencyKey : ''
    if (label === CREATE_BATCH_LABEL || label === EDIT_BATCH_LABEL) {
      const editing = label === EDIT_BATCH_LABEL
      const f = batchFormFromValues(values)
      const problem = batchProblem(f, editing)
      if (problem) return refuse(problem)
      if (!can(editing ? 'coupon.update' : 'coupon.create')) return refuse(editing ? '当前账号暂无编辑权限' : '当前账号暂无新增权限')
      if (editing && !recordId) return refuse('未找到优惠券批次')
      await (editing ? couponsApi.updateCouponBatch(recordId, batchBody(f, true)) : couponsApi.createCouponBatch(batchBody(f, false), key || s.submissionId))
      await reload()
      return { success: true, message: savedMessage('coupon', editing) }
    }
    if (label === DELETE_BATCH_LABEL) {
      if (!recordId) return refuse('未找到优惠券批次')
      await couponsApi.deleteCouponBatch(recordId)
      await reload()
      return { success: true, message: '已删除' }
    }
    if (label === ISSUE_PACKAGE_LABEL) {
      const body = windowPackageIssue(values, recordId)
      if (typeof body === 'string') return refuse(body)
      await couponsApi.issueCouponPackage(recordId, body, key || s.submissionId)
      await reload()
      return { success: true, message: '券包发放成功' }
    }
    const gift = label === DISTRIBUTE_GIFT_LABEL
    const body = windowDistribution(values, recordId, allowAll(), gift, key)
    if (typeof body === 'string') return refuse(body)
    await (gift ? couponsApi.distributeCouponGift(recordId, body) : couponsApi.distributeCouponBatch(recordId, body, key || s.submissionId))
    await reload()
    return { success: true, message: '发放成功' }
  }
  const NEEDS: Readonly<Record<string, [string, string]>> = {
    [DELETE_BATCH_LABEL]: ['coupon.delete', '当前账号暂无删除权限'],
    [DISTRIBUTE_BATCH_LABEL]: ['coupon.distribute', '当前账号暂无发放权限'],
    [DISTRIBUTE_GIFT_LABEL]: ['coupon.distribute', '当前账号暂无发放权限'],
    [ISSUE_PACKAGE_LABEL]: ['coupon_package.issue', '当前账号暂无发放券包权限'],
  }
  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: ['action'],
    actionLabels: [CREATE_BATCH_LABEL, EDIT_BATCH_LABEL, DELETE_BATCH_LABEL, DISTRIBUTE_BATCH_LABEL, DISTRIBUTE_GIFT_LABEL, ISSUE_PACKAGE_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    // the batch form checks its values before its code
    permission: (s) => NEEDS[s.dialog.actionLabel]?.[0],
    deniedMessage: (s) => NEEDS[s.dialog.actionLabel]?.[1] ?? '',
    failureMessage: ANSWER_FAILED,
    handle: answer,
  })

  // export of the rows shown
  async function exportRows(): Promise<void> {
    if (!rows.value.length) return toast('warning', '当前没有可导出数据')
    try {
      const blob = new Blob([exportText(rows.value, labels.value)], { type: 'text/csv;charset=utf-8' })
      if (await saveExportFile(blob, exportFileName(view.tab, businessDate()))) toast('success', '已导出当前页筛选结果')
    } catch (error) {
      toast('warning', errorText(error, '导出失败'))
    }
  }

  const rights = computed(() => ({
    createCoupon: can('coupon.create'), createGift: can('gift.create'), createPackage: can('coupon_package.create'), allowAll: allowAll(),
  }))
  const stop = () => {
    stopped = true
    latest.drop()
    labelLatest.drop()
  }

  return {
    can, rights, view, filters, state, summary, rows, labels, detail, form, batchForm, giftForm, packageForm, distribution, packageIssue,
    load, reload, resetFilters, openDetail, remove, togglePackage, cancelIssue, redeem, openForm, closeForm, saveForm, distribute, submitDistribution, issuePackage, submitPackageIssue,
    answer, exportRows, stop,
  }
}
