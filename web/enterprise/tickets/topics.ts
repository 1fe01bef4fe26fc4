// The ticket window asks the tickets page in `main` to reply to, close or rate the ticket; no
// time limit (the user may be typing in a confirmation of the main window).
import { defineBridgeTopic, isRecord, isText } from '../../shell/bridge/topics'
import type { TicketRow } from './ticketRules'

export const TICKET_ACTIONS = ['reply', 'close', 'rate'] as const
export type TicketAction = (typeof TICKET_ACTIONS)[number]

export interface TicketWindowAction extends Record<string, unknown> {
  ticketID: string
  action: TicketAction
  content?: string
  score?: number
  comment?: string
  /** The window's reply or rating form's key, kept across a repeat of the same send. */
  idempotencyKey?: string
  replyTo: string
}

export interface TicketWindowResult extends Record<string, unknown> {
  ticketID: string
  replyTo: string
  success: boolean
  message: string
  /** The ticket as the page reads it. */
  ticket?: TicketRow
  replies?: Record<string, unknown>[]
}

const filled = (v: unknown): v is string => isText(v) && v !== ''

export const ticketWindowTopic = defineBridgeTopic<TicketWindowAction, TicketWindowResult>({
  topic: 'ticket-window',
  owner: 'enterprise',
  answeredBy: 'page',
  from: ['ticket-detail'],
  requestVerb: 'action',
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: '无法提交工单操作，请检查桌面端连接后重试',
  failureMessage: '工单操作失败',
  answerStyle: 'success',
  isRequest: (value): value is TicketWindowAction =>
    isRecord(value) && filled(value.ticketID) && filled(value.replyTo) && (TICKET_ACTIONS as readonly unknown[]).includes(value.action),
  isResult: (value): value is TicketWindowResult =>
    isRecord(value) && filled(value.ticketID) && filled(value.replyTo) && typeof value.success === 'boolean' && isText(value.message),
  matchesRequest: (request, result) => request.ticketID === result.ticketID,
  echo: (request) => ({ ticketID: request.ticketID, replyTo: request.replyTo }),
  // a reply or rating sent again with its form's key is posted once
  repeat: {
    key: (request) => (request.action !== 'close' && isText(request.idempotencyKey) ? request.idempotencyKey : ''),
    values: ({ ticketID, action, content, score, comment }) => ({ ticketID, action, content, score, comment }),
  },
})
