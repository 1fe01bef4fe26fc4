// The goods centre's state: filters, the server-paged list (superseded answers dropped), the
// goods window with its in-page fallback, row actions with their confirmations, reloads on the
// goods window's notices, and creating a category (action window, else a prompt).
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { loadReferenceLists } from '../../core/api/references'
import { ElMessageBox } from 'element-plus/es'
import 'element-plus/es/components/message-box/style/css'
import { computed, reactive, ref, watch, type Ref } from 'vue'
import { useRoute } from 'vue-router'
import { useSessionStore } from '../../core/session/store'
import { enterpriseApi } from '../../enterprise/api'
import type { ActionDialogModel } from '../../engine/actionField'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import { listenBridgeNotice } from '../../shell/bridge/answerer'
import { confirmInWindow } from '../../shell/confirm'
import { useShellPermissionFallback } from '../../shell/permissionFallback'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { goodsInventory } from '../api'
import { toOptions } from '../purchaseTotal'
import { pageRows } from '../records'
import { useGoodsStore } from '../store'
import { goodsReloadNotice } from '../topics'
import type { GoodsOption, GoodsWindowMode } from '../window/modes'
import { pageAfterEmpty } from './paging'
import { readWholeList } from '../../core/api/pages'
import {
  centrePayload, centreWindow, findSameCategory, goodsRights, inventoryRouteFilters, listQuery, replenishInitial, type GoodsFilters, type GoodsPageKey, type RowAction,
} from './rules'

type Row = Record<string, unknown>
export const CATEGORY_LABEL = '新增商品分类'
const TEXT_ACTION_FAILED = '商品业务操作未完成，请检查当前单据状态后重试'
/** Asks through the confirmation window, else a message box (warning and a danger button when dangerous). */
export async function confirmRowAction(title: string, message: string, danger: boolean): Promise<boolean> {
  const answer = await confirmInWindow({ title, message, confirmText: '确认', cancelText: '取消', danger })
  if (answer !== null) return answer
  return ElMessageBox.confirm(message, title, {
    type: danger ? 'warning' : 'info',
    confirmButtonText: '确认',
    cancelButtonText: '取消',
    confirmButtonClass: danger ? 'el-button--danger' : undefined,
  }).then(
    () => true,
    () => false,
  )
}

export interface FallbackState {
  open: boolean
  mode: GoodsWindowMode
  payload: Record<string, unknown>
}

export function useGoodsCenter(pageKey: Ref<GoodsPageKey>) {
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const goods = useGoodsStore()
  const route = useRoute()

  const rights = computed(() => goodsRights(pageKey.value, session.user, fallback.value))
  const filters = reactive<GoodsFilters>({ keyword: '', status: '', store_id: '', category_id: '' })
  const rows = ref<Row[]>([])
  const total = ref(0)
  const page = ref(1)
  const pageSize = ref(20)
  const loading = ref(false)
  const suppliers = ref<GoodsOption[]>([])
  const employees = ref<GoodsOption[]>([])
  const fallbackDialog = reactive<FallbackState>({ open: false, mode: 'goods-detail', payload: {} })
  const latest = latestOnly()

  const storeOptions = computed<GoodsOption[]>(() =>
    goods.stores.map((s) => ({ value: String(s.store_id ?? s.id ?? ''), label: String(s.store_name ?? s.name ?? '') || '未命名门店' })).filter((o) => o.value))
  const categoryOptions = computed<GoodsOption[]>(() => goods.categories.map((c) => ({ value: c.category_id, label: c.name || '未命名分类' })))

  function request(query: Record<string, string | number | boolean>) {
    switch (pageKey.value) {
      case 'goods-products': return goodsInventory.listGoods(query)
      case 'goods-purchases': return goodsInventory.listPurchases(query)
      case 'goods-inventory': return goodsInventory.listInventory(query)
      case 'goods-stocktakes': return goodsInventory.listStocktakes(query)
    }
  }

  async function load(): Promise<void> {
    const mine = latest.begin()
    loading.value = true
    try {
      const answer = await request(listQuery(pageKey.value, filters, page.value, pageSize.value))
      if (!mine()) return
      const found = pageRows(answer) as Row[]
      const count = Number(answer.total ?? found.length) || 0
      const next = pageAfterEmpty(page.value, found.length, count, pageSize.value)
      if (next !== null) {
        page.value = next
        return load()
      }
      rows.value = found
      total.value = count
    } catch (error) {
      if (!mine()) return
      rows.value = []
      total.value = 0
      toast('warning', errorText(error, '加载商品数据失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }

  function reloadFromFirst(): void {
    page.value = 1
    void load()
  }

  async function loadOptions(): Promise<void> {
    const lists = await loadReferenceLists({
      lookups: () => goods.loadLookups(),
      suppliers: () => readWholeList((page, perPage) => goodsInventory.listGoodsSuppliers({ page, per_page: perPage, status: 'active' })),
      employees: () => readWholeList((page, perPage) => enterpriseApi.listEmployees({ page, per_page: perPage })),
    })
    suppliers.value = lists.suppliers.ok ? toOptions(pageRows(lists.suppliers.value), ['supplier_id', 'id'], ['name'], '未命名商品供应商') : []
    employees.value = lists.employees.ok ? toOptions(pageRows(lists.employees.value), ['employee_id', 'user_id', 'id'], ['name', 'employee_name', 'real_name', 'username'], '未命名员工') : []
  }

  /** Opens the goods window; the same mode in the page when no window opens. */
  async function openMode(mode: GoodsWindowMode, id = '', initial: Row = {}): Promise<void> {
    const payload = centrePayload({
      mode, id, initial, stores: storeOptions.value, categories: categoryOptions.value, suppliers: suppliers.value, employees: employees.value, rights: rights.value,
    })
    const { title, ...size } = centreWindow(mode)
    await openWindowOrDialog({ kind: 'goods', title, payload, ...size }, () => Object.assign(fallbackDialog, { open: true, mode, payload }))
  }

  const stockRowInitial = (row: Row) => ({ store_id: row.store_id, sku_id: row.sku_id, goods_name: row.goods_name, sku_code: row.sku_code, available: row.available, frozen: row.frozen })
  const idOf = (row: Row, ...keys: string[]) => keys.map((k) => row[k]).find((v) => typeof v === 'string' && v.trim() !== '') as string | undefined ?? ''

  async function runConfirmed(title: string, message: string, danger: boolean, work: () => Promise<unknown>): Promise<void> {
    if (!(await confirmRowAction(title, message, danger))) return
    try {
      await work()
      toast('success', '操作成功')
      reloadFromFirst()
    } catch (error) {
      toast('warning', errorText(error, TEXT_ACTION_FAILED))
    }
  }

  async function rowAction(action: RowAction, row: Row): Promise<void> {
    const goodsId = idOf(row, 'goods_id', 'id')
    const purchaseId = idOf(row, 'purchase_id', 'id')
    const stocktakeId = idOf(row, 'stocktake_id', 'id')
    switch (action.kind) {
      case 'detail':
        if (pageKey.value === 'goods-inventory') return openMode('movement-detail', '', { store_id: row.store_id, sku_id: row.sku_id })
        if (pageKey.value === 'goods-purchases') return openMode('purchase-detail', purchaseId)
        if (pageKey.value === 'goods-stocktakes') return openMode('stocktake-detail', stocktakeId)
        return openMode('goods-detail', goodsId)
      case 'edit-goods': return openMode('goods-form', goodsId)
      case 'edit-purchase': return openMode('purchase-edit', purchaseId)
      case 'return-purchase': return openMode('purchase-return-form', purchaseId)
      case 'freeze': return openMode('inventory-freeze', '', stockRowInitial(row))
      case 'unfreeze': return openMode('inventory-unfreeze', '', stockRowInitial(row))
      case 'replenish': return openMode('purchase-form', '', replenishInitial(row))
      case 'toggle-status': {
        const next = row.status === 'active' ? 'inactive' : 'active'
        const [title, message] = next === 'active'
          ? ['确认上架商品', '上架后，所有门店都可选择该商品创建商品订单，是否继续？']
          : ['确认下架商品', '下架后商品将不能被新订单选择，是否继续？']
        return runConfirmed(title, message, false, () => goodsInventory.updateGoodsStatus(goodsId, next))
      }
      case 'confirm-purchase':
        return runConfirmed('确认采购单', '确认后采购单不可再按草稿修改，是否继续？', false, () => goodsInventory.confirmPurchase(purchaseId))
      case 'receive-purchase':
        return runConfirmed('确认采购入库', '入库会写入不可变库存流水并生成应付记录，是否继续？', false, () => goodsInventory.receivePurchase(purchaseId))
      case 'cancel-purchase':
        return runConfirmed('作废采购单', '作废后采购单不能恢复为草稿，是否继续？', true, () => goodsInventory.cancelPurchase(purchaseId))
      case 'confirm-stocktake':
        return runConfirmed('确认盘点单', '确认后系统会重新计算账面数量，并按差异写入不可变库存流水；确认后不可作废，是否继续？', true, () => goodsInventory.confirmStocktake(stocktakeId))
      case 'void-stocktake':
        return runConfirmed('作废盘点草稿', '作废后该草稿不会写入库存，也不能恢复，是否继续？', true, () => goodsInventory.voidStocktake(stocktakeId))
    }
  }

  // ---- categories ----

  /** Creates the category unless one of that name exists (letter case ignored); gives its text. */
  async function createCategory(name: string, sort?: number): Promise<string> {
    const trimmed = name.trim()
    if (!trimmed) throw new Error('请输入分类名称')
    const existing = findSameCategory(await goods.loadCategories().catch(() => goods.categories), trimmed)
    if (existing) return '该商品分类已存在'
    await goodsInventory.createGoodsCategory({ name: trimmed, sort: sort ?? goods.categories.length + 1 })
    await goods.loadCategories().catch(() => undefined)
    return '商品分类已创建'
  }

  function categoryModel(): ActionDialogModel {
    return {
      title: CATEGORY_LABEL,
      subtitle: '分类仅供当前企业使用；创建后可在商品表单中直接选择。',
      width: '460px',
      primaryText: '保存分类',
      pageKey: 'goods-products',
      actionLabel: CATEGORY_LABEL,
      actionKind: 'edit',
      fields: [
        { key: 'name', label: '分类名称', type: 'text', placeholder: '例如：旅行用品' },
        { key: 'sort', label: '排序', type: 'number', value: goods.categories.length + 1, min: 0, precision: 0 },
      ],
    }
  }

  async function openCategoryCreation(): Promise<void> {
    await openWindowOrDialog({ kind: 'action', title: CATEGORY_LABEL, payload: categoryModel(), width: 500, height: 400, minWidth: 420, minHeight: 340 }, createCategoryInPage)
  }
  async function createCategoryInPage(): Promise<void> {
    let name: string
    try {
      const answer = await ElMessageBox.prompt('输入分类名称后即可在商品表单中选择。', CATEGORY_LABEL, {
        confirmButtonText: '保存分类',
        cancelButtonText: '取消',
        inputPlaceholder: '例如：旅行用品',
        inputValidator: (value: string) => (value && value.trim() ? true : '请输入分类名称'),
      })
      name = answer.value
    } catch {
      return
    }
    try {
      const said = await createCategory(name)
      toast(said === '该商品分类已存在' ? 'warning' : 'success', said)
      if (pageKey.value === 'goods-products') void load()
    } catch (error) {
      toast('warning', errorText(error, '创建分类失败'))
    }
  }

  useModuleActionAnswerer({
    pageKey: 'goods-products',
    from: ['action'],
    actionLabels: [CATEGORY_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    permission: () => 'goods.create',
    failureMessage: '商品资料保存未完成，请检查必填项、数量和金额',
    handle: async (submission) => {
      const values = (submission.values ?? {}) as Row
      const sort = Number(values.sort)
      try {
        const said = await createCategory(typeof values.name === 'string' ? values.name : '', Number.isFinite(sort) && values.sort !== '' && values.sort !== undefined ? sort : undefined)
        if (pageKey.value === 'goods-products') void load()
        return { success: true, message: said }
      } catch (error) {
        return { success: false, message: errorText(error, '商品资料保存未完成，请检查必填项、数量和金额') }
      }
    },
  })

  // ---- reloads and page changes ----

  const stopReloads = listenBridgeNotice(goodsReloadNotice, (notice) => {
    if (notice.scope === 'categories') {
      void goods.loadCategories().catch(() => undefined)
      void load()
      return
    }
    const own: Record<GoodsPageKey, string> = { 'goods-products': 'goods', 'goods-purchases': 'purchases', 'goods-inventory': 'inventory', 'goods-stocktakes': 'stocktakes' }
    if (notice.scope === own[pageKey.value]) reloadFromFirst()
  })

  function applyRouteQuery(): void {
    if (pageKey.value !== 'goods-inventory') return
    Object.assign(filters, inventoryRouteFilters(route.query as Record<string, unknown>))
  }

  watch(pageKey, () => {
    Object.assign(filters, { keyword: '', status: '', store_id: '', category_id: '' })
    applyRouteQuery()
    reloadFromFirst()
  })
  function setPage(next: number): void {
    page.value = next
    void load()
  }
  function setPageSize(next: number): void {
    pageSize.value = next
    page.value = 1
    void load()
  }

  async function start(): Promise<void> {
    applyRouteQuery()
    await Promise.all([loadOptions(), load()])
  }

  return {
    rights, filters, rows, total, page, pageSize, loading, storeOptions, categoryOptions, fallbackDialog,
    load, reloadFromFirst, setPage, setPageSize, start, openMode, rowAction, openCategoryCreation, createCategory, stop: stopReloads,
  }
}
