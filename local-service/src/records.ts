// Record storage shared by every collection family: one JSON document per record,
// with a version that rises on every write.
import type { DB } from './db.ts';
import { nowISO } from './db.ts';
import { identityHash, openIdentities, sealedField, sealIdentities, type IdentityPath } from './sealed.ts';
import { SENSITIVE_FIELDS } from './families/wechat-merchant/sensitive.ts';

export type Doc = Record<string, unknown>;

export interface StoredRecord {
  id: string;
  version: number;
  data: Doc;
  created_at: string;
  updated_at: string;
}

interface Row {
  id: string;
  version: number;
  data: string;
  created_at: string;
  updated_at: string;
}

/**
 * Identity document numbers of people, by collection: stored sealed with their identity hash
 * wherever they are written, and read back whole (every answer that showed them still does).
 */
const IDENTITY_NUMBERS: Record<string, readonly IdentityPath[]> = {
  customers: [['id_card'], ['passport']],
  'customer-relatives': [['id_card'], ['passport']],
  orders: [['customer_id_card'], ['tourists[]', 'id_card'], ['tourists[]', 'passport']],
  'departure-roster': [['id_card']],
  employees: [['id_card']],
  // every field of the draft that is never answered back: card and bank numbers, names, licence, phones, e-mail
  wechat_merchant_applications: SENSITIVE_FIELDS.map(([group, field]) => ['payload', group, field]),
};

const stored = (db: DB, collection: string, data: Doc): string => {
  const paths = IDENTITY_NUMBERS[collection];
  return JSON.stringify(paths ? sealIdentities(db, data, paths) : data);
};

const toRecord = (db: DB, collection: string) => (row: Row): StoredRecord => {
  const data = JSON.parse(row.data) as Doc;
  const paths = IDENTITY_NUMBERS[collection];
  return {
    id: row.id,
    version: row.version,
    data: paths ? openIdentities(db, data, paths) : data,
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
};

/** Field names reach SQL only through json paths built here, and only when they look like names. */
export function jsonPath(field: string): string {
  if (!/^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*$/.test(field)) {
    throw new Error(`not a field name: ${field}`);
  }
  return `$.${field}`;
}

export function getRecord(db: DB, collection: string, id: string): StoredRecord | undefined {
  const row = db
    .prepare('SELECT id, version, data, created_at, updated_at FROM records WHERE collection = ? AND id = ?')
    .get(collection, id) as Row | undefined;
  return row ? toRecord(db, collection)(row) : undefined;
}

export function allRecords(db: DB, collection: string): StoredRecord[] {
  return (
    db
      .prepare('SELECT id, version, data, created_at, updated_at FROM records WHERE collection = ? ORDER BY seq')
      .all(collection) as Row[]
  ).map(toRecord(db, collection));
}

/** Whether another record of the collection holds the value in the field (trimmed, case ignored): a code or name a page or an import finds a record by names one record. */
export function valueTaken(db: DB, collection: string, field: string, value: string, exceptId = ''): boolean {
  const wanted = value.trim().toLowerCase();
  return wanted !== '' && allRecords(db, collection).some((r) => r.id !== exceptId && String(r.data[field] ?? '').trim().toLowerCase() === wanted);
}

export interface Condition {
  sql: string;
  params: unknown[];
}

export interface QueryOptions {
  where: Condition[];
  orderBy: { field: string; dir: 'asc' | 'desc' }[];
  limit?: number;
  offset?: number;
}

export function queryRecords(db: DB, collection: string, q: QueryOptions): { rows: StoredRecord[]; total: number } {
  const where = ['collection = ?', ...q.where.map((c) => `(${c.sql})`)].join(' AND ');
  const params = [collection, ...q.where.flatMap((c) => c.params)];
  const total = (db.prepare(`SELECT COUNT(*) AS n FROM records WHERE ${where}`).get(...params) as { n: number }).n;
  const order = [
    ...q.orderBy.map((o) => `json_extract(data, '${jsonPath(o.field)}') ${o.dir === 'desc' ? 'DESC' : 'ASC'}`),
    'seq ASC',
  ].join(', ');
  let sql = `SELECT id, version, data, created_at, updated_at FROM records WHERE ${where} ORDER BY ${order}`;
  const tail: unknown[] = [];
  if (q.limit !== undefined) {
    sql += ' LIMIT ? OFFSET ?';
    tail.push(q.limit, q.offset ?? 0);
  }
  const rows = (db.prepare(sql).all(...params, ...tail) as Row[]).map(toRecord(db, collection));
  return { rows, total };
}

export function insertRecord(db: DB, collection: string, id: string, data: Doc): StoredRecord {
  const now = nowISO();
  const seq =
    ((db.prepare('SELECT MAX(seq) AS s FROM records WHERE collection = ?').get(collection) as { s: number | null }).s ??
      0) + 1;
  db.prepare(
    'INSERT INTO records (collection, id, version, seq, data, created_at, updated_at) VALUES (?, ?, 1, ?, ?, ?, ?)',
  ).run(collection, id, seq, stored(db, collection, data), now, now);
  return { id, version: 1, data, created_at: now, updated_at: now };
}

/** Writes a new state; with `expectedVersion` only when the record still has that version. */
export function updateRecord(
  db: DB,
  collection: string,
  id: string,
  data: Doc,
  expectedVersion?: number,
): StoredRecord | 'missing' | 'conflict' {
  const now = nowISO();
  const current = getRecord(db, collection, id);
  if (!current) return 'missing';
  if (expectedVersion !== undefined && current.version !== expectedVersion) return 'conflict';
  db.prepare(
    'UPDATE records SET data = ?, version = version + 1, updated_at = ? WHERE collection = ? AND id = ? AND version = ?',
  ).run(stored(db, collection, data), now, collection, id, current.version);
  return { ...current, version: current.version + 1, data, updated_at: now };
}

export function deleteRecord(db: DB, collection: string, id: string): boolean {
  return db.prepare('DELETE FROM records WHERE collection = ? AND id = ?').run(collection, id).changes > 0;
}

/**
 * Seals the field wherever a data file written before sealing holds it in the clear, with what
 * `derived` makes of the clear text (a mask, the last digits); versions stay as they were.
 */
export function sealClearField(db: DB, collection: string, field: string, options: { hashed?: boolean; derived?: (text: string) => Doc } = {}): number {
  let sealed = 0;
  for (const rec of allRecords(db, collection)) {
    const clear = rec.data[field];
    if (clear === undefined) continue;
    const { [field]: _clear, ...rest } = rec.data;
    const text = typeof clear === 'string' ? clear : String(clear ?? '');
    const data = { ...rest, ...(options.derived?.(text) ?? {}), ...sealedField(db, field, text, options.hashed) };
    db.prepare('UPDATE records SET data = ? WHERE collection = ? AND id = ?').run(stored(db, collection, data), collection, rec.id);
    sealed++;
  }
  return sealed;
}

/**
 * Ids of the records whose identity number in one of the (top-level) fields is the text, blanks,
 * hyphens and case aside: found by the identity hash, no number opened.
 */
export function idsWithIdentity(db: DB, collection: string, fields: readonly string[], text: string): Set<string> {
  const hash = identityHash(db, text);
  if (!hash || fields.length === 0) return new Set();
  const either = fields.map((f) => `json_extract(data, '${jsonPath(`${f}_hash`)}') = ?`).join(' OR ');
  const rows = db.prepare(`SELECT id FROM records WHERE collection = ? AND (${either})`).all(collection, ...fields.map(() => hash)) as { id: string }[];
  return new Set(rows.map((r) => r.id));
}

/** Seals the identity numbers a data file of an earlier stand-in holds in the clear; versions stay as they were. */
export function sealClearIdentities(db: DB): number {
  let rewritten = 0;
  const update = db.prepare('UPDATE records SET data = ? WHERE collection = ? AND id = ?');
  for (const [collection, paths] of Object.entries(IDENTITY_NUMBERS)) {
    for (const row of db.prepare('SELECT id, data FROM records WHERE collection = ?').all(collection) as { id: string; data: string }[]) {
      let sealed = 0;
      const data = sealIdentities(db, JSON.parse(row.data) as Doc, paths, () => sealed++);
      if (sealed === 0) continue;
      update.run(JSON.stringify(data), collection, row.id);
      rewritten++;
    }
  }
  return rewritten;
}
