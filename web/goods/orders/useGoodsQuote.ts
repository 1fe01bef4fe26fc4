// The server's quote of a cart: asked 250 ms after the last change, only the latest answer kept,
// and ready only while the answer belongs to the input as it stands now.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, getCurrentScope, onScopeDispose, ref, watch } from 'vue'
import { isRaw } from '../records'
import { quoteInputValid } from './rules'

export interface GoodsQuoteLine {
  sku_id: string
  goods_name: string
  qty: number
  sellable: boolean
  reason: string
  price_source: string
  original_cash: string
  discount_amount: string
  cash_due: string
  points_due: number
}

export interface GoodsQuote {
  quote_hash: string
  can_submit: boolean
  payable_amount: string
  cash_due: string
  points_due: number
  items: GoodsQuoteLine[]
}

export const QUOTE_QUIET_MS = 250
export const TEXT_QUOTE_FAILED = '试算失败，请重试'
export const TEXT_QUOTE_NOT_READY = '请先完成商品试算并确认可售数量'
export const TEXT_QUOTE_REVIEW = '本次提交未完成，请重新试算并核对价格和可售数量后再提交。'

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')
const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0)

export function quoteRecord(value: unknown): GoodsQuote {
  const raw = isRaw(value) ? value : {}
  return {
    quote_hash: str(raw.quote_hash),
    can_submit: raw.can_submit === true,
    payable_amount: str(raw.payable_amount),
    cash_due: str(raw.cash_due),
    points_due: count(raw.points_due),
    items: (Array.isArray(raw.items) ? raw.items : []).filter(isRaw).map((i) => ({
      sku_id: str(i.sku_id),
      goods_name: str(i.goods_name),
      qty: count(i.qty),
      sellable: i.sellable !== false,
      reason: str(i.reason),
      price_source: str(i.price_source) || 'standard',
      original_cash: str(i.original_cash),
      discount_amount: str(i.discount_amount),
      cash_due: str(i.cash_due),
      points_due: count(i.points_due),
    })),
  }
}

export function useGoodsQuote(options: {
  input: () => Record<string, unknown>
  enabled: () => boolean
  send: (input: Record<string, unknown>) => Promise<unknown>
}) {
  const quote = ref<GoodsQuote | null>(null)
  const loading = ref(false)
  const error = ref('')
  const quotedText = ref('')
  let timer: ReturnType<typeof setTimeout> | null = null
  const latest = latestOnly()

  const currentText = computed(() => JSON.stringify(options.input()))

  function stop(): void {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  /** Drops the quote and every answer still on its way. */
  function invalidate(): void {
    stop()
    latest.drop()
    quote.value = null
    loading.value = false
    error.value = ''
    quotedText.value = ''
  }

  async function run(): Promise<void> {
    stop()
    const sentText = currentText.value
    const input = JSON.parse(sentText) as Record<string, unknown>
    if (!options.enabled() || !quoteInputValid(input)) return
    const mine = latest.begin()
    loading.value = true
    error.value = ''
    try {
      const answer = await options.send(input)
      if (!mine() || sentText !== currentText.value) return
      quote.value = quoteRecord(answer)
      quotedText.value = sentText
    } catch (failure) {
      if (!mine()) return
      quote.value = null
      error.value = errorText(failure, TEXT_QUOTE_FAILED)
    } finally {
      if (mine()) loading.value = false
    }
  }

  function schedule(): void {
    invalidate()
    if (!options.enabled()) return
    timer = setTimeout(() => void run(), QUOTE_QUIET_MS)
  }

  watch([currentText, () => options.enabled()], schedule, { immediate: true })

  const ready = computed(
    () =>
      quoteInputValid(JSON.parse(currentText.value) as Record<string, unknown>) &&
      !loading.value &&
      quote.value !== null &&
      quotedText.value === currentText.value &&
      quote.value.can_submit,
  )

  function expectedHash(): string {
    if (!ready.value || !quote.value) throw new Error(TEXT_QUOTE_NOT_READY)
    return quote.value.quote_hash
  }

  /** After a failed creation: nothing counts until the input is quoted again. */
  function requireReview(): void {
    invalidate()
    error.value = TEXT_QUOTE_REVIEW
  }

  const refresh = () => run()

  if (getCurrentScope()) onScopeDispose(invalidate)

  return { quote, loading, error, ready, expectedHash, requireReview, refresh }
}
