// The client core: the request wrappers and their helpers, and the two
// families of its own (session, files). Every other family lives in its
// subsystem's folder; `web/app/api.ts` joins them all into the flat `api`.
export { sessionApi } from './session'
export { filesApi } from './files'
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
