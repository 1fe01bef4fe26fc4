// Opening a customer's detail in its own window, and what the detail window
// and its small window send to `main` (they hold no token). Every request
// waits without a limit: the main window answers or the window is closed.
import { isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo } from '../core/desktop/events'
import { BridgeRequestError, requestOverBridge } from '../shell/bridge/requester'
import { senderAllowed } from '../shell/bridge/answerer'
import type { BridgePayload, BridgeTopic } from '../shell/bridge/topics'
import { openDesktopDialogWindow, openWindowOrDialog } from '../shell/windows/openDialogWindow'
import type { CustomerAssociations } from './detail/rules'
import type { CustomerOwner, CustomerRecord, ReferenceOption } from './types'
import {
  TEXT_NOT_READY,
  customerAssociationsTopic,
  customerFollowUpTopic,
  customerMutationTopic,
  customerPlaybackTopic,
  customerRelativeMutationTopic,
  type CustomerMutationAction,
  type RelativeMutationAction,
} from './topics'

export const CUSTOMER_DETAIL_KIND = 'customer-detail'
export const CUSTOMER_SECONDARY_KIND = 'customer-secondary'
export const DETAIL_WINDOW_SIZE = { width: 980, height: 780, minWidth: 860, minHeight: 620 } as const
export const SECONDARY_WINDOW_SIZE = { width: 560, height: 520, minWidth: 480, minHeight: 420 } as const
export const RELATIVE_WINDOW_SIZE = { width: 720, height: 700, minWidth: 480, minHeight: 420 } as const

export interface CustomerDetailPayload {
  customer: CustomerRecord
  title?: string
  tagOptions?: ReferenceOption[]
  ownerOptions?: CustomerOwner[]
  mergeCandidates?: Array<{ customer_id: string; customer_name: string; phone: string }>
  canAssignOwner?: boolean
  canMergeCustomers?: boolean
  poolReason?: string
  poolDays?: number | null
  followContent?: string
  showPoolActions?: boolean
}

export interface CustomerSecondaryPayload {
  action: 'tags' | 'owner' | 'merge' | 'relation'
  customer: CustomerRecord
  tagOptions?: ReferenceOption[]
  ownerOptions?: CustomerOwner[]
  mergeCandidates?: Array<{ customer_id: string; customer_name: string; phone: string }>
  relative?: Record<string, unknown> | null
  originWindowLabel: string
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)
const hasCustomer = (v: unknown) => isRecord(v) && isRecord(v.customer) && typeof v.customer.customer_id === 'string' && v.customer.customer_id !== ''

export const isCustomerDetailPayload = (v: unknown): v is CustomerDetailPayload => hasCustomer(v)
export const isCustomerSecondaryPayload = (v: unknown): v is CustomerSecondaryPayload =>
  hasCustomer(v) &&
  ['tags', 'owner', 'merge', 'relation'].includes(String((v as Record<string, unknown>).action)) &&
  typeof (v as Record<string, unknown>).originWindowLabel === 'string'

/** The detail in a window of its own, else `showInPage` shows it in the page; true when the window opened. */
export async function openCustomerDetail(payload: CustomerDetailPayload, showInPage: () => unknown): Promise<boolean> {
  if (!isCustomerDetailPayload(payload)) {
    await showInPage()
    return false
  }
  return openWindowOrDialog({ kind: CUSTOMER_DETAIL_KIND, title: payload.title || '客户详情', payload, ...DETAIL_WINDOW_SIZE }, () => showInPage())
}

const SECONDARY_TITLES = { tags: '设置客户标签', owner: '分配负责人', merge: '合并重复客户' } as const

export function secondaryTitle(payload: Pick<CustomerSecondaryPayload, 'action' | 'relative'>): string {
  if (payload.action === 'relation') return payload.relative ? '编辑关系人' : '添加关系人'
  return SECONDARY_TITLES[payload.action]
}

/** Opens the detail's small window; false when it could not (the detail then uses its own dialog). */
export async function openCustomerSecondary(payload: CustomerSecondaryPayload): Promise<boolean> {
  if (!isDesktopRuntime() || !isCustomerSecondaryPayload(payload)) return false
  const size = payload.action === 'relation' ? RELATIVE_WINDOW_SIZE : SECONDARY_WINDOW_SIZE
  try {
    return await openDesktopDialogWindow({ kind: CUSTOMER_SECONDARY_KIND, title: secondaryTitle(payload), payload, ...size })
  } catch {
    return false
  }
}

/** An unsendable request fails with the topic's text; an answer with an error fails with it. */
export async function askMain<Res extends BridgePayload>(topic: BridgeTopic<never, Res>, body: BridgePayload, ownLabel: string): Promise<Res> {
  if (!ownLabel) throw new Error(TEXT_NOT_READY)
  const answer = await requestOverBridge(topic as unknown as BridgeTopic<BridgePayload, Res>, body, { timeoutMs: null }).catch((error: unknown) => {
    if (error instanceof BridgeRequestError) throw new Error(topic.sendFailureMessage)
    throw error
  })
  if (answer.error !== undefined) throw new Error(typeof answer.error === 'string' && answer.error ? answer.error : topic.failureMessage)
  return answer
}

/** Main's answer to a write that went through but could not be read back: the text to show instead of the success. */
export interface NotRefreshed {
  refreshFailed: string
}
export const notRefreshed = (value: unknown): value is NotRefreshed => isRecord(value) && typeof value.refreshFailed === 'string' && value.refreshFailed !== ''
const notRefreshedOf = (answer: unknown): NotRefreshed | null => (notRefreshed(answer) ? { refreshFailed: answer.refreshFailed } : null)

const recordOf = (value: unknown, fallback: string): CustomerRecord => {
  if (!hasCustomer({ customer: value })) throw new Error(fallback)
  return value as CustomerRecord
}

export async function associationsThroughMain(customerID: string, ownLabel: string): Promise<CustomerAssociations> {
  const answer = await askMain(customerAssociationsTopic as never, { customerID }, ownLabel)
  const associations = (answer as { associations?: unknown }).associations
  if (!isRecord(associations)) throw new Error(customerAssociationsTopic.failureMessage)
  return { ...(associations as unknown as CustomerAssociations), customerID }
}

export async function mutationThroughMain(
  action: CustomerMutationAction,
  customer: CustomerRecord,
  ownLabel: string,
  extra: { ownerID?: string; sourceCustomerID?: string; recordID?: string } = {},
): Promise<CustomerRecord | NotRefreshed> {
  const answer = await askMain(customerMutationTopic as never, { action, customer: { ...customer }, ...extra }, ownLabel)
  return notRefreshedOf(answer) ?? recordOf((answer as { customer?: unknown }).customer, customerMutationTopic.failureMessage)
}

export async function followUpThroughMain(
  customerID: string,
  submission: { content: string; type?: string; next_follow_date?: string },
  ownLabel: string,
  idempotencyKey = '',
): Promise<CustomerRecord | NotRefreshed> {
  const answer = await askMain(customerFollowUpTopic as never, { customerID, submission, ...(idempotencyKey ? { idempotencyKey } : {}) }, ownLabel)
  return notRefreshedOf(answer) ?? recordOf((answer as { customer?: unknown }).customer, customerFollowUpTopic.failureMessage)
}

export async function relativeMutationThroughMain(
  action: RelativeMutationAction,
  customerID: string,
  ownLabel: string,
  extra: { relative?: Record<string, unknown>; relativeID?: string; idempotencyKey?: string },
): Promise<Record<string, unknown>[] | NotRefreshed> {
  const answer = await askMain(customerRelativeMutationTopic as never, { action, customerID, ...extra }, ownLabel)
  const unread = notRefreshedOf(answer)
  if (unread) return unread
  const relatives = (answer as { relatives?: unknown }).relatives
  if (!Array.isArray(relatives)) throw new Error(customerRelativeMutationTopic.failureMessage)
  return relatives as Record<string, unknown>[]
}

export async function playbackThroughMain(customerID: string, recordingID: string, ownLabel: string): Promise<unknown> {
  const answer = await askMain(customerPlaybackTopic as never, { customerID, recordingID }, ownLabel)
  return (answer as { playback?: unknown }).playback
}

/** The small window hands its result to the detail window that opened it, as that window's own. */
export async function forwardResult(originWindowLabel: string, event: string, result: BridgePayload): Promise<boolean> {
  if (!isDesktopRuntime() || !originWindowLabel) return false
  try {
    await emitEventTo(originWindowLabel, event, { ...result, replyTo: originWindowLabel })
    return true
  } catch {
    return false
  }
}

/** Whether an event came from one of the customers' small windows (a forwarded result). */
export const fromSecondaryWindow = (source: string): boolean => senderAllowed([CUSTOMER_SECONDARY_KIND], source)
