// Messages family: the unread count the shell's bell shows.
import { apiRequest } from '../core/api/client'

export const messagesApi = {
  getUnreadMessageCount: () => apiRequest<{ count?: unknown }>('messages/unread-count'),
}
