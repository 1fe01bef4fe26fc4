// What the product detail shows: the head line, facts, the itinerary lines and
// the optional packages, and the share link with its copy and open.
import { resolveOriginURL } from '../../core/api/client'
import { lineTypeLabel, ownerName, typeName } from '../page'
import { num, text } from '../rules'
import type { TourType } from '../types'

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v)
const dash = (v: unknown): string => text(v) || '-'

/** "<product id> · <type name> · <line type>". */
export function detailHeadLine(record: Record<string, unknown>, types: readonly TourType[]): string {
  return [text(record.product_id) || text(record.id), typeName(record.tour_type, types) || '-', lineTypeLabel(record.line_type)].join(' · ')
}

export interface DetailFact {
  label: string
  value: string
}

export function detailFacts(record: Record<string, unknown>, departuresCount: number): DetailFact[] {
  return [
    { label: '出发城市', value: dash(record.departure_city) },
    { label: '目的地', value: dash(record.destination) },
    { label: '行程天数', value: `${num(record.duration_days ?? record.duration)} 天` },
    { label: '线路负责人', value: ownerName(record) || '未指定' },
    { label: '团期数量', value: String(departuresCount) },
    { label: '分享浏览', value: `${num(record.share_view_count)} 次` },
  ]
}

export interface ItineraryEntry {
  key: string
  heading: string
  description: string
  line: string
}

/** One numbered entry per day; the day's parts joined by an ideographic space. */
export function itineraryEntries(record: Record<string, unknown>): ItineraryEntry[] {
  const days = Array.isArray(record.itineraries) ? record.itineraries : []
  return days.map((day, at) => {
    const d = isObject(day) ? day : { title: typeof day === 'string' ? day : '' }
    const number = typeof d.day_number === 'number' && Number.isFinite(d.day_number) ? d.day_number : at + 1
    return {
      key: text(d.id) || text(d.itinerary_id) || `day-${at}`,
      heading: `第 ${number} 天 ${text(d.title)}`.trim(),
      description: dash(d.description),
      line: [
        `交通：${dash(d.transportation)}`,
        `住宿：${dash(d.accommodation)}`,
        `餐饮：${dash(d.meals)}`,
        `景点：${dash(d.attractions)}`,
      ].join('\u3000'),
    }
  })
}

export interface PackageRow {
  key: string
  name: string
  content: string
  price: number
  settlement_price: number
}

export function packageRows(record: Record<string, unknown>): PackageRow[] {
  const list = Array.isArray(record.optional_fee_packages) ? record.optional_fee_packages : []
  return list.map((p, at) => {
    const o = isObject(p) ? p : { name: typeof p === 'string' ? p : '' }
    return {
      key: text(o.id) || text(o.package_id) || `package-${at}`,
      name: dash(o.name),
      content: text(o.content) || text(o.service_content) || text(o.description) || '-',
      price: num(o.price),
      settlement_price: num(o.settlement_price ?? o.cost_price),
    }
  })
}

/** The share link on the server's origin, or '' when the answer holds no usable http(s) address. */
export function shareLink(value: unknown): string {
  const link = resolveOriginURL(value)
  return /^https?:\/\//i.test(link) ? link : ''
}

/** Opens an http(s) address in a new browser window without opener and referrer. */
export function openExternal(address: string): boolean {
  if (!/^https?:\/\//i.test(address)) return false
  window.open(address, '_blank', 'noopener,noreferrer')
  return true
}

/** Writes to the clipboard; when it refuses, a hidden text area is selected and copied instead. */
export async function copyText(value: string): Promise<void> {
  try {
    if (!navigator.clipboard) throw new Error('no clipboard')
    await navigator.clipboard.writeText(value)
  } catch {
    const area = document.createElement('textarea')
    area.value = value
    area.setAttribute('readonly', '')
    area.style.position = 'fixed'
    area.style.opacity = '0'
    document.body.appendChild(area)
    area.select()
    try {
      document.execCommand('copy')
    } finally {
      area.remove()
    }
  }
}
