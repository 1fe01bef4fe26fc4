// The base-cost workspace's state: the pool shown and its draft items, the allocation preview
// (confirmed against exactly that preview), confirmed allocations, re-allocation, voiding and the
// history. Every operation goes straight to the server or through the main window; every failure
// goes through one handler (409: preview again).
import { errorText } from '../../core/utils/errorText'
import { businessDateTime } from '../../core/utils/dates'
import { reactive } from 'vue'
import { ApiRequestError } from '../../core/api/types'
import { newFormKey } from '../../engine/moduleActionBridge'
import { productBaseCostApi } from '../api'
import { ProductBaseCostBridgeError, requestProductBaseCost, type BaseCostAction } from '../productBaseCostBridge'
import { runBaseCostAction } from '../shellHandlers'
import { amountCents, isPositiveAmount, normaliseAmount, previewMatches, sumAmounts } from './money'

type Doc = Record<string, unknown>
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)
const FORM_KEY = 'product-base-cost'
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const random36 = (n: number) => Array.from({ length: n }, () => Math.floor(Math.random() * 36).toString(36)).join('')
export const itemKey = () => `base-cost-item-${Date.now().toString(36)}-${random36(6)}`

export interface DraftItem {
  key: string
  category_name: string
  amount: string
  remark: string
}
export const emptyItem = (): DraftItem => ({ key: itemKey(), category_name: '', amount: '', remark: '' })

/** The first failing check of the items, or ''. */
export function itemProblem(items: readonly DraftItem[]): string {
  for (const [i, item] of items.entries()) {
    const n = i + 1
    const name = item.category_name.trim()
    if (!name) return `请填写第 ${n} 条成本项名称`
    if (name.length > 100) return `第 ${n} 条成本项名称不能超过 100 个字符`
    if (!isPositiveAmount(item.amount)) return `第 ${n} 条成本项金额必须为正数，且最多保留两位小数`
  }
  return items.length === 0 ? '请至少保留一条成本项' : ''
}

export function draftBody(productId: string, items: readonly DraftItem[], remark: string, version?: number): Doc {
  return {
    product_id: productId,
    items: items.map((item, i) => ({ category_name: item.category_name.trim(), amount: normaliseAmount(item.amount), ...(item.remark.trim() ? { remark: item.remark.trim() } : {}), sort: i + 1 })),
    ...(remark.trim() ? { remark: remark.trim() } : {}),
    ...(version !== undefined ? { version } : {}),
  }
}

export interface WorkspaceProps {
  productId: string
  productName: string
  useBridge: boolean
  canManage: boolean
  canReallocate: boolean
  canVoid: boolean
}
export interface WorkspaceDeps {
  notices: { success: (t: string) => void; warning: (t: string) => void; error: (t: string) => void; info: (t: string) => void }
  confirm: (message: string, title: string, ok: string, cancel: string) => Promise<boolean>
  prompt: (message: string, title: string) => Promise<string | null>
  call?: (action: BaseCostAction, payload: Doc) => Promise<unknown>
}

export const statusLabel = (s: unknown) => ({ draft: '草稿', active: '已生效', stale: '待重新分摊', voided: '已作废' })[text(s)] ?? (text(s) || '-')
/** An allocation run's state: the current one, or one a later run replaced. */
export const runStatusLabel = (s: unknown) => ({ active: '当前版本', superseded: '历史版本' })[text(s)] ?? (text(s) || '-')
export const statusTone = (s: unknown) => (s === 'active' ? 'success' : s === 'stale' ? 'warning' : 'info')
const ORDER_STATUS: Record<string, [string, string]> = {
  pending: ['待处理', 'warn'], confirmed: ['已确认', 'muted'], completed: ['已完成', 'success'],
  cancelled: ['已取消', 'danger'], revoked: ['已撤销', 'danger'], refunded: ['已退款', 'danger'],
}
export const orderStatus = (s: unknown): [string, string] => ORDER_STATUS[text(s)] ?? [text(s) || '-', 'muted']
export const timeText = (v: unknown) => businessDateTime(text(v))

/** One table line per order and item. */
export function allocationLines(rows: unknown): Doc[] {
  const list = Array.isArray(rows) ? rows.filter(isDoc) : []
  return list.flatMap((row) => {
    const items = Array.isArray(row.item_allocations) ? row.item_allocations.filter(isDoc) : []
    return (items.length ? items : [{}]).map((item, i) => ({ ...row, first: i === 0, category_name: item.category_name, allocated_amount: item.allocated_amount }))
  })
}

const pageRows = (page: unknown): Doc[] => (isDoc(page) && Array.isArray(page.data) ? page.data.filter(isDoc) : [])
const pageTotal = (page: unknown): number => (isDoc(page) ? Number(page.total) || 0 : 0)

export function useBaseCostWorkspace(props: WorkspaceProps, deps: WorkspaceDeps) {
  const call = deps.call ?? ((action: BaseCostAction, payload: Doc) => (props.useBridge ? requestProductBaseCost(action, payload) : runBaseCostAction(action, payload, productBaseCostApi)))
  const s = reactive({
    tab: 'current' as 'current' | 'history',
    pool: null as Doc | null,
    // one per new draft, kept across failed and repeated first saves
    createKey: newFormKey(FORM_KEY),
    items: [emptyItem()] as DraftItem[],
    remark: '',
    preview: null as Doc | null,
    previewPage: 1,
    previewSize: 10,
    previewRows: [] as Doc[],
    reallocation: null as Doc | null,
    impact: null as Doc | null,
    allocations: [] as Doc[],
    allocationsTotal: 0,
    allocationPage: 1,
    allocationSize: 10,
    itemPage: 1,
    itemSize: 10,
    history: [] as Doc[],
    historyTotal: 0,
    historyPage: 1,
    historySize: 10,
    busy: { load: false, save: false, preview: false, confirm: false, reallocate: false, void: false },
  })
  const poolId = () => text(s.pool?.pool_id)
  const status = () => text(s.pool?.status)
  const isDraft = () => !s.pool || status() === 'draft'

  /** The one failure handler; its text is returned. */
  function fail(error: unknown, fallback: string): string {
    const message = errorText(error, fallback)
    const code = error instanceof ApiRequestError || error instanceof ProductBaseCostBridgeError ? error.status : 0
    if (code === 409) {
      dropPreview()
      deps.notices.warning(`${message}，订单集合或草稿已变化，请重新预览`)
    } else if (code === 403) deps.notices.warning('当前账号没有线路基础成本操作权限')
    else deps.notices.warning(message)
    return message
  }
  function dropPreview(): void {
    s.preview = null
    s.previewRows = []
  }

  const itemsTotal = () => sumAmounts(s.items.map((i) => i.amount))
  const matches = () => !!s.preview && previewMatches(s.preview.total_amount, s.items.map((i) => i.amount))
  const ready = () => isDraft() && !!poolId() && !!s.preview && !!text(s.preview.order_fingerprint) && !!text(s.preview.preview_token) && matches()

  function fillFrom(pool: Doc): void {
    s.pool = pool
    s.remark = text(pool.remark)
    const items = Array.isArray(pool.items) ? pool.items.filter(isDoc) : []
    s.items = items.length ? items.map((i) => ({ key: itemKey(), category_name: text(i.category_name), amount: normaliseAmount(i.amount), remark: text(i.remark) })) : [emptyItem()]
  }

  async function loadHistory(): Promise<void> {
    try {
      const page = await call('list-pools', { productID: props.productId, query: { page: s.historyPage, per_page: s.historySize } })
      s.history = pageRows(page)
      s.historyTotal = pageTotal(page)
    } catch (error) {
      fail(error, '加载基础成本历史失败')
    }
  }

  async function openPool(id: string): Promise<void> {
    s.busy.load = true
    try {
      const pool = (await call('get-pool', { poolID: id, query: { page: s.itemPage, per_page: s.itemSize } })) as Doc
      fillFrom(pool)
      s.impact = null
      s.reallocation = null
      dropPreview()
      s.allocations = []
      s.allocationPage = 1
      s.tab = 'current'
      if (text(pool.status) !== 'draft') {
        await loadAllocations(true)
        await readImpact(true)
      }
    } catch (error) {
      fail(error, '加载基础成本单失败')
    } finally {
      s.busy.load = false
    }
  }

  async function open(): Promise<void> {
    await loadHistory()
    if (s.pool) return
    const choice = s.history.find((p) => p.status === 'draft') ?? s.history.find((p) => p.status !== 'voided')
    if (choice) await openPool(text(choice.pool_id))
  }

  function newDraft(): void {
    s.pool = null
    s.createKey = newFormKey(FORM_KEY)
    s.remark = ''
    s.allocations = []
    s.allocationsTotal = 0
    s.impact = null
    s.reallocation = null
    dropPreview()
    s.items = [emptyItem()]
    s.tab = 'current'
  }

  function addItem(): void {
    s.items.push(emptyItem())
    dropPreview()
  }
  function removeItem(key: string): void {
    if (s.items.length <= 1) return deps.notices.warning('基础成本单至少需要一条成本项')
    s.items = s.items.filter((i) => i.key !== key)
    dropPreview()
  }
  /** An amount or remark changed: the preview no longer stands. */
  const edited = () => dropPreview()
  function amountLeft(item: DraftItem): void {
    if (amountCents(item.amount) !== null) item.amount = normaliseAmount(item.amount)
  }

  async function save(quiet = false): Promise<boolean> {
    const problem = itemProblem(s.items)
    if (problem) {
      fail(new Error(problem), '基础成本单校验失败')
      return false
    }
    if (s.busy.save) return false
    s.busy.save = true
    try {
      const pool = (poolId()
        ? await call('update-draft', { poolID: poolId(), draft: draftBody(props.productId, s.items, s.remark, Number(s.pool?.version) || 0) })
        : await call('create-pool', { draft: draftBody(props.productId, s.items, s.remark), idempotencyKey: s.createKey })) as Doc
      fillFrom(pool)
      s.impact = null
      dropPreview()
      await loadHistory()
      if (!quiet) deps.notices.success('基础成本草稿已保存')
      return true
    } catch (error) {
      fail(error, '保存基础成本草稿失败')
      return false
    } finally {
      s.busy.save = false
    }
  }

  async function preview(): Promise<boolean> {
    if (s.busy.preview) return false
    s.previewPage = 1
    if (!(await save(true))) return false
    s.busy.preview = true
    try {
      const answer = (await call('preview', { poolID: poolId(), query: { page: s.previewPage, per_page: s.previewSize } })) as Doc
      if (!(Number(answer.eligible_order_count) > 0)) throw new Error('当前线路没有可参与分摊的有效订单，不能确认分摊')
      s.preview = answer
      s.previewRows = pageRows(answer.allocation_page)
      deps.notices.success('已按当前有效订单生成分摊预览')
      return true
    } catch (error) {
      dropPreview()
      fail(error, '生成分摊预览失败')
      return false
    } finally {
      s.busy.preview = false
    }
  }

  async function loadPreviewPage(): Promise<void> {
    if (!s.preview) return
    try {
      s.previewRows = pageRows(await call('preview-allocations', { poolID: poolId(), previewToken: text(s.preview.preview_token), query: { page: s.previewPage, per_page: s.previewSize } }))
    } catch (error) {
      fail(error, '加载分摊预览明细失败')
    }
  }

  async function confirm(): Promise<void> {
    if (!props.canManage || s.busy.confirm || s.busy.preview) return deps.notices.warning('当前账号暂无确认线路基础成本分摊权限')
    if (!ready() && !(await preview())) return
    if (!ready()) return deps.notices.warning('当前预览已失效，请检查成本项后重新预览')
    const yes = await deps.confirm('确认后将按当前订单集合写入线路基础成本分摊。订单集合变化时需重新分摊，是否继续？', '确认叠加并分摊', '确认分摊', '取消')
    if (!yes) return
    s.busy.confirm = true
    try {
      const p = s.preview!
      const pool = (await call('confirm', { poolID: poolId(), confirm: { version: p.version, order_fingerprint: p.order_fingerprint, preview_token: p.preview_token } })) as Doc
      fillFrom(pool)
      dropPreview()
      s.allocationPage = 1
      await loadHistory()
      await loadAllocations(true)
      await readImpact(true)
      deps.notices.success('线路基础成本已确认并完成分摊')
    } catch (error) {
      fail(error, '确认基础成本分摊失败')
    } finally {
      s.busy.confirm = false
    }
  }

  async function loadAllocations(quiet = false): Promise<void> {
    if (!poolId() || isDraft()) return
    try {
      const page = await call('list-allocations', { poolID: poolId(), query: { page: s.allocationPage, per_page: s.allocationSize } })
      s.allocations = pageRows(page)
      s.allocationsTotal = pageTotal(page)
    } catch (error) {
      if (!quiet) fail(error, '加载订单分摊明细失败')
    }
  }

  async function readImpact(quiet: boolean): Promise<Doc | null> {
    if (!poolId()) return null
    try {
      s.impact = (await call('settlement-impact', { poolID: poolId() })) as Doc
      if (!quiet) deps.notices.info(s.impact.has_settled_impact ? text(s.impact.reason) || '当前成本单已被最终结算引用，不能直接重分摊或作废' : '当前成本单未被最终结算引用')
      return s.impact
    } catch (error) {
      if (!quiet) fail(error, '加载结算影响失败')
      return null
    }
  }

  async function reallocationPreview(): Promise<void> {
    try {
      s.reallocation = (await call('reallocation-preview', { poolID: poolId() })) as Doc
      if (s.reallocation.is_stale === false) deps.notices.info('当前订单集合未变化，无需重新分摊')
    } catch (error) {
      fail(error, '生成重新分摊预览失败')
    }
  }

  async function reallocate(): Promise<void> {
    const r = s.reallocation
    if (!r || r.is_stale !== true || !text(r.order_fingerprint)) return deps.notices.warning('请先生成重新分摊预览')
    if (s.busy.reallocate) return
    const impact = await readImpact(true)
    if (impact?.has_settled_impact) return deps.notices.warning(text(impact.reason) || '当前成本单已被最终结算引用，需要结算修订后才能重新分摊')
    if (!(await deps.confirm('重新分摊会生成新的分摊版本，旧版本保留为历史记录。是否继续？', '确认重新分摊', '重新分摊', '取消'))) return
    s.busy.reallocate = true
    try {
      const pool = (await call('reallocate', { poolID: poolId(), confirm: { version: r.version, order_fingerprint: r.order_fingerprint, preview_token: r.preview_token } })) as Doc
      fillFrom(pool)
      s.reallocation = null
      s.allocationPage = 1
      await loadHistory()
      await loadAllocations(true)
      await readImpact(true)
      deps.notices.success('已生成新的线路基础成本分摊版本')
    } catch (error) {
      fail(error, '重新分摊失败')
    } finally {
      s.busy.reallocate = false
    }
  }

  async function voidPool(): Promise<void> {
    if (s.busy.void) return
    const impact = await readImpact(true)
    if (impact?.has_settled_impact) return deps.notices.warning(text(impact.reason) || '当前成本单已被最终结算引用，不能直接作废')
    const reason = await deps.prompt('请填写作废原因，作废后会保留完整审计记录。', '作废线路基础成本单')
    if (reason === null) return
    if (!reason.trim()) return deps.notices.warning('必须填写作废原因')
    s.busy.void = true
    try {
      const pool = (await call('void', { poolID: poolId(), void: { reason: reason.trim() } })) as Doc
      fillFrom(pool)
      s.allocations = []
      s.allocationsTotal = 0
      dropPreview()
      await loadHistory()
      deps.notices.success('线路基础成本单已作废')
    } catch (error) {
      fail(error, '作废基础成本单失败')
    } finally {
      s.busy.void = false
    }
  }

  /** 历史记录's 结算影响: open the pool, then tell its impact. */
  async function historyImpact(id: string): Promise<void> {
    await openPool(id)
    await readImpact(false)
  }

  return {
    s, isDraft, status, poolId, itemsTotal, matches, ready, open, openPool, loadHistory, newDraft, addItem, removeItem, edited, amountLeft,
    save, preview, loadPreviewPage, confirm, loadAllocations, readImpact, reallocationPreview, reallocate, voidPool, historyImpact,
  }
}
