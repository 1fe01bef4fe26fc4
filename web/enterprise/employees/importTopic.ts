// The import window hands the chosen file to the employees page in `main`, which sends it to the server.
import { limits } from '../../core/limits'
import { prefixedRequestId } from '../../shell/bridge/ids'
import { BridgeRequestError, requestOverBridge } from '../../shell/bridge/requester'
import { defineBridgeTopic, isRecord, isText } from '../../shell/bridge/topics'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import {
  decodeImportFile,
  importFormFields,
  importMessage,
  IMPORT_MAX_BASE64,
  isXlsxName,
  normalizePreview,
  previewMessage,
  TEXT_NO_IMPORT,
  TEXT_NOT_XLSX,
  TEXT_READ_FAILED,
  TEXT_TOO_LARGE,
  type ImportPreview,
} from './importRules'

export interface EmployeeImportRequest extends Record<string, unknown> {
  action: 'preview' | 'import'
  fileName: string
  fileDataBase64: string
  defaultStoreID: string
  /** An import's: the chosen file's key. */
  idempotencyKey?: string
  requestID: string
  sourceWindowLabel: string
}

export interface EmployeeImportAnswer extends Record<string, unknown> {
  success: boolean
  message: string
  preview?: ImportPreview
  imported?: number
}

export interface EmployeeImportResult extends EmployeeImportAnswer {
  requestID: string
}

export const employeeImportTopic = defineBridgeTopic<EmployeeImportRequest, EmployeeImportResult>({
  topic: 'employee-import',
  owner: 'enterprise',
  answeredBy: 'page',
  from: ['employee-import'],
  address: 'sourceWindowLabel',
  correlation: 'requestID',
  newCorrelationId: () => prefixedRequestId('employee-import'),
  timeoutMs: limits.employeeImportMs,
  timeoutMessage: '主窗口未完成导入请求，请关闭后重新打开页面核对数据',
  sendFailureMessage: '导入请求未能同步到主窗口，请关闭后重新打开页面',
  unavailableMessage: '当前窗口不支持独立导入',
  failureMessage: '员工导入失败',
  answerStyle: 'success',
  isRequest: (value): value is EmployeeImportRequest =>
    isRecord(value) &&
    (value.action === 'preview' || value.action === 'import') &&
    isText(value.fileName) &&
    isText(value.fileDataBase64) &&
    isText(value.defaultStoreID) &&
    (value.idempotencyKey === undefined || isText(value.idempotencyKey)) &&
    isText(value.requestID) &&
    value.requestID !== '' &&
    isText(value.sourceWindowLabel),
  isResult: (value): value is EmployeeImportResult =>
    isRecord(value) && isText(value.requestID) && typeof value.success === 'boolean' && isText(value.message),
  // a file's import sent again after the window gave up waiting gets the first one's answer,
  // or waits for it: the file is imported once
  repeat: {
    key: (request) => (request.action === 'import' && isText(request.idempotencyKey) ? request.idempotencyKey.trim() : ''),
    values: ({ fileName, fileDataBase64, defaultStoreID }) => ({ fileName, fileDataBase64, defaultStoreID }),
  },
})

/** The window side: one request, answered by `main` within 30 s. */
export async function requestEmployeeImport(
  request: Pick<EmployeeImportRequest, 'action' | 'fileName' | 'fileDataBase64' | 'defaultStoreID' | 'idempotencyKey'>,
): Promise<EmployeeImportAnswer> {
  if (!isDesktopRuntime()) return { success: false, message: employeeImportTopic.unavailableMessage }
  try {
    const answer = await requestOverBridge(employeeImportTopic, request)
    return { success: answer.success, message: answer.message, preview: answer.preview, imported: answer.imported }
  } catch (error) {
    return { success: false, message: error instanceof BridgeRequestError ? error.message : employeeImportTopic.sendFailureMessage }
  }
}

export interface ImportRequestDeps {
  can: (code: string) => boolean
  send: (action: 'preview' | 'import', file: File, fields: [string, string][], idempotencyKey: string) => Promise<unknown>
  /** After a successful import: the page reloads its list. */
  imported: () => void
}

/** The main side: checks the request, sends the file to the server, words the answer. */
export async function answerImportRequest(request: EmployeeImportRequest, deps: ImportRequestDeps): Promise<EmployeeImportAnswer> {
  if (!deps.can('employee.import')) return { success: false, message: TEXT_NO_IMPORT }
  if (!isXlsxName(request.fileName)) return { success: false, message: TEXT_NOT_XLSX }
  // a longer text is more than the window may send: refused before it is decoded
  if (request.fileDataBase64.length > IMPORT_MAX_BASE64) return { success: false, message: TEXT_TOO_LARGE }
  const file = decodeImportFile(request.fileName, request.fileDataBase64)
  if (!file) return { success: false, message: TEXT_READ_FAILED }
  const key = request.action === 'import' && typeof request.idempotencyKey === 'string' ? request.idempotencyKey.trim() : ''
  const answer = await deps.send(request.action, file, importFormFields(request.defaultStoreID), key)
  if (request.action === 'preview') {
    const preview = normalizePreview(answer)
    return { success: true, message: previewMessage(preview), preview }
  }
  const r = (answer && typeof answer === 'object' ? answer : {}) as { imported?: unknown; message?: unknown }
  deps.imported()
  return { success: true, message: importMessage(r), imported: typeof r.imported === 'number' ? r.imported : 0 }
}
