// The main window's answers to the customer-detail window and its small
// window: associations, customer writes, follow-ups, relative writes and
// recording playback. Each re-checks the right of the operation it runs.
import { isUuid } from '../core/utils/ids'
import { errorText } from '../core/utils/errorText'
import { readBackFailedText, thenReadBack } from '../core/utils/afterWrite'
import { useAccess } from '../shell/useAccess'
import { customersApi } from './api'
import { answerGuarded } from '../shell/bridge/guardedAnswer'
import { customerContribution } from './contributions'
import { customerRelative, relativeWriteBody } from './relations'
import { customerRecord, customerUpdateBody } from './rules'
import { useCustomerStore } from './store'
import {
  TEXT_ASSOCIATIONS_FAILED,
  TEXT_DENIED,
  TEXT_INVALID_CUSTOMER,
  TEXT_NOT_UPDATED,
  TEXT_RELATIVE_INCOMPLETE,
  TEXT_RELATIVE_MISSING,
  customerAssociationsTopic,
  customerIdOf,
  customerFollowUpTopic,
  customerMutationTopic,
  customerPlaybackTopic,
  customerRelativeMutationTopic,
  followUpDoneText,
  mutationDoneText,
  relativeDoneText,
  type MutationRequest,
} from './topics'
import type { CustomerRecord } from './types'
import { readWholeList } from '../core/api/pages'

type Row = Record<string, unknown>
const dataOf = (page: unknown): Row[] => {
  const data = (page as { data?: unknown } | null)?.data
  return Array.isArray(data) ? (data as Row[]) : []
}

const formKey = (key: unknown): string => (typeof key === 'string' ? key.trim() : '')

/**
 * Runs a write and its read-back: when only the read-back failed the answer
 * says the write is done (`refreshFailed`), never that it failed, so the
 * window does not send it again.
 */
async function written<T>(work: () => Promise<T>, done: () => string, what: string): Promise<T | { refreshFailed: string }> {
  try {
    return await work()
  } catch (error) {
    const notRead = readBackFailedText(error, done(), what)
    if (notRead === undefined) throw error
    return { refreshFailed: notRead }
  }
}

/** A customer after a write: the one held, else read afresh (a failed read is ReadBackFailed). */
async function customerAfterWrite(id: string): Promise<CustomerRecord> {
  const store = useCustomerStore()
  return store.getByID(id) ?? store.save(customerRecord(await thenReadBack(() => customersApi.getCustomer(id))))
}

/** Throws the refusal unless the signed-in user holds `code` now. */
function requireRight(code: string): void {
  if (!useAccess().can(code)) throw new Error(TEXT_DENIED)
}

export function startAssociationsResponder(): () => void {
  return answerGuarded(customerAssociationsTopic, {
    permission: 'customer.view',
    denied: TEXT_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (_request, id) => {
      const coupons = customerContribution('coupons')
      const parts = await Promise.allSettled([
        customersApi.getCustomerProfile(id),
        customerContribution('orders').listOrders(id),
        readWholeList((page, perPage) => customersApi.listCustomerFollowUps(id, { page, per_page: perPage })),
        customersApi.listCustomerRelatives(id),
        coupons.issueRecords(id),
        coupons.usageRecords(id),
      ])
      const failed = parts.filter((p): p is PromiseRejectedResult => p.status === 'rejected')
      if (failed.length === parts.length) {
        const reason: unknown = failed[0]!.reason
        throw new Error(errorText(reason, TEXT_ASSOCIATIONS_FAILED))
      }
      const value = (i: number): unknown => (parts[i]!.status === 'fulfilled' ? (parts[i] as PromiseFulfilledResult<unknown>).value : undefined)
      const profile = value(0)
      const relatives = value(3)
      return {
        associations: {
          customerID: id,
          profile: profile && typeof profile === 'object' ? profile : {},
          orders: dataOf(value(1)),
          followUps: dataOf(value(2)),
          relatives: Array.isArray(relatives) ? relatives : [],
          couponIssueRecords: dataOf(value(4)),
          couponUsageRecords: dataOf(value(5)),
        },
      }
    },
  })
}

/** The right each write needs, as the service checks it. */
export function mutationRight(request: MutationRequest): string {
  if (request.action === 'claim') return 'customer_pool.claim'
  if (request.action === 'redeem-gift') return 'coupon.redeem'
  if (request.action === 'save' && request.customer.is_in_pool === true) return 'customer_pool.update'
  return 'customer.update'
}

/** Where the shell's in-page detail takes a written record (it shows that customer). */
let inPageDetail: ((record: CustomerRecord) => void) | null = null
export function followWrittenCustomers(take: ((record: CustomerRecord) => void) | null): void {
  inPageDetail = take
}

export function startMutationResponder(): () => void {
  return answerGuarded(customerMutationTopic, {
    permission: 'customer.view',
    denied: TEXT_DENIED,
    recordId: customerIdOf((request) => request.customer.customer_id),
    work: async (request, id) => {
      requireRight(mutationRight(request))
      const name = typeof request.customer.customer_name === 'string' ? request.customer.customer_name : ''
      return written(() => mutationAnswer(request, id), () => mutationDoneText(request.action, name), '客户')
    },
  })
}

async function mutationAnswer(request: MutationRequest, id: string): Promise<{ customer: Row } | { refreshFailed: string }> {
  const store = useCustomerStore()
  let saved: CustomerRecord | undefined
  if (request.action === 'claim') saved = await store.claimRemotePoolCustomer(id)
  else if (request.action === 'assign-owner') saved = await store.assignRemoteCustomer(id, String(request.ownerID).trim())
  else if (request.action === 'redeem-gift') {
    // the store redeems only records it holds: this customer's, read afresh
    const coupons = customerContribution('coupons')
    await coupons.loadHeld(id)
    const redeemed = await coupons.redeemGift(String(request.recordID).trim())
    if (!redeemed.success) throw new Error(redeemed.message)
    if (redeemed.refreshFailed) return { refreshFailed: redeemed.message }
    saved = await customerAfterWrite(id)
  } else if (request.action === 'merge') {
    const source = String(request.sourceCustomerID).trim()
    if (!isUuid(source) || source === id) throw new Error(TEXT_INVALID_CUSTOMER)
    saved = await store.mergeRemoteCustomer(id, source)
  } else {
    const record = customerRecord(request.customer)
    const body = customerUpdateBody(record)
    saved = record.is_in_pool ? await store.updateRemotePoolCustomer(id, body) : await store.updateRemoteCustomer(id, body)
  }
  if (!saved?.customer_id) throw new Error(TEXT_NOT_UPDATED)
  inPageDetail?.(saved)
  return { customer: saved as unknown as Row }
}

export function startFollowUpResponder(): () => void {
  return answerGuarded(customerFollowUpTopic, {
    permission: 'customer.follow_up',
    denied: TEXT_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (request, id) => {
      const store = useCustomerStore()
      const known = store.getByID(id) ?? store.save(customerRecord(await customersApi.getCustomer(id)))
      const { content, type, next_follow_date } = request.submission
      // a pool customer's follow-up belongs to the pool, as its save does
      const body = { content: content.trim(), ...(type ? { type } : {}), ...(next_follow_date ? { next_follow_date } : {}) }
      await store.createRemoteFollowUp(id, body, known.is_in_pool, formKey(request.idempotencyKey))
      return written(async () => ({ customer: (await customerAfterWrite(id)) as unknown as Row }), () => followUpDoneText(known.customer_name), '客户')
    },
  })
}

export function startRelativeMutationResponder(): () => void {
  return answerGuarded(customerRelativeMutationTopic, {
    permission: 'customer.update',
    denied: TEXT_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (request, id) => {
      if (request.action === 'delete') {
        await customersApi.deleteCustomerRelative(id, String(request.relativeID).trim())
      } else if (request.action === 'create' && request.relative) {
        await customersApi.createCustomerRelative(id, { ...relativeWriteBody(customerRelative(request.relative)) }, formKey(request.idempotencyKey))
      } else if (request.action === 'update' && request.relative) {
        const relativeId = String(request.relativeID ?? '').trim() || String(request.relative.relative_id ?? '').trim()
        if (!relativeId) throw new Error(TEXT_RELATIVE_MISSING)
        await customersApi.updateCustomerRelative(id, relativeId, { ...relativeWriteBody(customerRelative(request.relative)) })
      } else throw new Error(TEXT_RELATIVE_INCOMPLETE)
      return written(
        async () => {
          const list = await thenReadBack(() => customersApi.listCustomerRelatives(id))
          return { relatives: Array.isArray(list) ? list : [] }
        },
        () => relativeDoneText(request.action),
        '关系人列表',
      )
    },
  })
}

export function startPlaybackResponder(): () => void {
  return answerGuarded(customerPlaybackTopic, {
    permission: 'customer.view',
    denied: TEXT_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (request, id) => {
      const playback = await customersApi.getCustomerCallRecordingPlayback(id, request.recordingID.trim())
      return { playback: playback && typeof playback === 'object' ? (playback as Row) : { segments: [] } }
    },
  })
}
