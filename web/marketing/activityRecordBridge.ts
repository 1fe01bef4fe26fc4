// The invitation windows of the event panel: their sizes, openers and the three
// notices a window sends back to the panel that opened it. A window writes
// nothing itself; the panel does the write and reports the outcome.
import { currentWindowLabel, isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo } from '../core/desktop/events'
import { defineBridgeNotice, isRecord, isText, isTextList } from '../shell/bridge/topics'
import { nextDialogWindowLabel, openWindowOrDialog } from '../shell/windows/openDialogWindow'

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''
const optionalText = (v: unknown) => v === undefined || isText(v)

export const INVITATION_WINDOWS = {
  invitations: { kind: 'activity-invitations', title: '添加邀约', width: 980, height: 780, minWidth: 820, minHeight: 620 },
  temporary: { kind: 'activity-temporary-invitation', title: '临时邀约', width: 560, height: 720, minWidth: 480, minHeight: 560 },
  edit: { kind: 'activity-invitation-edit', title: '修改计划参加时间', width: 560, height: 560, minWidth: 480, minHeight: 460 },
} as const
export type InvitationWindow = keyof typeof INVITATION_WINDOWS

export interface InvitationSelection extends Record<string, unknown> {
  recordId: string
  customerIDs: string[]
  attendanceDate?: string
  attendancePeriod?: string
  replyTo: string
}
export interface TemporaryInvitationSubmit extends Record<string, unknown> {
  recordId: string
  customerName: string
  customerPhone: string
  storeID?: string
  attendanceDate: string
  attendancePeriod: string
  remark: string
  autoCheckin: boolean
  replyTo: string
}
export interface InvitationEditSubmit extends Record<string, unknown> {
  recordId: string
  invitationId: string
  attendanceDate: string
  attendancePeriod: string
  remark: string
  replyTo: string
}

export const invitationSelectionNotice = defineBridgeNotice<InvitationSelection>({
  event: 'larkspan:activity:invitation-selection',
  owner: 'marketing',
  from: ['activity-invitations'],
  isPayload: (v): v is InvitationSelection =>
    isRecord(v) && nonEmpty(v.recordId) && isTextList(v.customerIDs) && v.customerIDs.every(nonEmpty) &&
    optionalText(v.attendanceDate) && optionalText(v.attendancePeriod) && nonEmpty(v.replyTo),
})
export const temporaryInvitationNotice = defineBridgeNotice<TemporaryInvitationSubmit>({
  event: 'larkspan:activity:temporary-invitation-submit',
  owner: 'marketing',
  from: ['activity-temporary-invitation'],
  isPayload: (v): v is TemporaryInvitationSubmit =>
    isRecord(v) && nonEmpty(v.recordId) && isText(v.customerName) && v.customerName.trim() !== '' && isText(v.customerPhone) && v.customerPhone.trim() !== '' &&
    optionalText(v.storeID) && isText(v.attendanceDate) && isText(v.attendancePeriod) && isText(v.remark) && typeof v.autoCheckin === 'boolean' && nonEmpty(v.replyTo),
})
export const invitationEditNotice = defineBridgeNotice<InvitationEditSubmit>({
  event: 'larkspan:activity:invitation-edit-submit',
  owner: 'marketing',
  from: ['activity-invitation-edit'],
  isPayload: (v): v is InvitationEditSubmit =>
    isRecord(v) && nonEmpty(v.recordId) && nonEmpty(v.invitationId) && isText(v.attendanceDate) && isText(v.attendancePeriod) && isText(v.remark) && nonEmpty(v.replyTo),
})

/**
 * Opens one of the invitation windows, else `showInPage` shows the page's dialog;
 * gives the window's label, '' when the dialog was shown.
 */
export async function openInvitationWindow(which: InvitationWindow, payload: Record<string, unknown>, showInPage: () => unknown): Promise<string> {
  // a window's notices come back to the window that opened it: without a label of its own, the dialog
  const own = isDesktopRuntime() ? currentWindowLabel() : ''
  if (!own) {
    await showInPage()
    return ''
  }
  const size = INVITATION_WINDOWS[which]
  const label = nextDialogWindowLabel(size.kind)
  return (await openWindowOrDialog({ ...size, label, payload: { ...payload, originWindowLabel: own } }, () => showInPage())) ? label : ''
}

/** A window's notice to the panel that opened it (`replyTo` = that panel's window); false when it could not be sent. */
export async function sendToPanel(event: string, payload: { replyTo: string } & Record<string, unknown>): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  try {
    await emitEventTo(payload.replyTo, event, payload)
    return true
  } catch {
    return false
  }
}
