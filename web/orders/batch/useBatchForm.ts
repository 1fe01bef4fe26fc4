// The batch order form's state: the common part, the customer rows with their
// tourists, coupons per customer, the spreadsheet import and the submission
// with its per-row results. In a window every list comes in `references` and
// the batch and coupons go through the main window.
import { latestOnly } from '../../core/utils/latest'
import { isUuid } from '../../core/utils/ids'
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref, watch } from 'vue'
import { loadReferenceLists, referenceNotes } from '../../core/api/references'
import { businessDate } from '../../core/utils/dates'
import { lookupCustomers } from '../../customers'
import { useDepartureStore } from '../../departures/store'
import { useProductStore } from '../../products/store'
import { ordersApi } from '../api'
import { couponOptions, isCouponEligible, couponCode } from '../form/coupons'
import { departureLabel, departureOfRoute, isDepartureBookable } from '../form/departures'
import { text } from '../form/money'
import {
  batchBody, mergeResults, newRowKey, newTouristKey, resultStatus, rowSubtotal, rowsToSend,
  type BatchCommon, type BatchContext, type BatchResult, type BatchRow, type BatchTourist, type TouristType,
} from './body'
import { importItems, importSummary, matchItems, type ImportMatch } from './importing'
import { batchOptionFor, batchPackages, batchPriceOptions, priceBatchTourist, retypeBatchTourist } from './pricing'
import { readSpreadsheet, type SpreadsheetFile } from '../../core/utils/sheet'

type Doc = Record<string, unknown>

export type RowState = 'pending' | 'ready' | 'conflict' | 'success'
export interface FormRow extends BatchRow {
  status_text: string
  status_state: RowState
  editing: boolean
}

export interface BatchReferences {
  customers?: Doc[]
  products?: Doc[]
  departures?: Doc[]
  employees?: { id: string; name: string }[]
  /** The notes of the lists the main window could not load, by the field that offers them. */
  notes?: Partial<Record<'products' | 'departures' | 'employees', string>>
}

export interface BatchFormProps {
  references?: BatchReferences | null
  skipRemoteReferenceLoading?: boolean
  submitBatch?: (body: Doc) => Promise<unknown>
  loadCoupons?: (customerId: string, productId: string) => Promise<Doc[]>
}

export interface CreatedOrderItem {
  id: string
  title: string
  subtitle: string
  status: string
  tone: 'warn'
  tags: string[]
}

/** The tourist count a row's count field takes. */
export const MAX_BATCH_TOURISTS = 50
export const TEXT_KEEP_ONE_ROW = '至少保留一行'
export const TEXT_KEEP_ONE_TOURIST = '至少保留一位游客'
export const TEXT_NO_FAILED_ROWS = '当前没有失败行'
export const TEXT_NOTHING_TO_SEND = '当前没有需要提交的客户行'
export const TEXT_NEED_METHOD = '登记收款时请选择支付方式'
export const TEXT_ROWS_INCOMPLETE = '请处理客户冲突并补齐每一行客户信息及游客姓名'
export const TEXT_ROWS_INCOMPLETE_OFFLINE = '请处理客户冲突并补齐每一行游客和线下补录金额'
export const TEXT_REFERENCES_MISSING = '订单基础资料尚未加载完成，请稍后重试'

// the single form's choices: the same order types, collection states and offline methods
export { ORDER_TYPES as BATCH_ORDER_TYPES } from '../form/state'
export { COLLECTION_STATUSES as BATCH_COLLECTIONS, OFFLINE_METHODS as BATCH_METHODS } from '../form/collection'
export const TOURIST_TYPES: readonly { value: TouristType; label: string }[] = [
  { value: 'adult', label: '成人' },
  { value: 'child', label: '儿童' },
  { value: 'baby', label: '婴儿' },
]

const okAmount = (x: unknown) => typeof x === 'number' && Number.isFinite(x) && x >= 0

export function emptyTourist(): BatchTourist {
  return {
    tourist_key: newTouristKey(), name: '', phone: '', id_card: '', type: 'adult',
    tourist_price_option_id: '', tourist_price_label: '', tourist_price: 0, tourist_cost_price: 0,
  }
}

export function emptyRow(): FormRow {
  return {
    row_key: newRowKey(), customer_mode: 'existing', customer_id: '', customer_name: '', contact_phone: '', identity_no: '',
    needs_customer_confirmation: false, remark: '', custom_settlement_amount: 0, deposit_amount: 0, deposit_ticket_no: '',
    group_fee_ticket_no: '', coupon_code: '', selected_fee_package_ids: [], tourists: [emptyTourist()],
    status_text: '待填写', status_state: 'pending', editing: false,
  }
}

function defaultCommon(): BatchCommon {
  return {
    order_type: 'confirmed', product_id: '', departure_id: '', product_name: '', destination: '', departure_date: '',
    order_date: businessDate(), collection_status: 'unpaid', payment_method: '', handler_id: '',
  }
}

/** Which row stops the submission (the first), by the rule for the order type. */
export function rowIncomplete(row: BatchRow, offline: boolean): boolean {
  if (row.needs_customer_confirmation || !row.customer_name.trim() || !row.contact_phone.trim()) return true
  if (row.customer_mode === 'new' && !row.identity_no.trim()) return true
  if (row.tourists.some((t) => !t.name.trim() || !okAmount(t.tourist_price) || !okAmount(t.tourist_cost_price))) return true
  if (offline) {
    const sum = row.tourists.reduce((s, t) => s + t.tourist_price, 0)
    if (!(sum > 0) || !okAmount(row.custom_settlement_amount)) return true
  }
  return false
}

export function useBatchForm(props: BatchFormProps, notify: (kind: 'success' | 'warning', message: string) => void, emitSuccess: (orders: CreatedOrderItem[]) => void) {
  const productStore = useProductStore()
  const departureStore = useDepartureStore()
  const common = reactive<BatchCommon>(defaultCommon())
  const rows = ref<FormRow[]>([emptyRow()])
  const results = ref<BatchResult[]>([])
  const coupons = reactive<Record<string, Doc[]>>({})
  const summary = ref<{ file: string; total: number; matched: number; created: number; conflicts: number } | null>(null)
  const loadedProducts = ref<Doc[]>([])
  const loading = ref(false)
  const importing = ref(false)
  const submitting = ref(false)
  // the coupons of one route: a change of route or type starts a new turn, and the lists asked before land nowhere
  const couponTurns = latestOnly()
  let couponTurn = couponTurns.begin()

  const refs = computed<BatchReferences>(() => props.references ?? {})
  const products = computed<Doc[]>(() => refs.value.products ?? loadedProducts.value)
  const departures = computed<Doc[]>(() => refs.value.departures ?? (departureStore.items as unknown as Doc[]))
  const employees = computed(() => (refs.value.employees ?? departureStore.employeeOptions).map((e) => ({ value: e.id, label: e.name })))
  const loadedNotes = ref<Partial<Record<'products' | 'departures' | 'employees', string>>>({})
  const notes = computed(() => refs.value.notes ?? loadedNotes.value)
  /** With no employee list to pick from, the service makes the signed-in user the handler. */
  const handlerDefaultsToSelf = computed(() => employees.value.length === 0 && !!notes.value.employees)
  const offline = computed(() => common.order_type === 'offline_adjustment')

  const routes = computed(() => products.value.filter((p) => ['上架中', '活动中'].includes(text(p.status))))
  const routeOptions = computed(() => routes.value.map((p) => ({ value: text(p.id), label: text(p.title) || text(p.product_name) })))
  const route = computed<Doc | null>(() => (offline.value ? null : routes.value.find((p) => text(p.id) === common.product_id) ?? null))
  const departureOptions = computed(() => {
    return departures.value
      .filter((d) => (common.product_id ? departureOfRoute(d, route.value, common.product_id) : true) && isDepartureBookable(d))
      .map((d) => ({ value: text(d.id), label: departureLabel(d, true), record: d }))
  })
  const departure = computed<Doc | null>(() => (offline.value ? null : departureOptions.value.find((d) => d.value === common.departure_id)?.record ?? null))
  const priceOptions = computed(() => batchPriceOptions(route.value, departure.value, offline.value))
  const packages = computed(() => (offline.value ? [] : batchPackages(route.value)))

  const context = computed<BatchContext>(() => ({
    route: route.value,
    departure: departure.value as BatchContext['departure'],
    options: priceOptions.value,
    packages: packages.value,
    coupons: (id) => coupons[id] ?? [],
  }))

  function repriceAll(ignoreCurrent = false): void {
    for (const row of rows.value) row.tourists = row.tourists.map((t) => priceBatchTourist(t, priceOptions.value, ignoreCurrent))
  }

  const subtotal = (row: BatchRow) => rowSubtotal(row, packages.value)
  const couponChoices = (row: BatchRow) => couponOptions(coupons[row.customer_id] ?? [], subtotal(row), '', 0).filter((o) => !o.value.startsWith('历史'))

  async function loadCouponsFor(customerId: string): Promise<void> {
    if (!customerId || offline.value || !common.product_id) return
    const mine = couponTurn
    const productId = common.product_id
    try {
      const list = props.loadCoupons
        ? await props.loadCoupons(customerId, productId)
        : await ordersApi.listOrderCoupons({ customer_id: customerId, product_id: productId })
      // route changed, customer gone or reloaded since
      if (!mine() || !rows.value.some((r) => r.customer_id === customerId)) return
      coupons[customerId] = (Array.isArray(list) ? list : []).filter((c): c is Doc => !!c && typeof c === 'object')
    } catch (error) {
      if (!mine()) return
      coupons[customerId] = []
      notify('warning', errorText(error, '加载客户可用优惠券失败'))
    }
  }

  function reloadAllCoupons(): void {
    couponTurn = couponTurns.begin()
    for (const key of Object.keys(coupons)) delete coupons[key]
    for (const id of new Set(rows.value.map((r) => r.customer_id).filter(Boolean))) void loadCouponsFor(id)
  }

  watch(
    () => common.product_id,
    () => {
      if (!departureOptions.value.some((d) => d.value === common.departure_id)) common.departure_id = departureOptions.value[0]?.value ?? ''
      for (const row of rows.value) {
        row.selected_fee_package_ids = []
        row.coupon_code = ''
      }
      reloadAllCoupons()
    },
  )
  watch(
    () => common.order_type,
    (type, before) => {
      if (type === 'offline_adjustment') {
        common.product_id = ''
        common.departure_id = ''
        couponTurn = couponTurns.begin()
        for (const key of Object.keys(coupons)) delete coupons[key]
        for (const row of rows.value) {
          row.selected_fee_package_ids = []
          row.coupon_code = ''
        }
      } else if (before === 'offline_adjustment') {
        common.product_id = routeOptions.value[0]?.value ?? ''
      }
    },
  )
  watch(priceOptions, () => repriceAll(), { deep: true })
  // a chosen coupon that no longer fits the row's subtotal is cleared
  watch(
    () => rows.value.map((r) => [r.coupon_code, subtotal(r), (coupons[r.customer_id] ?? []).length]),
    () => {
      for (const row of rows.value) {
        if (!row.coupon_code) continue
        const coupon = (coupons[row.customer_id] ?? []).find((c) => couponCode(c) === row.coupon_code)
        if (!coupon || !isCouponEligible(coupon, subtotal(row))) row.coupon_code = ''
      }
    },
    { deep: true },
  )

  function fillDefaults(): void {
    if (!common.product_id) common.product_id = routeOptions.value[0]?.value ?? ''
    if (!common.departure_id || !departureOptions.value.some((d) => d.value === common.departure_id)) common.departure_id = departureOptions.value[0]?.value ?? ''
    if (!common.handler_id) common.handler_id = employees.value[0]?.value ?? ''
  }

  /** Opening: everything back to its defaults, then the lists and their defaults. */
  async function open(): Promise<void> {
    Object.assign(common, defaultCommon())
    rows.value = [emptyRow()]
    results.value = []
    summary.value = null
    reloadAllCoupons()
    if (!props.references && !props.skipRemoteReferenceLoading) {
      loading.value = true
      try {
        const lists = await loadReferenceLists({
          products: () => productStore.loadTourProducts(),
          departures: () => departureStore.load(),
          employees: () => departureStore.ensureReferences(),
        })
        loadedNotes.value = { ...referenceNotes(lists), ...(departureStore.referenceNotes.employees ? { employees: departureStore.referenceNotes.employees } : {}) }
        const tour = lists.products.value
        loadedProducts.value = (Array.isArray(tour) ? tour : []) as unknown as Doc[]
      } finally {
        loading.value = false
      }
    }
    fillDefaults()
    repriceAll()
    reloadAllCoupons()
  }

  const stateOfCustomer = (row: FormRow) => {
    if (row.customer_mode === 'existing') {
      row.status_text = row.customer_id ? '已选择客户' : '待填写'
      row.status_state = row.customer_id ? 'ready' : 'pending'
    } else {
      row.status_text = row.customer_name.trim() ? '新客户待创建' : '待填写'
      row.status_state = 'pending'
    }
  }

  function addRow(): void {
    const row = emptyRow()
    row.tourists = row.tourists.map((t) => priceBatchTourist(t, priceOptions.value))
    rows.value.push(row)
  }

  function removeRow(index: number): void {
    if (rows.value.length <= 1) {
      notify('warning', TEXT_KEEP_ONE_ROW)
      return
    }
    const [gone] = rows.value.splice(index, 1)
    const positions = new Map(rows.value.map((r, i) => [r.row_key, i + 1]))
    results.value = results.value
      .filter((r) => r.row_key !== gone?.row_key)
      .map((r) => ({ ...r, client_row_no: positions.get(r.row_key) ?? r.client_row_no }))
      .sort((a, b) => a.client_row_no - b.client_row_no)
  }

  function firstTouristFrom(row: FormRow): void {
    const first = row.tourists[0]
    if (!first) return
    first.name = row.customer_name
    first.phone = row.contact_phone
    first.id_card = row.identity_no
  }

  /** An existing customer chosen (picker record, imported match or reference row). */
  function pickCustomer(row: FormRow, customer: Doc | null): void {
    row.customer_id = customer ? text(customer.customer_id) || text(customer.id) : ''
    if (customer) {
      row.customer_name = text(customer.customer_name) || text(customer.name)
      row.contact_phone = text(customer.phone)
      row.identity_no = text(customer.id_card) || text(customer.passport)
      firstTouristFrom(row)
    }
    row.coupon_code = ''
    row.needs_customer_confirmation = false
    stateOfCustomer(row)
    if (row.customer_id) void loadCouponsFor(row.customer_id)
  }

  function setCustomerMode(row: FormRow, mode: 'existing' | 'new'): void {
    row.customer_mode = mode
    row.customer_id = ''
    row.coupon_code = ''
    stateOfCustomer(row)
  }

  function onNameTyped(row: FormRow): void {
    if (row.customer_mode === 'new') stateOfCustomer(row)
  }

  // a count being typed (empty, a fraction, out of 1..50) leaves the rows as they are
  function setTouristCount(row: FormRow, count: number | null): void {
    if (count === null || !Number.isInteger(count) || count < 1 || count > MAX_BATCH_TOURISTS) return
    const n = count
    while (row.tourists.length < n) row.tourists.push(priceBatchTourist(emptyTourist(), priceOptions.value))
    if (row.tourists.length > n) row.tourists.splice(n)
  }

  function removeTourist(row: FormRow, index: number): void {
    if (row.tourists.length <= 1) {
      notify('warning', TEXT_KEEP_ONE_TOURIST)
      return
    }
    row.tourists.splice(index, 1)
  }

  function retype(row: FormRow, index: number, type: TouristType): void {
    row.tourists[index] = retypeBatchTourist(row.tourists[index]!, type, priceOptions.value)
  }

  function chooseOption(row: FormRow, index: number, value: string): void {
    const t = row.tourists[index]!
    row.tourists[index] = priceBatchTourist({ ...t, tourist_price_option_id: value }, priceOptions.value)
  }

  // the service matches `identity` against both the id card and the passport
  const lookup = async (field: 'identity' | 'phone' | 'name', value: string): Promise<Doc[]> => {
    const page = await lookupCustomers({ matchField: field, matchValue: value, page: 1 })
    return (Array.isArray(page?.data) ? page.data : []) as unknown as Doc[]
  }

  function rowFromMatch(match: ImportMatch): FormRow {
    const row = emptyRow()
    row.remark = match.item.remark
    if (match.kind === 'matched' && match.customer) {
      const c = match.customer
      row.customer_mode = 'existing'
      row.customer_id = text(c.customer_id) || text(c.id)
      row.customer_name = text(c.customer_name) || text(c.name)
      row.contact_phone = text(c.phone)
      row.identity_no = text(c.id_card) || text(c.passport)
      row.status_state = 'ready'
    } else {
      row.customer_mode = match.kind === 'conflict' ? 'existing' : 'new'
      row.customer_name = match.item.name
      row.contact_phone = match.item.phone
      row.identity_no = match.item.identity
      row.needs_customer_confirmation = match.kind === 'conflict'
      row.status_state = match.kind === 'conflict' ? 'conflict' : 'pending'
    }
    row.status_text = match.reason
    firstTouristFrom(row)
    row.tourists = row.tourists.map((t) => priceBatchTourist(t, priceOptions.value))
    return row
  }

  async function importFile(file: SpreadsheetFile): Promise<void> {
    if (importing.value) return
    importing.value = true
    try {
      const items = importItems(await readSpreadsheet(file))
      const matches = await matchItems(items, lookup)
      rows.value = matches.map(rowFromMatch)
      results.value = []
      const s = importSummary(matches)
      summary.value = { file: file.name, total: s.total, matched: s.matched, created: s.created, conflicts: s.conflicts }
      notify(s.conflicts ? 'warning' : 'success', s.message)
      for (const id of new Set(rows.value.map((r) => r.customer_id).filter(Boolean))) void loadCouponsFor(id)
    } catch (error) {
      notify('warning', errorText(error, '导入电子表格失败'))
    } finally {
      importing.value = false
    }
  }

  /** The checks before a submission, in their order; the first failing text, else null. */
  function check(sending: readonly { row: BatchRow }[]): string | null {
    if (offline.value) {
      if (!common.product_name.trim()) return '请输入线下补录线路名称'
      if (!common.destination.trim()) return '请输入目的地'
      if (!common.departure_date) return '请选择团期日期'
    } else {
      if (!common.product_id) return '请选择旅游线路'
      if (!common.departure_id) return '请选择团期计划'
    }
    if (common.collection_status !== 'unpaid' && !common.payment_method) return TEXT_NEED_METHOD
    if (sending.some(({ row }) => rowIncomplete(row, offline.value))) return offline.value ? TEXT_ROWS_INCOMPLETE_OFFLINE : TEXT_ROWS_INCOMPLETE
    const handlerKnown = (isUuid(common.handler_id) && employees.value.some((e) => e.value === common.handler_id)) || (!common.handler_id && handlerDefaultsToSelf.value)
    const routeKnown = offline.value || (isUuid(common.product_id) && !!route.value && isUuid(common.departure_id) && !!departure.value)
    if (!handlerKnown || !routeKnown) return TEXT_REFERENCES_MISSING
    return null
  }

  async function submit(retryOnly = false): Promise<void> {
    if (submitting.value) return
    if (retryOnly && !results.value.some((r) => !r.success)) {
      notify('warning', TEXT_NO_FAILED_ROWS)
      return
    }
    const sending = rowsToSend(rows.value, results.value, retryOnly)
    if (!sending.length) {
      notify('warning', TEXT_NOTHING_TO_SEND)
      return
    }
    for (const { row } of sending) row.tourists = row.tourists.map((t) => priceBatchTourist(t, priceOptions.value))
    const problem = check(sending)
    if (problem) {
      notify('warning', problem)
      return
    }
    let body: Doc
    try {
      body = batchBody(common, sending, context.value)
    } catch (error) {
      notify('warning', errorText(error, '批量下单失败'))
      return
    }
    submitting.value = true
    try {
      const answer = props.submitBatch ? await props.submitBatch(body) : await ordersApi.batchCreateOrders(body)
      const merged = mergeResults(results.value, sending, answer)
      results.value = merged
      const sentKeys = new Set(sending.map((x) => x.row.row_key))
      for (const row of rows.value) {
        const result = merged.find((r) => r.row_key === row.row_key)
        if (!result || !sentKeys.has(row.row_key)) continue
        const status = resultStatus(result)
        row.status_text = status.text
        row.status_state = status.state
      }
      const created = merged
        .filter((r) => sentKeys.has(r.row_key) && r.success && r.order_id)
        .map((r) => ({ id: r.order_id, title: r.order_no || r.order_id, subtitle: '批量下单成功', status: '待确认', tone: 'warn' as const, tags: [] }))
      notify(created.length > 0 ? 'success' : 'warning', `批量下单完成，成功 ${created.length} 条`)
      if (created.length) emitSuccess(created)
    } catch (error) {
      notify('warning', errorText(error, '批量下单失败'))
    } finally {
      submitting.value = false
    }
  }

  const failedCount = computed(() => results.value.filter((r) => !r.success).length)

  return {
    common, rows, results, coupons, summary, loading, importing, submitting, offline, routeOptions, departureOptions, employees, notes, handlerDefaultsToSelf,
    priceOptions, packages, failedCount, subtotal, couponChoices, batchOptionFor,
    open, addRow, removeRow, pickCustomer, setCustomerMode, onNameTyped, setTouristCount, removeTourist, retype, chooseOption,
    importFile, submit, check,
  }
}
