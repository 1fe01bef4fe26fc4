// Routes and departures offered by the order forms: the bookable rule.
import { businessDate } from '../../core/utils/dates'
import { text } from './money'

type Doc = Record<string, unknown>
const NOT_BOOKABLE = ['in_progress', 'completed', 'cancelled', 'full']

const n = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

export function remainingSeats(departure: Doc): number {
  return Math.max(0, n(departure.maxCapacity) - n(departure.confirmedCount) - n(departure.pendingCount))
}

/** Open, with seats left, not before the agency's today (the edited order's own departure always passes). */
export function isDepartureBookable(departure: Doc, today = businessDate(), ownDepartureId = ''): boolean {
  if (ownDepartureId && text(departure.id) === ownDepartureId) return true
  if (NOT_BOOKABLE.includes(text(departure.status))) return false
  if (remainingSeats(departure) <= 0) return false
  const date = (text(departure.departureDate) || text(departure.departure_date)).slice(0, 10)
  return date !== '' && date >= today
}

export function departureOfRoute(departure: Doc, product: Doc | null | undefined, productId: string): boolean {
  if (!productId) return false
  if (text(departure.productId) === productId) return true
  const title = text(product?.title)
  return !!title && text(departure.productName) === title
}

export function departureLabel(departure: Doc, compact = false): string {
  const date = (text(departure.departureDate) || text(departure.departure_date)).slice(0, 10)
  const seats = remainingSeats(departure)
  return compact ? `${date} - ${text(departure.productName)}（剩余${seats}位）` : `${date} - ${text(departure.productName)}（剩余 ${seats} 位）`
}

/** Routes on sale (or the event's products). */
export function routesOffered(products: readonly Doc[], activityProductIds: readonly string[] = []): { value: string; label: string }[] {
  const rows = activityProductIds.length
    ? products.filter((p) => activityProductIds.includes(text(p.id)) || activityProductIds.includes(text(p.product_id)))
    : products.filter((p) => ['上架中', '活动中'].includes(text(p.status)))
  return rows.map((p) => ({ value: text(p.id), label: text(p.title) || text(p.product_name) }))
}
