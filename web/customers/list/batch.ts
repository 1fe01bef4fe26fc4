// Customers in bulk: the CSV reader and its header aliases, the import rows and
// their local checks, the batch operations' texts, done counts and reports.
import { parseCsv } from '../../core/utils/sheet'
import { answeredCount } from '../rules'

/** Rows of trimmed cells; rows without any text are dropped. */
export function csvRecords(text: string): string[][] {
  return parseCsv(text)
    .map((row) => row.map((cell) => cell.trim()))
    .filter((row) => row.some((cell) => cell !== ''))
}

export type ImportColumn =
  | 'name' | 'phone' | 'idCard' | 'passport' | 'gender' | 'birthday' | 'level' | 'type' | 'tags' | 'address' | 'email' | 'source' | 'destination'

export const HEADER_ALIASES: Readonly<Record<ImportColumn, readonly string[]>> = {
  name: ['客户姓名', '客户全名', '姓名', 'customer_name', 'name'],
  phone: ['联系电话', '手机号码', '手机号', '手机', '电话', 'phone', 'mobile'],
  idCard: ['身份证号', '身份证', 'id_card'],
  passport: ['护照号', '护照', 'passport'],
  gender: ['性别', 'gender'],
  birthday: ['生日', '出生日期', 'birthday'],
  level: ['客户级别', '客户分类', 'category_name'],
  type: ['客户类型', 'customer_type'],
  tags: ['标签', '客户标签', 'tag_name'],
  address: ['地址', 'address'],
  email: ['邮箱', '电子邮箱', 'contact_email'],
  source: ['客户来源', '来源', 'source'],
  destination: ['意向目的地', '想去目的地', '目的地', 'destination'],
}

const headerKey = (cell: string) => cell.replace(/^\ufeff/, '').trim().toLocaleLowerCase('zh-CN')

/** Each column's position in the header (the first match from the left), -1 when missing. */
export function headerColumns(header: readonly string[]): Record<ImportColumn, number> {
  const keys = header.map(headerKey)
  const out = {} as Record<ImportColumn, number>
  for (const [column, aliases] of Object.entries(HEADER_ALIASES) as [ImportColumn, readonly string[]][]) {
    const wanted = aliases.map((a) => a.toLocaleLowerCase('zh-CN'))
    out[column] = keys.findIndex((k) => wanted.includes(k))
  }
  return out
}

const GENDER_MALE = ['男', 'male', 'm', 'M']
const GENDER_FEMALE = ['女', 'female', 'f', 'F']
const TAG_SPLIT = /[、,，;；|/]/

export interface ImportRow {
  customer_name: string
  phone: string
  id_card: string
  passport: string
  gender: string
  birthday: string
  contact_email: string
  address: string
  customer_type: 'enterprise' | 'individual'
  category_name: string
  tag_name: string
  store_id: string
  store_name_snapshot: string
  extra_fields: Array<{ name: string; value: string }>
}

export function importRow(record: readonly string[], columns: Record<ImportColumn, number>, store: { id: string; label: string }): ImportRow {
  const cell = (c: ImportColumn) => (columns[c] >= 0 ? (record[columns[c]] ?? '').trim() : '')
  const gender = cell('gender')
  const type = cell('type')
  const extras = [
    { name: '客户来源', value: cell('source') },
    { name: '意向目的地', value: cell('destination') },
  ].filter((e) => e.value !== '')
  return {
    customer_name: cell('name'),
    phone: cell('phone').replace(/[\s-]+/g, ''),
    id_card: cell('idCard').replace(/\s+/g, '').toUpperCase(),
    passport: cell('passport'),
    gender: GENDER_MALE.includes(gender) ? '男' : GENDER_FEMALE.includes(gender) ? '女' : '',
    birthday: cell('birthday'),
    contact_email: cell('email'),
    address: cell('address'),
    customer_type: ['企业客户', '企业', 'enterprise'].includes(type) ? 'enterprise' : 'individual',
    category_name: cell('level'),
    tag_name: cell('tags').split(TAG_SPLIT).map((t) => t.trim()).filter(Boolean).join('、'),
    store_id: store.id,
    store_name_snapshot: store.label,
    extra_fields: extras,
  }
}

export const TEXT_NO_NAME_COLUMN = '导入文件必须包含“客户姓名、客户全名或姓名”列'
export const TEXT_NO_ROWS = '导入文件没有有效客户数据'

/** A row the page sends: a name, and a phone and card that are well formed when given. */
export const importRowValid = (row: ImportRow) =>
  row.customer_name !== '' && (row.phone === '' || /^\+?\d{7,20}$/.test(row.phone)) && (row.id_card === '' || /^(\d{15}|\d{17}[\dX])$/.test(row.id_card))

export type ImportRead = { ok: true; rows: ImportRow[]; skipped: number } | { ok: false; message: string }

/** The file's text as import rows and the number skipped by the local checks. */
export function readImportFile(text: string, store: { id: string; label: string }): ImportRead {
  const [header, ...records] = csvRecords(text)
  const columns = headerColumns(header ?? [])
  if (columns.name < 0) return { ok: false, message: TEXT_NO_NAME_COLUMN }
  const mapped = records.map((r) => importRow(r, columns, store))
  const rows = mapped.filter(importRowValid)
  if (rows.length === 0) return { ok: false, message: TEXT_NO_ROWS }
  return { ok: true, rows, skipped: mapped.length - rows.length }
}

/** A count of the answer: a list by its length, else the number; none when it has neither. */
const counted = (v: unknown) => (Array.isArray(v) ? v.length : answeredCount(v))

/** The import's closing message and whether it counts as a success; without an imported count the outcome is unknown. */
export function importReport(answer: { imported?: unknown; skipped?: unknown; errors?: unknown }, localSkipped: number, prefix = '客户导入完成') {
  const imported = counted(answer?.imported)
  if (imported === null) {
    const local = localSkipped > 0 ? `，本地已跳过 ${localSkipped} 位` : ''
    return { kind: 'warning' as const, text: `${prefix}：服务端未返回导入数量，正在重新加载列表，请核对导入结果${local}`, imported: null }
  }
  const text = `${prefix}：成功 ${imported} 位，跳过 ${(counted(answer?.skipped) ?? 0) + localSkipped} 位，失败 ${counted(answer?.errors) ?? 0} 位`
  return { kind: imported > 0 ? ('success' as const) : ('warning' as const), text, imported }
}

// ---- batch operations ----

export type BatchOption = 'delete' | 'assign' | 'store' | 'pool'

export interface BatchOptionSpec {
  value: BatchOption
  label: string
  permission: string
  verb: string
  confirmText: string
  describe: (n: number) => string
}

export const BATCH_OPTIONS: readonly BatchOptionSpec[] = [
  { value: 'delete', label: '批量删除', permission: 'customer.batch_delete', verb: '删除', confirmText: '确认批量删除', describe: (n) => `将永久删除已选择的 ${n} 位客户及其关联资料，此操作不可撤销。` },
  { value: 'assign', label: '批量分配', permission: 'customer.batch_assign', verb: '分配', confirmText: '确认批量分配', describe: (n) => `将为已选择的 ${n} 位客户分配负责人，可同时指定归属门店。` },
  { value: 'store', label: '批量修改门店', permission: 'customer.batch_update_store', verb: '修改门店', confirmText: '确认修改门店', describe: (n) => `将修改已选择的 ${n} 位客户的归属门店，不会变更负责人。` },
  { value: 'pool', label: '批量转入公海', permission: 'customer.update', verb: '转入公海', confirmText: '确认转入公海', describe: (n) => `将把已选择的 ${n} 位客户转入公海，后续可由具备权限的员工认领。` },
]

export const optionSpec = (option: BatchOption | '' | null | undefined) => BATCH_OPTIONS.find((o) => o.value === option)

export function batchTexts(option: BatchOption | '' | null | undefined, n: number): { description: string; confirmText: string } {
  const spec = optionSpec(option)
  return spec ? { description: spec.describe(n), confirmText: spec.confirmText } : { description: `请选择要对 ${n} 位客户执行的操作。`, confirmText: '开始处理' }
}

/** The confirm button: owners for assign, a target for a store change, else any chosen option. */
export function batchConfirmable(option: BatchOption | '', owners: readonly string[], targetStore: string): boolean {
  if (option === 'assign') return owners.some((o) => o !== '')
  if (option === 'store') return targetStore !== ''
  return option !== ''
}

/** The server's done count kept within 0..n; none when the answer carries no readable count. */
export function doneCount(value: unknown, n: number): number | null {
  const v = answeredCount(value)
  return v === null ? null : Math.min(n, v)
}

/** The report of a batch; without a done count it says the outcome is unknown and that the list was reloaded. */
export function batchReport(option: BatchOption, done: number | null, n: number): { kind: 'success' | 'warning' | 'error'; text: string } {
  const spec = optionSpec(option)
  const verb = spec?.verb ?? ''
  if (done === null) return { kind: 'warning', text: `已提交${spec?.label ?? ''}，服务端未返回${verb}数量，正在重新加载列表，请核对这 ${n} 位客户的结果` }
  const failed = n - done
  if (failed > 0 && done > 0) return { kind: 'warning', text: `已${verb} ${done} 位客户，${failed} 位操作失败` }
  if (failed > 0) return { kind: 'error', text: `${verb}失败，请稍后重试` }
  return { kind: 'success', text: `已${verb} ${done} 位客户` }
}

/** Runs `work` over `ids` with at most `limit` at a time (workers take the next id in order); gives the number that succeeded. */
export async function runLimited(ids: readonly string[], limit: number, work: (id: string) => Promise<unknown>): Promise<number> {
  let next = 0
  let succeeded = 0
  const worker = async () => {
    while (next < ids.length) {
      const id = ids[next]!
      next += 1
      try {
        await work(id)
        succeeded += 1
      } catch {
        // a failed one only counts as not done
      }
    }
  }
  await Promise.all(Array.from({ length: Math.min(limit, ids.length) }, worker))
  return succeeded
}
