// The `api` object: one flat object of named operations. Each subsystem
// keeps its family in its own folder (e.g. `web/customers/api.ts` exporting
// `customersApi`) and adds one spread line here.
import { filesApi } from './files'
import { sessionApi } from './session'
import { enterpriseApi } from '../../enterprise/api'
import { messagesApi } from '../../messages/api'

export const api = {
  ...sessionApi,
  ...filesApi,
  ...enterpriseApi,
  ...messagesApi,
}

export type Api = typeof api

export * from './types'
export {
  apiRequest,
  apiDownload,
  setAuthToken,
  clearAuthToken,
  getAuthToken,
  loadAuthSession,
  saveAuthSession,
  clearAuthSession,
  resolveApiAssetURL,
  resolveOriginURL,
  pathSegment,
  jsonBody,
  AUTH_EXPIRED_EVENT,
  AUTH_SESSION_KEY,
} from './client'
export { describeApiError, fieldLabel, normalizeServerMessage, flattenApiErrors, statusErrorText } from './errors'
export type { ServerUserRecord, LoginAnswer } from './session'
