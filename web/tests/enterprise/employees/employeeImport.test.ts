// Employee import: file checks, texts, the window payload, the main window's answer and the flow.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import {
  base64OfDataUrl,
  decodeImportFile,
  IMPORT_MAX_BASE64,
  IMPORT_MAX_BYTES,
  importFileProblem,
  importFormFields,
  importMessage,
  importResultLine,
  importWindowPayload,
  normalizePreview,
  previewMessage,
  previewSummary,
  readImportWindowPayload,
  rowVerdict,
  XLSX_TYPE,
} from '../../../enterprise/employees/importRules'
import { answerImportRequest, employeeImportTopic, type EmployeeImportRequest } from '../../../enterprise/employees/importTopic'
import { useImportFlow, type ImportAnswer } from '../../../enterprise/employees/useImportFlow'
import { answerBridgeRequests } from '../../../shell/bridge/answerer'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'

const toasts: Array<[string, string]> = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))
beforeEach(() => {
  toasts.length = 0
})
afterEach(uninstallHost)

describe('import file checks and texts', () => {
  test.each([
    ['员工.xlsx', 10, ''],
    ['员工.XLSX', 10, ''],
    ['a.Xlsx', IMPORT_MAX_BYTES, ''],
    ['a.xlsx', IMPORT_MAX_BYTES + 1, '导入文件不能超过 10MB'],
    ['a.xls', 10, '员工导入仅支持后端模板生成的 XLSX 文件'],
    ['a.csv', 10, '员工导入仅支持后端模板生成的 XLSX 文件'],
    ['xlsx', 10, '员工导入仅支持后端模板生成的 XLSX 文件'],
  ])('%s of %i bytes', (name, size, problem) => {
    expect(importFileProblem({ name, size })).toBe(problem)
  })

  test.each([
    ['data:application/octet-stream;base64,QUJD', 'QUJD'],
    ['data:;base64,QQ==,x', 'QQ==,x'],
    ['data:', null],
    ['QUJD', null],
    [null, null],
  ])('base64 of %s', (url, base64) => {
    expect(base64OfDataUrl(url)).toBe(base64)
  })

  test('preview normalisation, verdicts and summary', () => {
    const p = normalizePreview({
      total: '3', valid: 1, errors: 2,
      rows: [
        { row: 2, employee_no: 'QH1', name: '甲', primary_store_name: '朝阳总店', valid: true, errors: [] },
        { row: 3, name: '乙', valid: false, errors: ['手机号需为 11 位数字', '', '性别需填写“男”或“女”'] },
        { row: '4', valid: false },
        'junk',
      ],
      issues: [{ row: 1, field: '备注', message: '未识别的列，已忽略' }, null],
    })
    expect(p.rows.map(rowVerdict)).toEqual(['通过', '手机号需为 11 位数字；性别需填写“男”或“女”', '不通过'])
    expect(p.rows[2]).toMatchObject({ row: 4, employee_no: '', name: '' })
    expect(p.issues).toEqual([{ row: 1, field: '备注', message: '未识别的列，已忽略' }])
    expect(previewSummary(p)).toBe('预校验：共 3 行，有效 1 行，错误 2 行')
    expect(previewMessage(p)).toBe('预校验发现 2 个问题')
    expect(previewMessage(normalizePreview({ total: 4, valid: 4, errors: 0 }))).toBe('预校验通过，共 4 条员工记录')
    expect(normalizePreview(null)).toEqual({ total: 0, valid: 0, errors: 0, rows: [], issues: [] })
  })

  test.each<[{ imported: number; message?: string }, string, string]>([
    [{ imported: 3 }, '员工导入完成，共 3 条', '导入完成：3 条'],
    [{ imported: 3, message: '  ' }, '员工导入完成，共 3 条', '导入完成：3 条'],
    [{ imported: 2, message: '新增 1 名，更新 1 名' }, '新增 1 名，更新 1 名', '新增 1 名，更新 1 名'],
  ])('import answer %j', (answer, toastText, line) => {
    expect(importMessage(answer)).toBe(toastText)
    expect(importResultLine({ imported: answer.imported, message: answer.message ?? '' })).toBe(line)
  })

  test('default store fields: both or none', () => {
    expect(importFormFields('s1')).toEqual([['default_primary_store_id', 's1'], ['default_store_ids', 's1']])
    expect(importFormFields('')).toEqual([])
  })

  test.each([
    [
      'primary among the active ones',
      [{ store_id: 'a', store_name: 'A', status: 'active' }, { store_id: 'b', store_name: 'B', status: 'active', is_primary: true }],
      { stores: [{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }], defaultStoreID: 'b' },
    ],
    [
      'a stopped or merged primary is left out; the first active one is preset',
      [
        { store_id: 'p', store_name: 'P', status: '停用', is_primary: true },
        { store_id: 'm', store_name: 'M', status: 'merged' },
        { store_id: 'n', store_name: 'N', status: '已合并' },
        { store_id: 'i', store_name: 'I', status: 'inactive' },
        { store_id: 'c', store_name: 'C' },
      ],
      { stores: [{ id: 'c', name: 'C' }], defaultStoreID: 'c' },
    ],
    ['no store', [], { stores: [], defaultStoreID: '' }],
  ])('window payload: %s', (_name, stores, payload) => {
    expect(importWindowPayload(stores)).toEqual(payload)
    expect(readImportWindowPayload(JSON.parse(JSON.stringify(payload)))).toEqual(payload)
  })

  test('the window reads a payload whose default store is not offered as none', () => {
    expect(readImportWindowPayload({ stores: [{ id: 'a', name: 'A' }, { id: 1 }], defaultStoreID: 'x' })).toEqual({ stores: [{ id: 'a', name: 'A' }], defaultStoreID: '' })
  })
})

describe('the main window answering an import request', () => {
  const request = (extra: Partial<EmployeeImportRequest> = {}): EmployeeImportRequest => ({
    action: 'preview', fileName: '员工.XLSX', fileDataBase64: btoa('PK-bytes'), defaultStoreID: 's1', requestID: 'employee-import-x-1', sourceWindowLabel: 'dialog-1', ...extra,
  })
  function deps(answer: unknown, codes = ['employee.import']) {
    const sent: Array<{ action: string; file: File; fields: [string, string][] }> = []
    const reloads = { count: 0 }
    return {
      sent, reloads,
      deps: {
        can: (code: string) => codes.includes(code),
        send: async (action: 'preview' | 'import', file: File, fields: [string, string][], _key = '') => {
          sent.push({ action, file, fields })
          if (answer instanceof Error) throw answer
          return answer
        },
        imported: () => void reloads.count++,
      },
    }
  }

  test.each([
    ['no import right', request(), [], '当前账号暂无导入员工权限'],
    ['a name without .xlsx', request({ fileName: '员工.xls' }), ['employee.import'], '员工导入仅支持后端模板生成的 XLSX 文件'],
    ['a longer base64 text than 10 MiB make', request({ fileDataBase64: 'A'.repeat(IMPORT_MAX_BASE64 + 4) }), ['employee.import'], '导入文件不能超过 10MB'],
    ['broken base64', request({ fileDataBase64: '***' }), ['employee.import'], '读取导入文件失败'],
  ])('refused before sending: %s', async (_name, req, codes, message) => {
    const d = deps({}, codes)
    expect(await answerImportRequest(req, d.deps)).toEqual({ success: false, message })
    expect(d.sent).toEqual([])
  })

  test('a preview sends the decoded file with the default store and words the answer', async () => {
    const d = deps({ total: 2, valid: 1, errors: 1, rows: [], issues: [] })
    const answer = await answerImportRequest(request(), d.deps)
    expect(answer).toMatchObject({ success: true, message: '预校验发现 1 个问题', preview: { total: 2, errors: 1 } })
    const { file, fields, action } = d.sent[0]!
    expect([action, file.name, file.type, await file.text()]).toEqual(['preview', '员工.XLSX', XLSX_TYPE, 'PK-bytes'])
    expect(fields).toEqual([['default_primary_store_id', 's1'], ['default_store_ids', 's1']])
    expect(d.reloads.count).toBe(0)
  })

  test.each([
    ['an import sends the window key', 'import', ' employee-import:k1 ', 'employee-import:k1'],
    ['a preview sends none', 'preview', 'employee-import:k1', ''],
  ] as const)('%s', async (_name, action, key, sent) => {
    const keys: string[] = []
    const d = deps({ imported: 1 })
    await answerImportRequest(request({ action, idempotencyKey: key }), { ...d.deps, send: async (...args) => (keys.push(args[3]), d.deps.send(...args)) })
    expect(keys).toEqual([sent])
  })

  test('an import without a default store reloads the page and words a missing message', async () => {
    const d = deps({ imported: 4 })
    expect(await answerImportRequest(request({ action: 'import', defaultStoreID: '' }), d.deps)).toEqual({ success: true, message: '员工导入完成，共 4 条', imported: 4 })
    expect(d.sent[0]!.fields).toEqual([])
    expect(d.reloads.count).toBe(1)
  })

  test('an import asked again while the first is still being sent waits for it: one import, one answer for both', async () => {
    const WINDOW = 'dialog-employee-import-1700000000000-7'
    const host = new FakeHost()
    host.install('main')
    const d = deps({ imported: 1 })
    // the first import stays at the service until let go: a barrier, not a wait
    let letGo = () => undefined as void
    const held = new Promise<void>((resolve) => (letGo = resolve))
    const stop = answerBridgeRequests(employeeImportTopic, (r) =>
      answerImportRequest(r, { ...d.deps, send: async (...args) => (await held, d.deps.send(...args)) }),
    )
    const ask = (requestID: string) => {
      const since = host.mark()
      host.deliver(employeeImportTopic.requestEvent, request({ action: 'import', idempotencyKey: 'employee-import:k1', requestID, sourceWindowLabel: WINDOW }), WINDOW)
      return host.next(employeeImportTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID, since)
    }
    const first = ask('employee-import-x-1')
    await flush()
    const again = ask('employee-import-x-2')
    await flush()
    letGo()
    const [a, b] = await Promise.all([first, again])
    stop()
    expect(a.payload).toEqual({ requestID: 'employee-import-x-1', success: true, message: '员工导入完成，共 1 条', imported: 1 })
    expect(b.payload).toEqual({ ...(a.payload as Record<string, unknown>), requestID: 'employee-import-x-2' })
    expect([d.sent.length, d.reloads.count]).toEqual([1, 1])
  })

  test('decoding stops at the limit', () => {
    expect(decodeImportFile('a.xlsx', 'A'.repeat(IMPORT_MAX_BASE64 + 4))).toBeNull()
    expect(decodeImportFile('a.xlsx', btoa('x'))?.size).toBe(1)
  })
})

describe('the import flow', () => {
  const xlsx = (name = '员工.xlsx') => new File(['PK'], name, { type: XLSX_TYPE })
  function flowWith(answers: ImportAnswer[]) {
    const calls: Array<[string, string]> = []
    const flow = useImportFlow(async (action, file, store) => {
      calls.push([action, store])
      return answers.shift() ?? { success: false, message: 'no answer' }
    }, 's1')
    return { flow, calls }
  }

  test('开始导入 right after choosing runs the preview; only a preview without errors lets the import run', async () => {
    const { flow, calls } = flowWith([
      { success: true, message: '预校验发现 1 个问题', preview: { total: 1, valid: 0, errors: 1, rows: [], issues: [] } },
      { success: true, message: '预校验通过，共 1 条员工记录', preview: { total: 1, valid: 1, errors: 0, rows: [], issues: [] } },
      { success: true, message: '员工导入完成，共 1 条', imported: 1 },
    ])
    await flow.run()
    expect(toasts.pop()).toEqual(['warning', '请先选择员工 XLSX 文件'])
    await flow.choose(xlsx())
    expect(flow.state.fileName).toBe('员工.xlsx')
    await flow.run()
    expect(calls).toEqual([['preview', 's1']])
    expect(flow.mayImport.value).toBe(false)
    await flow.run()
    expect(toasts.pop()).toEqual(['warning', '请先处理预校验错误'])
    // a new file drops the preview; the cleared store goes as empty
    await flow.choose(xlsx('新.XLSX'))
    expect(flow.state.preview).toBeNull()
    flow.state.defaultStoreID = ''
    await flow.preview()
    await flow.run()
    expect(calls).toEqual([['preview', 's1'], ['preview', ''], ['import', '']])
    expect(flow.state.result).toEqual({ imported: 1, message: '员工导入完成，共 1 条' })
    expect(toasts.pop()).toEqual(['success', '员工导入完成，共 1 条'])
  })

  test('an import tried again (after a time-out) sends the key of its file again; another file gets another key; a preview none', async () => {
    const keys: Array<[string, string]> = []
    const flow = useImportFlow(async (action, _file, _store, key) => {
      keys.push([action, key])
      return action === 'preview'
        ? { success: true, message: '预校验通过，共 1 条员工记录', preview: { total: 1, valid: 1, errors: 0, rows: [], issues: [] } }
        : { success: false, message: '主窗口未完成导入请求，请关闭后重新打开页面核对数据' }
    }, 's1')
    await flow.choose(xlsx())
    await flow.preview()
    await flow.run()
    await flow.run()
    await flow.choose(xlsx('新.xlsx'))
    await flow.preview()
    await flow.run()
    const [preview, first, again, , other] = keys
    expect(preview).toEqual(['preview', ''])
    expect(first![1]).toMatch(/^employee-import:\S+/)
    expect(again).toEqual(first)
    expect(other![1]).not.toBe(first![1])
  })

  test('refused files are not read; a failed answer keeps the state for a retry', async () => {
    const { flow } = flowWith([{ success: false, message: '主窗口未完成导入请求，请关闭后重新打开页面核对数据' }])
    await flow.choose(xlsx('员工.csv'))
    expect(flow.state.fileName).toBe('')
    expect(toasts.pop()).toEqual(['warning', '员工导入仅支持后端模板生成的 XLSX 文件'])
    await flow.choose(xlsx())
    await flow.preview()
    expect(toasts.pop()).toEqual(['error', '主窗口未完成导入请求，请关闭后重新打开页面核对数据'])
    expect([flow.state.fileName, flow.state.busy, flow.state.preview]).toEqual(['员工.xlsx', '', null])
    flow.forget()
    expect(flow.state.fileName).toBe('')
  })
})
