// From spreadsheet rows to batch customers: the header row found by score,
// one item per row below it, and each item matched against the tenant's
// customers by identity number, then phone, then name.

type Doc = Record<string, unknown>

export const TEXT_NO_NAME_COLUMN = '导入文件缺少“客户名、客户姓名或姓名”列'
export const TEXT_NO_IDENTITY_COLUMN = '导入文件缺少“身份证号、护照号或证件号”列'
export const TEXT_NO_ITEMS = '未识别到有效客户数据'

export type HeaderKind = 'name' | 'identity' | 'phone' | 'remark'

const HEADERS: Record<HeaderKind, readonly string[]> = {
  name: ['客户', '客户名', '客户全名', '客户姓名', '联系人', '姓名', '游客姓名'],
  identity: ['身份证', '身份证号', '身份证号码', '身份证件号', '身份证件号码', '证件号', '证件号码', '护照', '护照号', '护照号码'],
  phone: ['手机号', '手机', '手机号码', '联系电话', '电话'],
  remark: ['备注', '订单备注', '订单说明', '订单附言'],
}

/** A header cell without byte-order mark, bracketed notes, colons, asterisks and white space. */
export function normaliseHeader(cell: string): string {
  return cell
    .replace(/[\ufeff\u00a0]/g, '')
    .replace(/（[^）]*）|\([^)]*\)|【[^】]*】|\[[^\]]*\]/g, '')
    .replace(/[：:*]/g, '')
    .replace(/\s+/g, '')
}

export function headerColumns(row: readonly string[]): Partial<Record<HeaderKind, number>> {
  const out: Partial<Record<HeaderKind, number>> = {}
  row.forEach((cell, index) => {
    const key = normaliseHeader(cell)
    for (const kind of Object.keys(HEADERS) as HeaderKind[]) {
      if (out[kind] === undefined && HEADERS[kind].includes(key)) out[kind] = index
    }
  })
  return out
}

export function headerScore(columns: Partial<Record<HeaderKind, number>>): number {
  return Object.keys(columns).length + (columns.name !== undefined ? 10 : 0) + (columns.identity !== undefined ? 5 : 0)
}

/** The best of the first 10 rows (the earlier on a tie). */
export function findHeader(rows: readonly (readonly string[])[]): { index: number; columns: Partial<Record<HeaderKind, number>> } {
  let best = { index: 0, columns: headerColumns(rows[0] ?? []), score: -1 }
  rows.slice(0, 10).forEach((row, index) => {
    const columns = headerColumns(row)
    const score = headerScore(columns)
    if (score > best.score) best = { index, columns, score }
  })
  return { index: best.index, columns: best.columns }
}

export interface ImportItem {
  name: string
  identity: string
  phone: string
  remark: string
}

export const normaliseIdentity = (v: string) => v.replace(/[\s-]/g, '').toUpperCase()
export const normalisePhone = (v: string) => v.trim().replace(/^\+86/, '').replace(/[\s-]/g, '')

export function importItems(rows: readonly (readonly string[])[]): ImportItem[] {
  const { index, columns } = findHeader(rows)
  if (columns.name === undefined) throw new Error(TEXT_NO_NAME_COLUMN)
  if (columns.identity === undefined) throw new Error(TEXT_NO_IDENTITY_COLUMN)
  const at = (row: readonly string[], column: number | undefined) => (column === undefined ? '' : String(row[column] ?? '').trim())
  const items = rows
    .slice(index + 1)
    .map((row) => ({ name: at(row, columns.name), identity: at(row, columns.identity), phone: normalisePhone(at(row, columns.phone)), remark: at(row, columns.remark) }))
    .filter((item) => item.name || item.identity || item.phone)
  if (!items.length) throw new Error(TEXT_NO_ITEMS)
  return items
}

export type MatchKind = 'matched' | 'conflict' | 'new'
export interface ImportMatch {
  item: ImportItem
  kind: MatchKind
  customer: Doc | null
  reason: string
}

const t = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const identitiesOf = (c: Doc) => [t(c.id_card), t(c.passport)].filter(Boolean).map(normaliseIdentity)
const idOf = (c: Doc) => t(c.customer_id) || t(c.id)

/** The match of one item among the customers found for it. */
export function matchItem(item: ImportItem, found: readonly Doc[]): ImportMatch {
  const unique = [...new Map(found.map((c) => [idOf(c), c])).values()]
  const identity = normaliseIdentity(item.identity)
  const differs = (c: Doc) => !!identity && identitiesOf(c).length > 0 && !identitiesOf(c).includes(identity)
  if (identity) {
    const byIdentity = unique.filter((c) => identitiesOf(c).includes(identity))
    if (byIdentity.length === 1) return { item, kind: 'matched', customer: byIdentity[0]!, reason: '按证件号匹配' }
    if (byIdentity.length > 1) return { item, kind: 'conflict', customer: null, reason: '证件号匹配到多位客户，请手动选择' }
  }
  const phone = normalisePhone(item.phone)
  if (phone) {
    const byPhone = unique.filter((c) => normalisePhone(t(c.phone)) === phone)
    if (byPhone.length === 1) {
      return differs(byPhone[0]!)
        ? { item, kind: 'new', customer: null, reason: '手机号相同但证件号不一致，按新客户处理' }
        : { item, kind: 'matched', customer: byPhone[0]!, reason: '按手机号匹配' }
    }
  }
  const name = item.name.trim()
  if (name) {
    const byName = unique.filter((c) => t(c.name) === name || t(c.customer_name) === name)
    if (byName.length === 1) {
      return differs(byName[0]!)
        ? { item, kind: 'new', customer: null, reason: '客户名相同但证件号不一致，按新客户处理' }
        : { item, kind: 'matched', customer: byName[0]!, reason: '按客户名匹配' }
    }
    if (byName.length > 1) return { item, kind: 'conflict', customer: null, reason: '客户名匹配到多位客户，请手动选择' }
  }
  return { item, kind: 'new', customer: null, reason: '未匹配到已有客户' }
}

export type CustomerLookup = (field: 'identity' | 'phone' | 'name', value: string) => Promise<Doc[]>

/** Every item matched, one after the other; each distinct field and value is asked once. */
export async function matchItems(items: readonly ImportItem[], lookup: CustomerLookup): Promise<ImportMatch[]> {
  const asked = new Map<string, Promise<Doc[]>>()
  const ask = (field: 'identity' | 'phone' | 'name', value: string) => {
    if (!value) return Promise.resolve([] as Doc[])
    const key = `${field}\u0000${value}`
    if (!asked.has(key)) asked.set(key, lookup(field, value))
    return asked.get(key)!
  }
  const out: ImportMatch[] = []
  for (const item of items) {
    const found = [
      ...(await ask('identity', normaliseIdentity(item.identity))),
      ...(await ask('phone', normalisePhone(item.phone))),
      ...(await ask('name', item.name.trim())),
    ]
    out.push(matchItem(item, found))
  }
  return out
}

export function importSummary(matches: readonly ImportMatch[]): { total: number; matched: number; created: number; conflicts: number; message: string } {
  const count = (k: MatchKind) => matches.filter((x) => x.kind === k).length
  const total = matches.length
  const matched = count('matched')
  const created = count('new')
  const conflicts = count('conflict')
  const message = conflicts
    ? `已导入 ${total} 行，其中 ${conflicts} 行需要人工确认客户`
    : `已导入 ${total} 行，匹配已有 ${matched} 行，新客户 ${created} 行`
  return { total, matched, created, conflicts, message }
}
