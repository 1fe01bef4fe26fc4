// The messages family: the inbox, message types and templates, sending and
// its logs, statistics, automatic rules with their task logs, and the SMS
// account. Every identifier goes into a path through pathSegment.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage } from '../core/api/types'

type Row = Record<string, unknown>
const post = (body: unknown) => ({ method: 'POST', body: jsonBody(body) })
const put = (body?: unknown) => ({ method: 'PUT', ...(body === undefined ? {} : { body: jsonBody(body) }) })
const del = { method: 'DELETE' }
// writes a window or a retry can repeat carry the opened form's key

export interface MessageTypeBody {
  type_name: string
  type_code: string
  default_channels: string[]
}

export interface MessageTemplateBody {
  type_id: string
  template_name: string
  template_code: string
  title_template: string
  content_template: string
  channels: string[]
  status: 'active' | 'inactive'
}

export const messagesApi = {
  listMessages: (query: { page?: number; per_page?: number; keyword?: string; type_code?: string; read_status?: 'read' | 'unread' } = {}) =>
    apiRequest<ApiPage<Row>>('messages', { query }),
  getUnreadMessageCount: () => apiRequest<{ count?: unknown }>('messages/unread-count'),
  getMessage: async (id: string) => apiRequest<Row>(`messages/${pathSegment(id)}`),
  markMessageRead: async (id: string) => apiRequest<Row>(`messages/${pathSegment(id)}/read`, put()),
  batchMarkMessagesRead: (messageIds: string[]) => apiRequest<Row>('messages/read', put({ message_ids: messageIds })),
  deleteMessages: (messageIds: string[]) => apiRequest<Row>('messages', { ...del, body: jsonBody({ message_ids: messageIds }) }),
  listMessageTypes: () => apiRequest<Row[]>('messages/types'),
  createMessageType: (body: MessageTypeBody, key?: string) => apiRequest<Row>('messages/types', { ...post(body), idempotencyKey: key }),
  updateMessageType: async (id: string, body: MessageTypeBody, key?: string) =>
    apiRequest<Row>(`messages/types/${pathSegment(id)}`, { ...put(body), idempotencyKey: key }),
  deleteMessageType: async (id: string) => apiRequest<void>(`messages/types/${pathSegment(id)}`, del),
  listMessageTemplates: () => apiRequest<Row[]>('messages/templates'),
  createMessageTemplate: (body: MessageTemplateBody, key?: string) => apiRequest<Row>('messages/templates', { ...post(body), idempotencyKey: key }),
  updateMessageTemplate: async (id: string, body: MessageTemplateBody, key?: string) =>
    apiRequest<Row>(`messages/templates/${pathSegment(id)}`, { ...put(body), idempotencyKey: key }),
  deleteMessageTemplate: async (id: string) => apiRequest<void>(`messages/templates/${pathSegment(id)}`, del),
  sendMessage: (body: Row) => apiRequest<unknown>('messages/send', post(body)),
  listMessageSendLogs: (query: { page?: number; per_page?: number; keyword?: string; channel?: string; status?: string } = {}) =>
    apiRequest<ApiPage<Row>>('messages/send-logs', { query }),
  getMessageStatistics: () => apiRequest<Row>('messages/statistics'),
  listMessageRules: () => apiRequest<Row[]>('messages/auto-rules'),
  // one key per opened rule form, so a repeat after a lost answer writes once
  createMessageRule: (body: Row, idempotencyKey?: string) => apiRequest<Row>('messages/auto-rules', { ...post(body), idempotencyKey }),
  updateMessageRule: async (id: string, body: Row, idempotencyKey?: string) =>
    apiRequest<Row>(`messages/auto-rules/${pathSegment(id)}`, { ...put(body), idempotencyKey }),
  deleteMessageRule: async (id: string) => apiRequest<void>(`messages/auto-rules/${pathSegment(id)}`, del),
  listMessageTaskLogs: (query: { page?: number; per_page?: number } = {}) => apiRequest<ApiPage<Row>>('messages/task-logs', { query }),
  getSmsAccount: () => apiRequest<Row>('messages/sms/account'),
  estimateSms: (body: { content: string; recipient_count: number }) =>
    apiRequest<{ segments?: number; recipient_count?: number; amount_cents?: number }>('messages/sms/estimate', post(body)),
  listSmsRecords: (query: { page?: number; per_page?: number } = {}) => apiRequest<ApiPage<Row>>('messages/sms/records', { query }),
  getMessageCustomerRecipientCount: () => apiRequest<{ recipient_count?: number }>('messages/customer-recipient-count'),
}
