// The state and actions of the payment configuration page: one list state per
// tab whose superseded answers are dropped, the configuration status, the platforms, saving,
// disabling and deleting connections, the callback address, the details, and
// the page's answers to its windows.
import { latestOnly, type LatestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref, watch } from 'vue'
import { useSessionStore } from '../../core/session/store'
import type { ActionDialogModel } from '../../engine/actionField'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { askToConfirm } from '../../shell/confirm'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { paymentConfigurationApi } from '../api'
import { configurationKey } from './labels'
import { detailRows, type DetailKind } from './detailRows'

type Doc = Record<string, unknown>
export type TabKey = 'channels' | 'transactions' | 'callbacks'

export const PAGE_KEY = 'payment-configuration'
export const SAVE_LABEL = 'save-payment-channel-application'
export const CALLBACK_LABEL = 'load-payment-callback-url'
export const CLOSE_DETAIL_LABEL = 'payment-configuration:close-detail'
export const PAGE_SIZES = [10, 20, 50, 100]

export const TABS: ReadonlyArray<{ key: TabKey; label: string; permission: string; failure: string }> = [
  { key: 'channels', label: '支付接入', permission: 'payment.channel.view', failure: '加载支付接入配置失败' },
  { key: 'transactions', label: '支付流水', permission: 'payment.transaction.view', failure: '加载支付流水失败' },
  { key: 'callbacks', label: '回调记录', permission: 'payment.callback.view', failure: '加载回调记录失败' },
]

export interface ListState {
  rows: Doc[]
  total: number
  page: number
  pageSize: number
  loading: boolean
  loaded: boolean
  error: string
  filters: Record<string, string>
}

export interface ConfigurationStatus {
  enabled: boolean
  reason: string
  hint: string
}

const NOT_INITIALISED: ConfigurationStatus = { enabled: false, reason: '支付平台尚未完成初始化', hint: '请联系平台管理员完成支付平台初始化后重试' }
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)

function newList(): ListState {
  return { rows: [], total: 0, page: 1, pageSize: 20, loading: false, loaded: false, error: '', filters: {} }
}

export function applicationId(record: Doc | null | undefined): string {
  return text(record?.integration_account_id) || text(record?.application_id)
}

/** The create / update body of a connection: trimmed texts, identifiers and credentials only when typed. */
export function applicationBody(values: Doc): Doc {
  const body: Doc = {
    platform_code: text(values.platform_code),
    display_name: text(values.display_name),
    merchant_mode: text(values.merchant_mode),
  }
  for (const field of ['merchant_id', 'app_id', 'merchant_certificate_serial', 'terminal_no']) {
    const v = text(values[field])
    if (v) body[field] = v
  }
  body.enable_new_orders = values.enable_new_orders === true
  const credentials = isDoc(values.credentials) ? values.credentials : {}
  const typed = Object.fromEntries(Object.entries(credentials).map(([k, v]) => [k, text(v)]).filter(([, v]) => v))
  if (Object.keys(typed).length) body.credentials = typed
  return body
}

export function usePaymentConfiguration() {
  const session = useSessionStore()
  const { fallback, can } = useAccess()

  const tabs = computed(() => TABS.filter((tab) => can(tab.permission)))
  const active = ref<TabKey | ''>('')
  const lists = reactive<Record<TabKey, ListState>>({ channels: newList(), transactions: newList(), callbacks: newList() })
  const loads: Record<TabKey, LatestOnly> = { channels: latestOnly(), transactions: latestOnly(), callbacks: latestOnly() }
  const status = ref<ConfigurationStatus | null>(null)
  const statusLoading = ref(false)
  const platforms = ref<Doc[]>([])
  const canConfigure = computed(() => can('payment.channel.configure'))
  const editor = reactive<{ visible: boolean; application: Doc | null; submitting: boolean }>({ visible: false, application: null, submitting: false })
  const callback = reactive<{ visible: boolean; application: Doc | null; url: string; status: string; loading: boolean; error: string }>({
    visible: false, application: null, url: '', status: '', loading: false, error: '',
  })
  const busy = ref(false)
  const detail = reactive<{ visible: boolean; kind: DetailKind; record: Doc | null }>({ visible: false, kind: 'application', record: null })
  const activationAsked = new Set<string>()

  watch(
    tabs,
    (allowed) => {
      if (!allowed.some((tab) => tab.key === active.value)) active.value = allowed[0]?.key ?? ''
    },
    { immediate: true },
  )

  async function readStatus(force = false): Promise<ConfigurationStatus> {
    if (status.value && !force) return status.value
    statusLoading.value = true
    try {
      const answer = await paymentConfigurationApi.getConfigurationStatus()
      status.value = isDoc(answer)
        ? { enabled: answer.enabled === true, reason: text(answer.reason), hint: text(answer.operator_hint) }
        : { ...NOT_INITIALISED }
    } catch {
      status.value = { ...NOT_INITIALISED }
    } finally {
      statusLoading.value = false
    }
    return status.value
  }

  async function readPlatforms(): Promise<void> {
    try {
      const answer = await paymentConfigurationApi.listChannelPlatforms()
      platforms.value = (Array.isArray(answer?.items) ? answer.items : []).filter(isDoc)
    } catch {
      // platforms are only a help for the editor
    }
  }

  const fetchers: Record<TabKey, (query: Record<string, string | number>) => Promise<unknown>> = {
    channels: (q) => paymentConfigurationApi.listChannelApplications(q),
    transactions: (q) => paymentConfigurationApi.listTransactions(q),
    callbacks: (q) => paymentConfigurationApi.listCallbackEvents(q),
  }

  /** Loads a tab; new filters replace the old (empty ones dropped) and go to page 1. */
  async function load(key: TabKey, options: { filters?: Record<string, string>; resetPage?: boolean } = {}): Promise<void> {
    const list = lists[key]
    if (options.filters) {
      list.filters = Object.fromEntries(Object.entries(options.filters).map(([k, v]) => [k, text(v)]).filter(([, v]) => v))
      list.page = 1
    }
    if (options.resetPage) list.page = 1
    const mine = loads[key].begin()
    if (key === 'channels' && status.value && !status.value.enabled) {
      Object.assign(list, { rows: [], total: 0, loading: false, loaded: true, error: '' })
      return
    }
    list.loading = true
    list.error = ''
    try {
      const answer = await fetchers[key]({ page: list.page, page_size: list.pageSize, ...list.filters })
      if (!mine()) return
      const page = isDoc(answer) ? answer : {}
      list.rows = (Array.isArray(page.items) ? page.items : []).filter(isDoc)
      list.total = Math.max(0, Number(page.total) || 0)
      if (typeof page.page === 'number' && page.page > 0) list.page = page.page
      if (typeof page.page_size === 'number' && page.page_size > 0) list.pageSize = page.page_size
    } catch (error) {
      if (!mine()) return
      list.rows = []
      list.total = 0
      list.error = errorText(error, TABS.find((t) => t.key === key)!.failure)
    } finally {
      if (mine()) {
        list.loading = false
        list.loaded = true
      }
    }
  }

  async function open(): Promise<void> {
    if (can('payment.channel.view')) {
      await Promise.all([readStatus(), readPlatforms()])
    }
    if (active.value) await load(active.value)
  }

  function showTab(key: TabKey): void {
    active.value = key
    if (!lists[key].loaded && !lists[key].loading) void load(key)
  }

  async function refresh(): Promise<void> {
    if (!active.value) return
    if (active.value === 'channels') {
      await Promise.all([readStatus(true), readPlatforms()])
    }
    await load(active.value)
  }

  function changePage(key: TabKey, page: number): void {
    lists[key].page = page
    void load(key)
  }
  function changePageSize(key: TabKey, size: number): void {
    lists[key].pageSize = size
    void load(key, { resetPage: true })
  }

  const confirmAsk = (title: string, message: string, confirmText: string, danger: boolean): Promise<boolean> =>
    askToConfirm({ title, message, confirmText, cancelText: title.startsWith('确认启用') ? '返回修改' : '取消', danger })

  /** Saves a connection from the form's values; the outcome the window or the editor shows. */
  async function saveApplication(values: Doc): Promise<{ success: boolean; message: string }> {
    try {
      const current = await readStatus(true)
      if (!current.enabled) return { success: false, message: current.reason }
      const key = text(values.submission_idempotency_key) || configurationKey('channel-application')
      const activation = values.activation_requested === true
      if (activation && !activationAsked.has(key)) {
        const yes = await confirmAsk('确认启用新订单收款', '确认后，新的订单将使用此商户发起线上收款，并启用账户专属支付回调地址。', '确认启用', false)
        if (!yes) return { success: false, message: '已取消启用新订单收款' }
        activationAsked.add(key)
      }
      const id = applicationId(values)
      const body = applicationBody(values)
      if (id) await paymentConfigurationApi.updateChannelApplication(id, body, key)
      else await paymentConfigurationApi.createChannelApplication(body, key)
      await load('channels', { resetPage: !id }).catch(() => undefined)
      return { success: true, message: activation ? '支付接入已保存并启用新订单收款' : '支付接入加密草稿已保存' }
    } catch (error) {
      return { success: false, message: errorText(error, '保存支付接入失败') }
    }
  }

  async function loadCallbackURL(id: string): Promise<{ success: boolean; message: string; data?: Doc }> {
    if (!id) return { success: false, message: '支付接入标识无效' }
    try {
      const answer = await paymentConfigurationApi.getChannelApplicationCallbackURL(id)
      return { success: true, message: '账户专属回调地址已加载', data: isDoc(answer) ? answer : {} }
    } catch (error) {
      return { success: false, message: errorText(error, '加载账户专属回调地址失败') }
    }
  }

  async function guardEnabled(): Promise<boolean> {
    const current = await readStatus(true)
    if (!current.enabled) toast('warning', current.reason)
    return current.enabled
  }

  async function disable(record: Doc): Promise<void> {
    if (busy.value || !(await guardEnabled())) return
    const id = applicationId(record)
    if (!id) return toast('warning', '支付接入标识无效')
    const name = text(record.display_name) || '支付接入'
    if (!(await confirmAsk('停用支付接入', `停用“${name}”后，新订单将不能使用该商户收款；历史支付记录会保留。`, '确认停用', true))) return
    busy.value = true
    try {
      await paymentConfigurationApi.disableChannelApplication(id, configurationKey('disable-channel'))
      await load('channels').catch(() => undefined)
      toast('success', '支付接入已停用')
    } catch (error) {
      toast('error', errorText(error, '停用支付接入失败'))
    } finally {
      busy.value = false
    }
  }

  async function remove(record: Doc): Promise<void> {
    if (busy.value || !(await guardEnabled())) return
    const id = applicationId(record)
    if (!id) return toast('warning', '支付接入标识无效')
    const name = text(record.display_name) || '支付接入'
    const message = `删除“${name}”后，该商户接入将从列表移除，并释放该商户号以便重新配置。若已有收款或回调记录，系统会拒绝删除，请改用停用。`
    if (!(await confirmAsk('删除支付接入', message, '确认删除', true))) return
    busy.value = true
    try {
      await paymentConfigurationApi.deleteChannelApplication(id, configurationKey('delete-channel'))
      await load('channels', { resetPage: true }).catch(() => undefined)
      toast('success', '支付接入已删除')
    } catch (error) {
      toast('error', errorText(error, '删除支付接入失败'))
    } finally {
      busy.value = false
    }
  }

  const DETAIL_TITLES: Record<DetailKind, string> = { application: '支付渠道详情', transaction: '支付流水详情', callback: '回调记录详情' }

  /** In the desktop an action window of read-only rows; otherwise the in-page dialog. */
  async function showDetail(kind: DetailKind, record: Doc): Promise<void> {
    const rows = detailRows(kind, record)
    const model: ActionDialogModel = {
      title: DETAIL_TITLES[kind],
      subtitle: '仅展示经服务端脱敏后的支付处理摘要。',
      primaryText: '关闭',
      fields: rows.map((row, i) => ({ key: `row_${i}`, label: row.label, type: 'text', value: row.value, disabled: true })),
      pageKey: PAGE_KEY,
      actionLabel: CLOSE_DETAIL_LABEL,
      actionKind: 'detail',
      recordId: kind === 'application' ? applicationId(record) : text(record.payment_order_id) || text(record.inbox_id),
    }
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, width: 760, height: 720, minWidth: 620, minHeight: 560 }, () =>
      Object.assign(detail, { visible: true, kind, record }),
    )
  }

  /** The editor: its window in the desktop, else (or when that fails) the in-page dialog. */
  async function openEditor(record: Doc | null): Promise<void> {
    const current = await readStatus(true)
    if (!current.enabled) return toast('warning', current.reason)
    await readPlatforms()
    const title = record ? '编辑支付接入' : '新增支付接入'
    const application = record
      ? { ...record, new_order_enabled: (record.new_order_enabled ?? record.enable_new_orders) === true, activation_eligibility: isDoc(record.activation_eligibility) ? { ...record.activation_eligibility } : null }
      : null
    const payload = {
      dialog: { pageKey: PAGE_KEY, actionLabel: SAVE_LABEL, actionKind: 'edit', recordId: record ? applicationId(record) : undefined, title },
      application,
      platform_capabilities: platforms.value.map((p) => ({ ...p })),
    }
    await openWindowOrDialog({ kind: 'payment-integration', title, payload, width: 920, height: 900, minWidth: 720, minHeight: 680 }, () => Object.assign(editor, { visible: true, application, submitting: false }))
  }

  /** The in-page editor's save: a failure stays as a warning, success closes it. */
  async function submitEditor(values: Doc): Promise<void> {
    if (editor.submitting) return
    editor.submitting = true
    try {
      const outcome = await saveApplication(values)
      if (!outcome.success) return toast('warning', outcome.message)
      editor.visible = false
      toast('success', outcome.message)
    } finally {
      editor.submitting = false
    }
  }

  async function readCallbackInPage(): Promise<void> {
    const id = applicationId(callback.application)
    callback.loading = true
    callback.error = ''
    const answer = await loadCallbackURL(id)
    callback.loading = false
    const url = answer.success ? text(answer.data?.callback_url) : ''
    callback.url = url
    callback.status = url ? text(answer.data?.status) : ''
    callback.error = answer.success ? (url ? '' : '回调地址响应无效') : answer.message
  }

  async function openCallbackURL(record: Doc): Promise<void> {
    const id = applicationId(record)
    if (!id) return toast('warning', '支付接入标识无效')
    const payload = {
      dialog: { pageKey: PAGE_KEY, actionLabel: CALLBACK_LABEL, actionKind: 'detail', recordId: id, title: '账户专属回调地址' },
      integration_account_id: id,
      display_name: text(record.display_name),
    }
    await openWindowOrDialog({ kind: 'payment-callback-url', title: '账户专属回调地址', payload, width: 760, height: 460, minWidth: 620, minHeight: 360 }, async () => {
      Object.assign(callback, { visible: true, application: record, url: '', status: '', error: '' })
      await readCallbackInPage()
    })
  }

  // the page's answers to its windows (desktop main window only)
  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: (s) => (s.dialog.actionLabel === SAVE_LABEL ? ['payment-integration'] : s.dialog.actionLabel === CALLBACK_LABEL ? ['payment-callback-url'] : ['action']),
    actionLabels: [SAVE_LABEL, CALLBACK_LABEL, CLOSE_DETAIL_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    singleFlight: false,
    permission: (s: ModuleActionSubmission) =>
      s.dialog.actionLabel === SAVE_LABEL ? 'payment.channel.configure' : s.dialog.actionLabel === CALLBACK_LABEL ? 'payment.channel.view' : null,
    // the page's own dialogs still work: say that the windows cannot be used
    onListenFailed: () => toast('warning', '详情窗口桥接不可用，已保留主窗口详情回退'),
    handle: async (s: ModuleActionSubmission) => {
      const values = (s.values ?? {}) as Doc
      if (s.dialog.actionLabel === CLOSE_DETAIL_LABEL) return { success: true, message: '详情窗口已关闭' }
      if (s.dialog.actionLabel === CALLBACK_LABEL) return loadCallbackURL(text(values.integration_account_id) || text(s.dialog.recordId))
      const withId = applicationId(values) || !text(s.dialog.recordId) ? values : { ...values, integration_account_id: text(s.dialog.recordId) }
      return saveApplication(withId)
    },
  })

  return {
    tabs, active, lists, status, statusLoading, platforms, canConfigure, busy, detail, editor, callback, submitEditor, readCallbackInPage,
    open, showTab, refresh, load, changePage, changePageSize, disable, remove, showDetail, openEditor, openCallbackURL, saveApplication, loadCallbackURL,
    readStatus,
  }
}

export type PaymentConfiguration = ReturnType<typeof usePaymentConfiguration>
