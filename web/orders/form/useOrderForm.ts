// The order form's state and reactions (upper and lower half): opening and
// restoring, the customer and its tourists, route, departure and prices,
// fee packages, coupon, collection and balance, and the record handed on.
// In a window every list comes in the references and nothing calls the server;
// relatives and balance go through the given loaders.
import { errorText } from '../../core/utils/errorText'
import { latestOnly } from '../../core/utils/latest'
import { computed, nextTick, reactive, ref, watch } from 'vue'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { businessDate } from '../../core/utils/dates'
import { customerBalancesApi, customersApi } from '../../customers/api'
import { useCustomerStore } from '../../customers/store'
import { useDepartureStore } from '../../departures/store'
import { channelOptions, loadPaymentChannels } from '../../payments/orderOnlinePaymentLauncher'
import { isOnlinePaymentMethod } from '../../payments/rules'
import { useProductStore } from '../../products/store'
import { useAccess } from '../../shell/useAccess'
import { ordersApi } from '../api'
import { orderCollectionStatusCode } from './restore'
import { orderFormCheck } from './checks'
import { loadReferenceLists, referenceNotes } from '../../core/api/references'
import {
  BALANCE_MIXED,
  MIXED,
  OFFLINE_METHODS,
  collectionAmounts,
  isBalanceMethod,
  methodChoices as buildMethodChoices,
  newBalancePaymentKey,
  newOrderKey,
  recomputeSplit,
  typeBalancePart,
  typeOtherPart,
} from './collection'
import { couponOptions as buildCouponOptions } from './coupons'
import { departureLabel, departureOfRoute, isDepartureBookable, routesOffered } from './departures'
import { EDIT_PREFIX, editAdjustment, normalizeOrderType, storedSignatureSide, type SignatureSide } from './edit'
import { handedOnRecord } from './handedOn'
import { m, mp, nonNegative, num0, text } from './money'
import { applyOption, defaultOption, manualPrice, productPriceOptions, reapply, retype, touristSettlementCost, type PriceOption } from './priceOptions'
import { DEFAULT_FEE_PACKAGES, type FeePackageEntry, type OrderFormState } from './state'
import { cleanIdCard, readRelative, suggestedTourists, type CustomerRelative, type TouristEntry } from './tourists'

type Doc = Record<string, unknown>

export interface OrderFormReferences {
  customers?: Doc[]
  stores?: { label: string; value: string }[]
  products?: Doc[]
  departures?: Doc[]
  employees?: { id: string; name: string }[]
  paymentChannels?: Doc[]
  /** The notes of the lists the main window could not load, by the field that offers them. */
  notes?: Partial<Record<'stores' | 'products' | 'departures' | 'employees' | 'channels', string>>
}

export interface OrderFormProps {
  modelValue: boolean
  initialCustomer?: { id?: string; name?: string; phone?: string } | null
  initialRecord?: Doc | null
  activityId?: string
  activityName?: string
  activityProductIds?: string[]
  activityProductPrices?: Record<string, number>
  defaultOrderDate?: string
  references?: OrderFormReferences | null
  paymentChannels?: Doc[] | null
  skipRemoteReferenceLoading?: boolean
  loadCustomerRelatives?: (customerId: string) => Promise<unknown>
  loadCustomerBalance?: (customerId: string) => Promise<unknown>
}

interface KnownCustomer {
  value: string
  label: string
  phone: string
  id_card: string
  tourists: TouristEntry[] | null
}

function emptyForm(): OrderFormState {
  return {
    customer_mode: 'existing', store_id: '', store_name: '', customer_id: '', customer_name_input: '', customer_id_card: '', contact_phone: '',
    order_type: 'confirmed', product_id: '', product_name: '', departure_id: '', destination: '', departure_date: '', order_date: '',
    custom_settlement_amount: 0, handler_id: '', coupon_code: '', coupon_discount: 0, collection_status: 'unpaid', payment_method: '',
    balance_payment_amount: 0, mixed_payment_method: '', mixed_other_payment_amount: 0, balance_payment_idempotency_key: '', deposit_amount: 0,
    need_vehicle: false, vehicle_fee: 0, deposit_ticket_no: '', group_fee_ticket_no: '', remark: '', tourists: [],
  }
}

export function useOrderForm(props: OrderFormProps, notify: (message: string) => void) {
  const { can } = useAccess()
  const customerStore = useCustomerStore()
  const productStore = useProductStore()
  const departureStore = useDepartureStore()

  const form = reactive<OrderFormState>(emptyForm())
  const packages = ref<FeePackageEntry[]>(DEFAULT_FEE_PACKAGES.map((p) => ({ ...p })))
  const selectedKeys = ref<string[]>([])
  const relatives = ref<CustomerRelative[]>([])
  const coupons = ref<Doc[]>([])
  const balance = reactive<{ loading: boolean; available: number | null; error: string }>({ loading: false, available: null, error: '' })
  const loadedProducts = ref<Doc[]>([])
  const loadedChannels = ref<Doc[]>([])
  /** The notes of the reference lists this opening could not load, by the field that offers them. */
  const loadedNotes = ref<Partial<Record<'stores' | 'products' | 'departures' | 'employees' | 'channels', string>>>({})
  const lastPicked = ref<KnownCustomer | null>(null)
  const loading = ref(false)
  const restoring = ref(false)
  let orderKey = newOrderKey()
  let keyCounter = 0
  let openedAt = 0
  const openings = latestOnly()
  const relativesLoads = latestOnly()
  const couponLoads = latestOnly()
  const balanceLoads = latestOnly()

  const editing = computed(() => props.initialRecord ?? null)
  const inWindow = computed(() => !!props.references)
  const canCollectOnline = computed(() => can('payment.order.create'))
  const refs = computed(() => props.references ?? {})

  const stores = computed(() => refs.value.stores ?? customerStore.stores)
  const products = computed<Doc[]>(() => (refs.value.products as Doc[] | undefined) ?? loadedProducts.value)
  const departures = computed<Doc[]>(() => (refs.value.departures as Doc[] | undefined) ?? (departureStore.items as unknown as Doc[]))
  const employees = computed(() => (refs.value.employees ?? departureStore.employeeOptions).map((e) => ({ value: e.id, label: e.name })))
  /** With no employee list to pick from, the service makes the signed-in user the handler. */
  const notes = computed(() => refs.value.notes ?? loadedNotes.value)
  const handlerDefaultsToSelf = computed(() => employees.value.length === 0 && !!notes.value.employees)
  const channels = computed<Doc[]>(() => {
    if (!canCollectOnline.value) return []
    if (props.paymentChannels?.length) return props.paymentChannels
    if (refs.value.paymentChannels?.length) return refs.value.paymentChannels
    return loadedChannels.value
  })
  const onlineChoices = computed(() => channelOptions(channels.value))

  const offline = computed(() => form.order_type === 'offline_adjustment')
  const product = computed<Doc | null>(() => {
    const own = editing.value && form.product_id === `${EDIT_PREFIX.product}${text(editing.value.id)}`
    if (own) return { id: form.product_id, title: text(editing.value?.product_name), price_options: editing.value?.product_price_options ?? [] }
    return products.value.find((p) => text(p.id) === form.product_id) ?? null
  })
  const ownRouteChosen = computed(() => !!editing.value && form.product_id === `${EDIT_PREFIX.product}${text(editing.value.id)}`)
  const priceOptions = computed<PriceOption[]>(() =>
    productPriceOptions(product.value, {
      offline: offline.value,
      activityPrice: props.activityProductPrices?.[form.product_id],
      editTourists: ownRouteChosen.value ? ((editing.value?.tourists as Doc[]) ?? []) : [],
    }),
  )

  const routeOptions = computed(() => {
    const list = routesOffered(products.value, props.activityProductIds ?? [])
    if (editing.value && !offline.value) list.unshift({ value: `${EDIT_PREFIX.product}${text(editing.value.id)}`, label: text(editing.value.product_name) })
    return list
  })
  const departureOptions = computed(() => {
    const ownId = editing.value ? `${EDIT_PREFIX.departure}${text(editing.value.id)}` : ''
    const list = departures.value
      .filter((d) => departureOfRoute(d, product.value, form.product_id) && isDepartureBookable(d))
      .map((d) => ({ value: text(d.id), label: departureLabel(d) }))
    if (editing.value && form.product_id === `${EDIT_PREFIX.product}${text(editing.value.id)}`) {
      list.unshift({ value: ownId, label: text(editing.value.departure_name) || text(editing.value.departure_id) })
    }
    return list
  })

  const knownCustomers = computed<KnownCustomer[]>(() => {
    const list: KnownCustomer[] = []
    const push = (c: KnownCustomer) => {
      if (c.value && !list.some((x) => x.value === c.value)) list.push(c)
    }
    if (lastPicked.value) push(lastPicked.value)
    const e = editing.value
    if (e) {
      push({
        value: `${EDIT_PREFIX.customer}${text(e.id)}`, label: text(e.customer_name), phone: text(e.contact_phone), id_card: text(e.customer_id_card),
        tourists: ((e.tourists as Doc[]) ?? []).map((t) => entry(t)),
      })
    }
    const initial = props.initialCustomer
    if (initial?.id && initial?.name) push({ value: initial.id, label: initial.name, phone: text(initial.phone), id_card: '', tourists: null })
    for (const c of ((refs.value.customers as Doc[] | undefined) ?? (customerStore.items as unknown as Doc[]))) {
      push({ value: text(c.customer_id) || text(c.id), label: text(c.customer_name) || text(c.name), phone: text(c.phone), id_card: text(c.id_card), tourists: null })
    }
    return list
  })
  const chosenCustomer = computed(() => knownCustomers.value.find((c) => c.value === form.customer_id) ?? null)
  const realCustomerId = computed(() => (form.customer_mode === 'existing' && form.customer_id && !form.customer_id.startsWith(EDIT_PREFIX.customer) ? form.customer_id : ''))
  const customerName = computed(() => (form.customer_mode === 'new' ? form.customer_name_input.trim() : chosenCustomer.value?.label ?? ''))

  const selected = computed(() => form.tourists.filter((t) => selectedKeys.value.includes(t._key)))
  const packageTotal = computed(() => packages.value.reduce((s, p) => s + p.price * p.quantity, 0))
  const vehicleFee = computed(() => (form.need_vehicle ? num0(form.vehicle_fee) : 0))
  const couponSubtotal = computed(() => selected.value.reduce((s, t) => s + Math.max(0, num0(t.tourist_price)), 0) + packageTotal.value + vehicleFee.value)
  const adjustment = computed(() => editAdjustment(editing.value))
  const total = computed(() => m(Math.max(0, couponSubtotal.value + adjustment.value - num0(form.coupon_discount))))
  const couponChoices = computed(() => buildCouponOptions(coupons.value, couponSubtotal.value, form.coupon_code, form.coupon_discount))

  const methodLocked = computed(() => form.collection_status === 'unpaid' || (!!editing.value && form.payment_method === MIXED.value))
  const balanceUsable = computed(() => !!realCustomerId.value)
  const methodChoices = computed(() =>
    buildMethodChoices({ editing: !!editing.value, editedMethodMixed: form.payment_method === MIXED.value, onlineChoices: onlineChoices.value, canCollectOnline: canCollectOnline.value, balanceUsable: balanceUsable.value }),
  )
  const otherMethodChoices = computed(() => methodChoices.value.filter((c) => c.value !== 'customer_balance' && c.value !== BALANCE_MIXED.value))
  const amounts = computed(() => collectionAmounts(form, total.value, !!editing.value))
  const settlement = computed(() => (offline.value ? num0(form.custom_settlement_amount) : m(selected.value.reduce((s, t) => s + touristSettlementCost(t, priceOptions.value), 0))))

  // ---- tourists ----
  function nextKey(): string {
    return `tourist-${openedAt}-${keyCounter++}`
  }
  function entry(t: Doc): TouristEntry {
    return {
      _key: nextKey(), name: text(t.name), gender: text(t.gender), id_card: text(t.id_card), passport: text(t.passport), phone: text(t.phone),
      relation: text(t.relation) || 'other', tourist_type: text(t.tourist_type) || 'adult', tourist_price_option_id: text(t.tourist_price_option_id),
      tourist_price_label: text(t.tourist_price_label), tourist_price: nonNegative(t.tourist_price) ?? 0, remark: text(t.remark),
    }
  }
  function reapplyPrices(): void {
    form.tourists = form.tourists.map((t) => reapply(t, priceOptions.value, offline.value))
  }
  function addTourist(): void {
    const t = applyOption(entry({ tourist_type: 'adult' }), defaultOption('adult', priceOptions.value, offline.value))
    form.tourists = [...form.tourists, t]
    selectedKeys.value = [...selectedKeys.value, t._key]
  }
  function removeTourist(key: string): void {
    if (form.tourists.length <= 1) return notify('至少保留一位游客')
    form.tourists = form.tourists.filter((t) => t._key !== key)
    selectedKeys.value = selectedKeys.value.filter((k) => k !== key)
  }
  function setTouristOption(key: string, value: string): void {
    form.tourists = form.tourists.map((t) => (t._key === key ? applyOption(t, priceOptions.value.find((o) => o.value === value)) : t))
  }
  function setTouristType(key: string, type: string): void {
    form.tourists = form.tourists.map((t) => (t._key === key ? retype(t, type, priceOptions.value, offline.value) : t))
  }
  function setManualPrice(key: string, value: unknown): void {
    form.tourists = form.tourists.map((t) => (t._key === key ? { ...t, tourist_price: manualPrice(value) } : t))
  }

  // ---- customer ----
  function applyCustomer(): void {
    const c = chosenCustomer.value
    if (!c) {
      form.contact_phone = ''
      form.tourists = []
      selectedKeys.value = []
      return
    }
    form.contact_phone = c.phone
    const base = c.tourists ?? suggestedTourists({ name: c.label, phone: c.phone, id_card: c.id_card }, relatives.value).map((t) => entry({ ...t }))
    form.tourists = base.map((t) => ({ ...t, _key: nextKey() })).map((t) => reapply(t, priceOptions.value, offline.value))
    selectedKeys.value = form.tourists.map((t) => t._key)
  }

  function pick(customer: { customer_id: string; customer_name: string; phone: string; [k: string]: unknown }): void {
    lastPicked.value = { value: customer.customer_id, label: customer.customer_name, phone: text(customer.phone), id_card: text(customer.id_card), tourists: null }
  }

  function updateNewCustomerTourist(): void {
    if (form.customer_mode !== 'new') return
    form.customer_id_card = cleanIdCard(form.customer_id_card)
    const name = form.customer_name_input.trim()
    if (!name) return
    let main = form.tourists.find((t) => t.relation === 'self') ?? form.tourists[0]
    if (!main) {
      main = applyOption(entry({ tourist_type: 'adult', remark: '新客户主游客' }), defaultOption('adult', priceOptions.value, offline.value))
      form.tourists = [main]
    }
    const key = main._key
    form.tourists = form.tourists.map((t) =>
      t._key === key
        ? reapply({ ...t, name, phone: form.contact_phone, id_card: form.customer_id_card, relation: 'self', tourist_type: t.tourist_type || 'adult' }, priceOptions.value, offline.value)
        : t,
    )
    if (!selectedKeys.value.includes(key)) selectedKeys.value = [key]
  }

  async function loadRelatives(): Promise<void> {
    const id = realCustomerId.value
    if (!id || editing.value) return
    const mine = relativesLoads.begin()
    try {
      const answer = props.loadCustomerRelatives && isDesktopRuntime() ? await props.loadCustomerRelatives(id) : await customersApi.listCustomerRelatives(id)
      if (!mine() || realCustomerId.value !== id) return
      relatives.value = (Array.isArray(answer) ? answer : []).map(readRelative).filter((r): r is CustomerRelative => !!r)
      applyCustomer()
    } catch (error) {
      if (mine()) notify(errorText(error, '加载客户关系人失败'))
    }
  }

  async function loadCoupons(): Promise<void> {
    const mine = couponLoads.begin()
    const id = realCustomerId.value
    if (inWindow.value || props.skipRemoteReferenceLoading || !id || editing.value) {
      coupons.value = []
      return
    }
    try {
      const category = text(product.value?.category_id) || text(product.value?.categoryId)
      const answer = await ordersApi.listOrderCoupons({ customer_id: id, ...(form.product_id ? { product_id: form.product_id } : {}), ...(category ? { category_id: category } : {}) })
      if (!mine()) return
      coupons.value = (Array.isArray(answer) ? answer : []).filter((c): c is Doc => !!c && typeof c === 'object')
    } catch (error) {
      if (!mine()) return
      coupons.value = []
      notify(errorText(error, '加载客户可用优惠券失败'))
    }
  }

  async function loadBalance(): Promise<void> {
    const mine = balanceLoads.begin()
    if (!isBalanceMethod(form.payment_method) || editing.value) {
      Object.assign(balance, { loading: false, available: null, error: '' })
      return
    }
    const id = realCustomerId.value
    if (!id) {
      Object.assign(balance, { loading: false, available: null, error: '余额支付仅支持已选择的正式客户。' })
      return
    }
    Object.assign(balance, { loading: true, error: '' })
    try {
      const answer = props.loadCustomerBalance && isDesktopRuntime() ? await props.loadCustomerBalance(id) : await customerBalancesApi.getCustomerBalance(id)
      if (!mine() || realCustomerId.value !== id) return
      const doc = answer && typeof answer === 'object' ? (answer as Doc) : {}
      const source = doc.data && typeof doc.data === 'object' ? (doc.data as Doc) : doc
      const value = nonNegative(source.available ?? source.available_balance ?? source.balance)
      if (value === null) Object.assign(balance, { loading: false, available: null, error: '客户余额数据格式无效' })
      else Object.assign(balance, { loading: false, available: m(value), error: '' })
    } catch (error) {
      if (!mine()) return
      Object.assign(balance, { loading: false, available: null, error: errorText(error, '加载客户可用余额失败') })
    }
    if (form.payment_method === BALANCE_MIXED.value) applySplit(recomputeSplit(amounts.value.registered, currentSplit(), balance.available))
  }

  // ---- split ----
  const currentSplit = () => ({ balance: num0(form.balance_payment_amount), other: num0(form.mixed_other_payment_amount) })
  function applySplit(split: { balance: number; other: number }): void {
    form.balance_payment_amount = split.balance
    form.mixed_other_payment_amount = split.other
  }
  function typeBalance(value: unknown): void {
    applySplit(typeBalancePart(amounts.value.registered, value, currentSplit(), balance.available))
  }
  function typeOther(value: unknown): void {
    applySplit(typeOtherPart(amounts.value.registered, value, currentSplit(), balance.available))
  }

  // ---- reactions ----
  const quiet = () => restoring.value
  watch(() => form.customer_mode, (mode) => {
    if (quiet()) return
    form.coupon_code = ''
    if (mode === 'existing') {
      form.customer_id = text(props.initialCustomer?.id)
      applyCustomer()
    } else {
      Object.assign(form, { customer_id: '', customer_name_input: '', customer_id_card: '', contact_phone: '' })
      if (isBalanceMethod(form.payment_method)) form.payment_method = ''
      form.tourists = []
      selectedKeys.value = []
    }
  })
  watch(() => form.customer_id, () => {
    if (!quiet()) form.coupon_code = ''
    if (form.customer_mode === 'existing') applyCustomer()
    if (quiet()) return
    relatives.value = []
    void loadRelatives()
    void loadCoupons()
    void loadBalance()
  })
  watch(() => form.store_id, (id) => {
    form.store_name = stores.value.find((s) => s.value === id)?.label ?? form.store_name
  })
  watch(() => form.product_id, () => {
    if (quiet()) return
    const p = product.value
    if (p) {
      form.product_name = text(p.title) || text(p.product_name)
      form.destination = text(p.destination)
    } else if (!offline.value) {
      form.product_name = ''
      form.destination = ''
    }
    if (!form.product_id || !departureOptions.value.some((d) => d.value === form.departure_id)) form.departure_id = ''
    takeDepartureDate()
    reapplyPrices()
  })
  watch(() => form.order_type, () => {
    if (!quiet()) reapplyPrices()
  })
  watch(() => [form.product_id, text(product.value?.category_id) || text(product.value?.categoryId)] as const, () => {
    if (quiet()) return
    form.coupon_code = ''
    void loadCoupons()
  })
  function takeDepartureDate(): void {
    const d = departures.value.find((x) => text(x.id) === form.departure_id)
    if (d) {
      form.departure_date = (text(d.departureDate) || text(d.departure_date)).slice(0, 10)
      if (!form.destination) form.destination = text(product.value?.destination)
    } else if (!offline.value && !form.departure_id.startsWith(EDIT_PREFIX.departure)) {
      form.departure_date = ''
    }
  }
  watch(() => form.departure_id, () => {
    if (!quiet()) takeDepartureDate()
  })
  watch(() => form.need_vehicle, (on) => {
    if (!on) form.vehicle_fee = 0
  })
  watch(() => [form.customer_name_input, form.contact_phone, form.customer_id_card], () => {
    if (!quiet()) updateNewCustomerTourist()
  })
  watch(couponChoices, (choices) => {
    const chosen = choices.find((c) => c.value === form.coupon_code)
    if (!chosen || chosen.disabled) {
      if (form.coupon_code && !quiet()) form.coupon_code = ''
      if (!form.coupon_code) form.coupon_discount = 0
      return
    }
    form.coupon_discount = chosen.discount
  })
  watch(() => form.collection_status, (status) => {
    if (quiet() || status !== 'unpaid') return
    Object.assign(form, { deposit_amount: 0, deposit_ticket_no: '', group_fee_ticket_no: '', payment_method: '', balance_payment_amount: 0, mixed_other_payment_amount: 0, mixed_payment_method: '' })
  })
  watch(() => form.payment_method, (method) => {
    if (quiet()) return
    if (method === BALANCE_MIXED.value) {
      if (!otherMethodChoices.value.some((c) => c.value === form.mixed_payment_method && !c.disabled)) form.mixed_payment_method = otherMethodChoices.value[0]?.value ?? ''
      applySplit(recomputeSplit(amounts.value.registered, currentSplit(), balance.available))
    } else {
      Object.assign(form, { balance_payment_amount: 0, mixed_other_payment_amount: 0, mixed_payment_method: '' })
    }
    if (isBalanceMethod(method)) Object.assign(form, { deposit_ticket_no: '', group_fee_ticket_no: '' })
    void loadBalance()
  })
  watch(() => amounts.value.registered, () => {
    if (form.payment_method === BALANCE_MIXED.value && !quiet()) applySplit(recomputeSplit(amounts.value.registered, currentSplit(), balance.available))
  })

  function chooseCoupon(code: string): void {
    const chosen = couponChoices.value.find((c) => c.value === code)
    form.coupon_code = chosen && !chosen.disabled ? code : ''
  }

  // ---- opening ----
  function restore(record: Doc): void {
    const mode = text(record.customer_mode)
    form.customer_mode = mode === 'new' || mode === '新客户' ? 'new' : 'existing'
    form.customer_id = form.customer_mode === 'existing' ? `${EDIT_PREFIX.customer}${text(record.id)}` : ''
    form.customer_name_input = text(record.customer_name)
    form.customer_id_card = text(record.customer_id_card)
    form.contact_phone = text(record.contact_phone)
    const byId = stores.value.find((s) => s.value === text(record.store_id))
    const byName = stores.value.find((s) => s.label === (text(record.store_name_snapshot) || text(record.store_name)))
    form.store_id = (byId ?? byName)?.value ?? ''
    form.store_name = (byId ?? byName)?.label ?? (text(record.store_name_snapshot) || text(record.store_name))
    form.order_type = normalizeOrderType(text(record.order_type_code) || text(record.order_type))
    const isOffline = form.order_type === 'offline_adjustment'
    form.product_id = isOffline ? '' : `${EDIT_PREFIX.product}${text(record.id)}`
    form.departure_id = isOffline ? '' : `${EDIT_PREFIX.departure}${text(record.id)}`
    form.product_name = text(record.product_name)
    form.destination = text(record.destination)
    form.departure_date = text(record.departure_date)
    form.order_date = text(record.order_date) || form.order_date
    form.custom_settlement_amount = num0(record.settlement_amount)
    const handler = text(record.handler_id) || text(record.handler_name) || text(record.owner)
    form.handler_id = employees.value.some((e) => e.value === handler) ? handler : employees.value.find((e) => e.label === handler)?.value ?? employees.value[0]?.value ?? ''
    form.coupon_code = text(record.coupon_code)
    form.coupon_discount = num0(record.coupon_discount)
    form.collection_status = orderCollectionStatusCode(record.collection_status)
    const method = text(record.payment_method)
    form.payment_method = ['mixed', '混合支付', '余额 + 其他方式', '余额+其他方式'].includes(method)
      ? MIXED.value
      : OFFLINE_METHODS.find((o) => o.value === method || o.label === method)?.value ?? ''
    form.balance_payment_amount = 0
    form.mixed_other_payment_amount = 0
    form.deposit_amount = num0(record.deposit_amount ?? record.paid_amount)
    form.need_vehicle = /是|true|1/i.test(text(record.need_vehicle))
    form.vehicle_fee = num0(record.vehicle_fee)
    form.deposit_ticket_no = text(record.deposit_ticket_no)
    form.group_fee_ticket_no = text(record.group_fee_ticket_no)
    form.remark = text(record.remark)
    form.tourists = ((record.tourists as Doc[]) ?? []).map((t) => entry(t))
    selectedKeys.value = form.tourists.map((t) => t._key)
    const merged = DEFAULT_FEE_PACKAGES.map((p) => ({ ...p }))
    ;((record.order_packages as Doc[]) ?? []).forEach((p, i) => {
      const known = merged.find((x) => x.name === text(p.name))
      const values = { content: text(p.content), price: num0(p.price), quantity: num0(p.quantity) }
      if (known) Object.assign(known, values)
      else merged.push({ id: `historical-package-${i + 1}`, name: text(p.name), ...values })
    })
    packages.value = merged
  }

  async function open(): Promise<void> {
    const mine = openings.begin()
    // the customer look-ups of the opening before are no one's now: their answers, and failures, land nowhere
    relativesLoads.drop()
    couponLoads.drop()
    balanceLoads.drop()
    restoring.value = true
    openedAt = Date.now()
    keyCounter = 0
    orderKey = newOrderKey()
    relatives.value = []
    coupons.value = []
    Object.assign(balance, { loading: false, available: null, error: '' })
    lastPicked.value = null
    Object.assign(form, emptyForm())
    form.store_id = stores.value.find((s) => s.value === form.store_id)?.value ?? stores.value[0]?.value ?? ''
    form.store_name = stores.value.find((s) => s.value === form.store_id)?.label ?? ''
    form.customer_id = text(props.initialCustomer?.id)
    form.order_date = props.defaultOrderDate || businessDate()
    form.handler_id = employees.value[0]?.value ?? ''
    form.balance_payment_idempotency_key = newBalancePaymentKey()
    packages.value = DEFAULT_FEE_PACKAGES.map((p) => ({ ...p }))
    selectedKeys.value = []
    const record = editing.value
    if (record) restore(record)
    else {
      startAsNewCustomer()
      applyAll()
    }
    await nextTick()
    restoring.value = false

    if (!props.skipRemoteReferenceLoading && !props.references) {
      loading.value = true
      try {
        const lists = await loadReferenceLists({
          stores: () => customerStore.loadReferences(),
          products: () => productStore.loadTourProducts(),
          departures: () => departureStore.load(),
          employees: () => departureStore.ensureReferences(),
          channels: () => (canCollectOnline.value && !props.paymentChannels?.length ? loadPaymentChannels().then((c) => (loadedChannels.value = c)) : Promise.resolve([])),
        })
        if (!mine()) return
        loadedNotes.value = { ...referenceNotes(lists), ...(departureStore.referenceNotes.employees ? { employees: departureStore.referenceNotes.employees } : {}) }
        const tour = lists.products.value
        loadedProducts.value = (Array.isArray(tour) ? tour : []) as unknown as Doc[]
        restoring.value = true
        if (record) restore(record)
        else {
          if (!form.store_id) form.store_id = stores.value[0]?.value ?? ''
          form.store_name = stores.value.find((s) => s.value === form.store_id)?.label ?? form.store_name
          if (!form.customer_id) form.customer_id = text(props.initialCustomer?.id)
          if (!form.handler_id) form.handler_id = employees.value[0]?.value ?? ''
          applyAll()
          reapplyPrices()
        }
        await nextTick()
        restoring.value = false
        void loadRelatives()
        void loadCoupons()
      } catch (error) {
        restoring.value = false
        notify(errorText(error, '订单基础资料加载失败'))
      } finally {
        if (mine()) loading.value = false
      }
    } else if (!props.skipRemoteReferenceLoading) {
      if (canCollectOnline.value && !props.paymentChannels?.length && !props.references?.paymentChannels?.length) loadedChannels.value = await loadPaymentChannels()
    } else {
      void loadRelatives()
    }
  }

  /** A person who is no customer yet (a lead): the form starts as a new customer with their name and phone. */
  function startAsNewCustomer(): void {
    const initial = props.initialCustomer
    if (!initial || text(initial.id) || !text(initial.name)) return
    Object.assign(form, { customer_mode: 'new', customer_id: '', customer_name_input: text(initial.name), contact_phone: text(initial.phone) })
  }

  function applyAll(): void {
    if (form.customer_mode === 'existing') applyCustomer()
    const p = product.value
    if (p) {
      form.product_name = text(p.title) || text(p.product_name)
      form.destination = text(p.destination)
    }
    takeDepartureDate()
  }

  // ---- submit ----
  function finish(): Doc {
    updateNewCustomerTourist()
    const problem = orderFormCheck(form, {
      editing: !!editing.value,
      customerName: customerName.value,
      selected: selected.value,
      total: total.value,
      settlement: settlement.value,
      existingCustomer: !!realCustomerId.value,
      balance,
      entries: amounts.value.entries,
      canCollectOnline: canCollectOnline.value,
      skipBalance: !!editing.value,
      handlerDefaultsToSelf: handlerDefaultsToSelf.value,
    })
    if (problem) throw new Error(problem)
    const departure = departures.value.find((d) => text(d.id) === form.departure_id)
    const signature: SignatureSide | undefined = editing.value
      ? {
          ...storedSignatureSide(editing.value),
          product_id: form.product_id,
          departure_id: form.departure_id,
          type_code: form.order_type,
          tourists: selected.value,
          packages: packages.value,
          vehicle_fee: vehicleFee.value,
          coupon_code: form.coupon_code,
          coupon_discount: form.coupon_discount,
          total: total.value,
          settlement: settlement.value,
        }
      : undefined
    return handedOnRecord(
      form,
      {
        editing: editing.value,
        customerName: customerName.value,
        chosenCustomer: chosenCustomer.value,
        product: product.value,
        selected: selected.value,
        priceOptions: priceOptions.value,
        packages: packages.value,
        total: total.value,
        methodChoices: methodChoices.value,
        activityId: props.activityId,
        activityName: props.activityName,
        departureName: departure ? departureLabel(departure) : text(editing.value?.departure_name),
        orderKey,
      },
      signature,
    )
  }

  return {
    form, packages, selectedKeys, relatives, coupons, balance, loading, editing, offline, product, priceOptions, routeOptions, departureOptions,
    stores, employees, notes, handlerDefaultsToSelf, knownCustomers, chosenCustomer, customerName, selected, total, couponChoices, methodChoices, otherMethodChoices, methodLocked,
    balanceUsable, amounts, settlement, canCollectOnline, inWindow, realCustomerId,
    addTourist, removeTourist, setTouristOption, setTouristType, setManualPrice, pick, chooseCoupon, typeBalance, typeOther, loadBalance,
    open, finish, onlineRequested: computed(() => amounts.value.online), isOnlinePaymentMethod, mp,
  }
}

export type OrderForm = ReturnType<typeof useOrderForm>
