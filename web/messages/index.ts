// What other folders use of messages: the store (the bell's unread count, the
// centre's rows) and the normalisers that make its rows.
export { useMessageStore } from './store'
export { messageRecord, messageType, messageTemplate, messageSendLog, messageRule, messageTaskLog, messageSummary, normalizeChannels, messageTime } from './rules'
