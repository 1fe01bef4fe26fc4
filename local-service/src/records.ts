// Record storage shared by every collection family: one JSON document per record,
// with a version that rises on every write.
import type { DB } from './db.ts';
import { nowISO } from './db.ts';
import { sealedField } from './sealed.ts';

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

const toRecord = (row: Row): StoredRecord => ({
  id: row.id,
  version: row.version,
  data: JSON.parse(row.data) as Doc,
  created_at: row.created_at,
  updated_at: row.updated_at,
});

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
  return row ? toRecord(row) : undefined;
}

export function allRecords(db: DB, collection: string): StoredRecord[] {
  return (
    db
      .prepare('SELECT id, version, data, created_at, updated_at FROM records WHERE collection = ? ORDER BY seq')
      .all(collection) as Row[]
  ).map(toRecord);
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
  const rows = (db.prepare(sql).all(...params, ...tail) as Row[]).map(toRecord);
  return { rows, total };
}

export function insertRecord(db: DB, collection: string, id: string, data: Doc): StoredRecord {
  const now = nowISO();
  const seq =
    ((db.prepare('SELECT MAX(seq) AS s FROM records WHERE collection = ?').get(collection) as { s: number | null }).s ??
      0) + 1;
  db.prepare(
    'INSERT INTO records (collection, id, version, seq, data, created_at, updated_at) VALUES (?, ?, 1, ?, ?, ?, ?)',
  ).run(collection, id, seq, JSON.stringify(data), now, now);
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
  ).run(JSON.stringify(data), now, collection, id, current.version);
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
    db.prepare('UPDATE records SET data = ? WHERE collection = ? AND id = ?').run(JSON.stringify(data), collection, rec.id);
    sealed++;
  }
  return sealed;
}
