// The time line of the 动态 tab and the order of a recording's segments.
import { resolveApiAssetURL } from '../../core/api/client'
import { textOf } from '../rules'
import { first, fullTime, isRow } from './rules'

type Row = Record<string, unknown>

export interface TimelineRecording {
  id: string
  durationSeconds: number
  status: string
}

export interface TimelineItem {
  id: string
  actor: string
  createdAt: string
  content: string
  nextFollowDate: string
  recording?: TimelineRecording
}

function recordingOf(value: unknown): TimelineRecording | undefined {
  if (!isRow(value)) return undefined
  const id = first(value, ['recording_id', 'recordingId'])
  if (!id) return undefined
  const seconds = Number(value.duration_seconds ?? value.durationSeconds)
  return { id, durationSeconds: Number.isFinite(seconds) && seconds > 0 ? seconds : 0, status: textOf(value.status) }
}

export const isPlayable = (recording: TimelineRecording | undefined): boolean => !!recording && recording.status.toLowerCase() === 'uploaded'
export const recordingStateText = (recording: TimelineRecording): string => (isPlayable(recording) ? '已上传' : '上传中')

/** `m:ss`; nothing for 0 or less. */
export function clockText(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds <= 0) return ''
  const whole = Math.floor(seconds)
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`
}

const blankless = (text: string) => text.replace(/\s+/g, '')

/** The 动态 items, newest first: follow-ups (or the latest follow-up noted on the customer) and coupon issues. */
export function timelineItems(customer: Row): TimelineItem[] {
  const list = [customer.follow_ups, customer.followUps, customer.follow_up_list, customer.activities].find(Array.isArray) as unknown[] | undefined
  const ownerName = textOf(customer.owner_name)
  const items: TimelineItem[] = (list ?? []).filter(isRow).map((row, i) => {
    const recording = recordingOf(row.recording)
    return {
      id: first(row, ['follow_up_id', 'id']) || `follow-${i}`,
      actor: first(row, ['user_name', 'actor_name', 'operator_name', 'creator_name', 'owner_name']) || ownerName || '-',
      createdAt: fullTime(first(row, ['created_at', 'createdAt', 'time'])),
      content: first(row, ['content', 'remark', 'description']) || '-',
      nextFollowDate: first(row, ['next_follow_date', 'nextFollowDate']),
      ...(recording ? { recording } : {}),
    }
  })
  const custom = isRow(customer.custom_fields) ? customer.custom_fields : {}
  const nextAction = textOf(custom.next_action)
  const lastAt = textOf(customer.last_follow_up_at)
  if (!items.length && (lastAt || nextAction)) {
    items.push({ id: `${textOf(customer.customer_id)}-latest-follow`, actor: ownerName || '-', createdAt: fullTime(lastAt), content: nextAction || '-', nextFollowDate: '' })
  }
  const acquisitions = Array.isArray(customer.coupon_acquisition_records) ? customer.coupon_acquisition_records.filter(isRow) : []
  for (const [i, record] of acquisitions.entries()) {
    const name = textOf(record.coupon_name)
    if (!name) continue
    const count = Number(record.quantity)
    const content = `发放优惠券「${name}」${Number.isFinite(count) && count >= 1 ? Math.floor(count) : 1}张`
    if (items.some((item) => blankless(item.content) === blankless(content))) continue
    items.push({ id: first(record, ['record_id']) || `coupon-${i}`, actor: '系统', createdAt: fullTime(record.issued_at), content, nextFollowDate: '' })
  }
  // the times are all `YYYY-MM-DD HH:mm:ss` (or as sent), so text order is time order
  return items.sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0))
}

export interface RecordingSegment {
  sequence: number
  url: string
}

/** The playable segments in ascending sequence: URLs resolved against the API, only http(s), none without a URL. */
export function orderedSegments(answer: unknown): RecordingSegment[] {
  const list = isRow(answer) && Array.isArray(answer.segments) ? answer.segments.filter(isRow) : []
  return list
    .map((segment) => {
      const sequence = Number(segment.sequence)
      return { sequence: Number.isFinite(sequence) ? sequence : 0, url: resolveApiAssetURL(segment.url) }
    })
    .filter((segment) => /^https?:\/\//i.test(segment.url))
    .sort((a, b) => a.sequence - b.sequence)
}
