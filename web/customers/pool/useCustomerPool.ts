// The pool page's state and actions: numbered page and figure loads, claims
// (the server keeps the daily limit), administrators' batch assignment, the
// rule and import forms (action windows answered here, or page dialogs), the
// export and the detail.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { readListForExport } from '../../core/api/pages'
import { useExportProgress } from '../../shell/exports/exportProgress'
import { readBackFailedText } from '../../core/utils/afterWrite'
import { computed, reactive, ref, watch } from 'vue'
import { isAdmin as isAdminUser } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { CSV_MIME } from '../../core/utils/csv'
import { saveExportFile } from '../../core/utils/exportFile'
import type { ActionDialogModel } from '../../engine/actionField'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import { newFormKey } from '../../engine/moduleActionBridge'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { customerPoolApi, type PoolRule } from '../api'
import { answeredCount, copyCustomerRecord, customerUpdateBody } from '../rules'
import { useCustomerStore } from '../store'
import type { CustomerRecord } from '../types'
import { ownerChoices } from '../list/rules'
import { useCustomerDetail } from '../list/useCustomerDetail'
import { usePagedCustomers } from '../list/usePagedCustomers'
import {
  IMPORT_ACTION_LABEL,
  POOL_PAGE_KEY,
  POOL_WINDOW,
  RULE_ACTION_LABEL,
  batchAssignReport,
  batchClaimReport,
  currentRule,
  DAYS_REFUSAL,
  LIMIT_REFUSAL,
  emptyPoolFilters,
  poolCards,
  poolCsv,
  poolExportName,
  poolImportReport,
  poolQuery,
  poolRangeText,
  poolReason,
  readPoolImport,
  ruleSavedText,
  rulesToSave,
  staleDays,
  type PoolStatus,
  type PoolSummary,
} from './rules'

type Answer = { success: boolean; message: string }

export function useCustomerPool() {
  const store = useCustomerStore()
  const session = useSessionStore()
  const { fallback, can: may } = useAccess()
  const canBatchAssign = computed(() => isAdminUser(session.user) && may('customer_pool.batch_assign'))

  const status = ref<PoolStatus>('all')
  const filters = reactive(emptyPoolFilters())
  const paged = usePagedCustomers((n, perPage) => store.queryPoolPage({ ...query(), page: n, per_page: perPage }), '加载公海客户失败', 20)
  const { page, pageSize, rows, total, loading, selection, loadPage, firstPage, allOnPage, selectPage, toggle, tickedRows } = paged
  const summary = reactive<PoolSummary>({ total: 0, pending: 0, stale: 0, claimable: 0, amount: 0 })
  const detail = useCustomerDetail(may, () => refresh())
  const { selected, detailOpen } = detail
  const followText = ref('')
  // the detail's follow-up being written: one key through its tries, a new one once saved or for another detail
  let followKey = newFormKey('customer-pool-follow-up')
  const rules = ref<PoolRule[]>([])
  const rule = computed(() => currentRule(rules.value).rule)
  const claiming = ref(false)
  const exporting = ref(false)
  const exportProgress = useExportProgress('公海客户', '位')

  const cards = computed(() => poolCards(summary, rule.value.days))
  const range = computed(() => poolRangeText(page.value, pageSize.value, rows.value.length, total.value))
  const owners = computed(() => ownerChoices(store.owners, { id: session.user.user_id, name: session.user.name }))
  const tagLabel = (id: string) => store.tags.find((t) => t.value === id)?.label ?? id
  const query = () => poolQuery(filters, status.value, rule.value.days, tagLabel)

  // ---- loading ----
  const statsLatest = latestOnly()

  async function loadStatistics(): Promise<void> {
    const mine = statsLatest.begin()
    try {
      const [all, stale] = await Promise.all([
        customerPoolApi.getPoolStatistics({ include_consumption_statistics: true }),
        customerPoolApi.getPoolStatistics({ pool_stale_days: rule.value.days }),
      ])
      if (!mine()) return
      Object.assign(summary, {
        total: Number(all.customer_count) || 0,
        pending: Number(all.pending_count) || 0,
        claimable: Number(all.claimable_count) || 0,
        amount: Number(all.total_spent) || 0,
        stale: Number(stale.customer_count) || 0,
      })
    } catch (error) {
      if (mine()) toast('error', errorText(error, '加载公海统计失败'))
    }
  }

  async function loadRules(): Promise<void> {
    const list = await customerPoolApi.listCustomerPoolRules()
    rules.value = Array.isArray(list) ? list : []
  }

  function refresh(): void {
    firstPage()
    void loadStatistics()
  }

  watch(page, () => void loadPage())
  watch([() => ({ ...filters }), status, pageSize], firstPage, { deep: true })
  watch(() => rule.value.days, (now, before) => {
    if (now === before) return
    void loadStatistics()
    if (status.value === 'stale') firstPage()
  })
  watch(() => store.listRevision, refresh)
  watch(() => store.items, refresh)

  function resetFilters(): void {
    Object.assign(filters, emptyPoolFilters())
    status.value = 'all'
    firstPage()
  }

  // ---- ticks ----
  const clearSelection = () => void (selection.value = [])

  // ---- claims and follow-ups ----
  async function claimOne(row: CustomerRecord): Promise<boolean> {
    try {
      await store.claimRemotePoolCustomer(row.customer_id)
      toast('success', `已领取 ${row.customer_name}，客户将进入客户列表`)
      return true
    } catch (error) {
      // claimed, only its record could not be read again
      const notRead = readBackFailedText(error, `已领取 ${row.customer_name}`, '客户')
      if (notRead) toast('warning', notRead)
      else toast('error', errorText(error, '客户领取失败'))
      return notRead !== undefined
    }
  }

  async function claim(row: CustomerRecord): Promise<void> {
    if (claiming.value) return
    claiming.value = true
    try {
      if (await claimOne(row)) {
        if (selected.value?.customer_id === row.customer_id) detailOpen.value = false
        refresh()
      }
    } finally {
      claiming.value = false
    }
  }

  /** Every ticked customer, of this page and of others, one after another; the server's refusals are reported. */
  async function claimTicked(): Promise<void> {
    if (claiming.value) return
    const ticked = tickedRows()
    if (ticked.length === 0) return void toast('warning', '请先勾选要领取的公海客户')
    claiming.value = true
    let claimed = 0
    try {
      for (const row of ticked) if (await claimOne(row)) claimed += 1
    } finally {
      claiming.value = false
    }
    selection.value = []
    for (const r of batchClaimReport(claimed, ticked.length - claimed)) toast(r.kind, r.text)
    refresh()
  }

  // a row's 跟进 while its follow-up is being written does nothing; a failed one keeps its key,
  // so pressing again after a lost answer writes it once
  const followingRows = reactive(new Set<string>())
  const rowFollowKeys = new Map<string, string>()
  async function followRow(row: CustomerRecord): Promise<void> {
    const id = row.customer_id
    if (followingRows.has(id)) return
    followingRows.add(id)
    const key = rowFollowKeys.get(id) ?? newFormKey('customer-pool-follow-up')
    rowFollowKeys.set(id, key)
    try {
      await store.createRemoteFollowUp(id, { content: '已从公海发起跟进，待记录沟通结果', type: '其他' }, true, key)
      // done: the next press is the next follow-up
      rowFollowKeys.delete(id)
      refresh()
      toast('success', `${row.customer_name} 已进入跟进流程`)
    } catch (error) {
      toast('error', errorText(error, '公海跟进创建失败'))
    } finally {
      followingRows.delete(id)
    }
  }

  // ---- batch assign ----
  const assign = reactive({ open: false, busy: false, ownerIds: [] as string[] })
  async function openAssign(): Promise<void> {
    if (selection.value.length === 0) return void toast('warning', '请先勾选要分配的公海客户')
    if (!canBatchAssign.value) return void toast('warning', '仅管理员可批量分配公海客户')
    try {
      await store.loadOwners(true)
    } catch (error) {
      return void toast('error', errorText(error, '加载负责人列表失败'))
    }
    Object.assign(assign, { open: true, ownerIds: [] })
  }
  async function confirmAssign(): Promise<void> {
    if (assign.busy) return
    const owners = [...new Set(assign.ownerIds.filter(Boolean))]
    if (owners.length === 0) return void toast('warning', '请选择至少一位负责人')
    assign.busy = true
    try {
      const ids = [...new Set(selection.value)]
      const answer = await customerPoolApi.batchAssignPoolCustomers({ customer_ids: ids, owner_id: owners[0]!, owner_ids: owners })
      assign.open = false
      selection.value = []
      refresh()
      const report = batchAssignReport(answeredCount(answer?.assigned_count), ids.length)
      toast(report.kind, report.text)
    } catch (error) {
      toast('error', errorText(error, '批量分配公海客户失败'))
    } finally {
      assign.busy = false
    }
  }

  // ---- rule ----
  const ruleForm = reactive({ open: false, busy: false, daysNoFollow: 30 as number | null, dailyClaimLimit: 8 as number | null, enabled: true, remark: '' })

  function ruleModel(): ActionDialogModel {
    const r = rule.value
    return {
      pageKey: POOL_PAGE_KEY,
      actionLabel: RULE_ACTION_LABEL,
      actionKind: 'edit',
      title: '公海规则设置',
      subtitle: '配置无跟进回收、每日领取上限和公海规则状态。',
      width: '620px',
      primaryText: '保存规则',
      fields: [
        { key: 'daysNoFollow', label: '无跟进回收天数', type: 'number', min: 1, max: 365, value: r.days, required: true, message: DAYS_REFUSAL },
        { key: 'dailyClaimLimit', label: '每日领取上限', type: 'number', min: 0, max: 999, value: r.limit, required: true, message: LIMIT_REFUSAL },
        { key: 'enabled', label: '启用规则', type: 'switch', value: r.enabled },
        { key: 'remark', label: '规则说明', type: 'textarea', rows: 4, placeholder: '补充本次规则调整原因', value: '' },
      ],
      sections: [{ title: '影响范围', items: [{ label: '业务页面', value: '公海', tone: 'info' }, { label: '当前规则', value: `${r.days} 天未跟进回收`, tone: 'warning' }] }],
      steps: ['确认公海回收条件', '设置领取上限和启用状态', '保存后写入规则记录'],
    }
  }

  async function openRule(): Promise<void> {
    const model = ruleModel()
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...POOL_WINDOW }, () => Object.assign(ruleForm, { open: true, daysNoFollow: rule.value.days, dailyClaimLimit: rule.value.limit, enabled: rule.value.enabled, remark: '' }))
  }

  async function saveRule(values: Record<string, unknown>): Promise<Answer> {
    const checked = rulesToSave(rules.value, { daysNoFollow: values.daysNoFollow ?? '', dailyClaimLimit: values.dailyClaimLimit ?? '', enabled: values.enabled, remark: values.remark })
    if (!checked.ok) return { success: false, message: checked.message }
    try {
      await customerPoolApi.updateCustomerPoolRules(checked.rules)
      await loadRules().catch((error) => console.warn('pool rules not reloaded', errorText(error, '')))
      return { success: true, message: ruleSavedText(checked.enabled) }
    } catch (error) {
      return { success: false, message: errorText(error, '公海规则保存失败') }
    }
  }

  async function saveRuleInPage(): Promise<void> {
    if (ruleForm.busy) return
    ruleForm.busy = true
    try {
      const answer = await saveRule({ ...ruleForm })
      if (answer.success) ruleForm.open = false
      toast(answer.success ? 'success' : 'warning', answer.message)
    } finally {
      ruleForm.busy = false
    }
  }

  // ---- import ----
  const importForm = reactive({ open: false, busy: false, storeId: '' })

  function importModel(): ActionDialogModel {
    return {
      pageKey: POOL_PAGE_KEY,
      actionLabel: IMPORT_ACTION_LABEL,
      actionKind: 'edit',
      title: '导入公海客户',
      subtitle: '批量导入客户资料，导入后默认进入公海池等待领取。',
      width: '620px',
      primaryText: '选择文件',
      fields: [
        { key: 'file', label: '导入文件', type: 'text', placeholder: '请选择 Excel / CSV 文件' },
        { key: 'store_id', label: '所属门店', type: 'select', options: store.stores.map((s) => ({ label: s.label, value: s.value })), value: importForm.storeId },
        { key: 'remark', label: '导入说明', type: 'text', placeholder: '说明导入来源、批次和特殊处理要求' },
      ],
      sections: [{ title: '导入规则', items: [{ label: '默认归属', value: '公海池', tone: 'info' }, { label: '领取方式', value: '导入后人工领取', tone: 'success' }] }],
      steps: ['选择客户文件', '校验字段和重复记录', '确认后导入公海池'],
    }
  }

  async function openImport(): Promise<void> {
    await store.loadReferences(true).catch(() => undefined)
    if (!importForm.storeId) importForm.storeId = store.stores[0]?.value ?? ''
    const model = importModel()
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...POOL_WINDOW }, () => (importForm.open = true))
  }

  async function importText(text: string, storeId: string): Promise<Answer> {
    const found = store.stores.find((s) => s.value === storeId)
    const read = readPoolImport(text, found ? { id: found.value, label: found.label } : { id: storeId, label: '' })
    if (!read.ok) return { success: false, message: read.message }
    try {
      const answer = await customerPoolApi.batchImportPoolCustomers({
        customers: read.rows as unknown as Record<string, unknown>[],
        store_id: storeId,
        store_name_snapshot: found?.label ?? '',
      })
      importForm.storeId = storeId
      refresh()
      importForm.open = false
      const report = poolImportReport(answer, read.skipped)
      return { success: (report.imported ?? 0) > 0, message: report.text }
    } catch (error) {
      return { success: false, message: errorText(error, '公海客户导入失败') }
    }
  }

  async function importFile(file: { name: string; text(): Promise<string> }): Promise<void> {
    if (importForm.busy) return
    if (!/\.csv$/i.test(file.name)) return void toast('warning', '当前仅支持 CSV 文件导入')
    importForm.busy = true
    try {
      const answer = await importText(await file.text(), importForm.storeId)
      toast(answer.success ? 'success' : 'warning', answer.message)
    } finally {
      importForm.busy = false
    }
  }

  useModuleActionAnswerer({
    pageKey: POOL_PAGE_KEY,
    from: ['action'],
    actionLabels: [RULE_ACTION_LABEL, IMPORT_ACTION_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    permission: (s) => (s.dialog.actionLabel === RULE_ACTION_LABEL ? 'customer_pool.rules_update' : 'customer.import'),
    handle: (s) =>
      s.dialog.actionLabel === RULE_ACTION_LABEL
        ? saveRule(s.values ?? {})
        : importText(String(s.values?.file_content ?? ''), String(s.values?.store_id ?? '')),
    failureMessage: '公海操作失败',
  })

  // ---- export ----
  async function exportPool(): Promise<void> {
    if (exporting.value) return
    if (total.value === 0) return void toast('warning', '没有可导出的公海客户')
    exporting.value = true
    try {
      const filtersNow = query()
      const all = await exportProgress.run(({ signal, onProgress }) =>
        readListForExport((page, perPage) => store.queryPoolPage({ ...filtersNow, page, per_page: perPage }, signal), undefined, { signal, onProgress }),
      )
      if (!all) return void toast('info', '已取消导出')
      const blob = new Blob([poolCsv(all)], { type: CSV_MIME })
      if (await saveExportFile(blob, poolExportName())) toast('success', `已导出 ${all.length} 位公海客户`)
    } catch (error) {
      toast('error', errorText(error, '导出公海客户失败'))
    } finally {
      exporting.value = false
    }
  }

  // ---- detail ----
  async function openDetail(row: CustomerRecord): Promise<void> {
    followText.value = String(row.custom_fields?.next_action ?? '')
    followKey = newFormKey('customer-pool-follow-up')
    await detail.openDetail(row, '公海客户详情', () => ({
      poolReason: poolReason(row),
      poolDays: staleDays(row),
      followContent: followText.value,
      showPoolActions: true,
    }))
  }

  async function saveDetail(record: CustomerRecord): Promise<void> {
    let saved: CustomerRecord
    try {
      saved = await store.updateRemotePoolCustomer(record.customer_id, customerUpdateBody(record))
    } catch (error) {
      return void toast('error', errorText(error, '公海客户资料保存失败'))
    }
    selected.value = copyCustomerRecord(saved)
    const done = `${saved.customer_name}的资料已保存`
    // a pending text goes out as an in-pool follow-up too; its failure leaves the saved profile said as saved
    const pending = followText.value.trim()
    if (pending) {
      try {
        await store.createRemoteFollowUp(saved.customer_id, { content: pending, type: '其他' }, true, followKey)
        followText.value = ''
        followKey = newFormKey('customer-pool-follow-up')
      } catch (error) {
        refresh()
        return void toast('error', `${done}，跟进保存失败：${errorText(error, '请重试')}`)
      }
    }
    toast('success', done)
    refresh()
  }

  async function claimDetail(record: CustomerRecord): Promise<void> {
    await claim(record)
  }

  async function assignDetail(record: CustomerRecord, ownerID: string): Promise<void> {
    try {
      await store.assignRemoteCustomer(record.customer_id, ownerID)
      detailOpen.value = false
      refresh()
      toast('success', '负责人已分配')
    } catch (error) {
      toast('error', errorText(error, '负责人分配失败'))
    }
  }

  const { mergeDetail, redeemGift } = detail

  async function followDetail(body?: { content: string; type: string; next_follow_date?: string }): Promise<void> {
    const record = selected.value
    if (!record || !body?.content) return
    try {
      await store.createRemoteFollowUp(record.customer_id, body, true, followKey)
      followKey = newFormKey('customer-pool-follow-up')
      const held = store.getByID(record.customer_id)
      if (held) selected.value = copyCustomerRecord(held)
      refresh()
      toast('success', `${record.customer_name} 的跟进记录已保存`)
    } catch (error) {
      toast('error', errorText(error, '跟进记录保存失败'))
    }
  }

  function start(): void {
    void Promise.allSettled([
      loadPage(),
      loadStatistics(),
      store.loadReferences(),
      loadRules(),
      ...(may('customer.assign') ? [store.loadOwners()] : []),
    ]).then((results) => {
      if (results.some((r) => r.status === 'rejected')) console.warn('加载公海客户基础数据失败')
    })
  }

  return {
    store, status, filters, page, pageSize, rows, total, loading, selection, selected, followText, detailOpen, rule, claiming, exporting,
    cards, range, owners, allOnPage, canBatchAssign, assign, ruleForm, importForm, may,
    start, refresh, resetFilters, selectPage, toggle, clearSelection, claim, claimTicked, followRow, followingRows, exportProgress, openAssign, confirmAssign,
    openRule, saveRuleInPage, openImport, importFile, exportPool, openDetail, saveDetail, claimDetail, assignDetail, mergeDetail, followDetail, redeemGift,
  }
}

export type CustomerPool = ReturnType<typeof useCustomerPool>
