import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { attachKey } from './sealed.ts';

export type DB = Database.Database;

const SCHEMA_VERSION = 1;

const schema = `
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
-- Every family that is "a list of records" keeps its records here as JSON.
CREATE TABLE IF NOT EXISTS records (
  collection TEXT NOT NULL,
  id TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  seq INTEGER NOT NULL,
  data TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (collection, id)
);
CREATE INDEX IF NOT EXISTS records_by_seq ON records (collection, seq);
CREATE TABLE IF NOT EXISTS users (
  user_id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  real_name TEXT NOT NULL DEFAULT '',
  employee_id TEXT,
  phone TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  role_id TEXT NOT NULL,
  is_root INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  store_id TEXT,
  department_id TEXT,
  created_at TEXT NOT NULL,
  -- 0: the profile answers no permission codes of its own (the role record still has them).
  profile_codes INTEGER NOT NULL DEFAULT 1
);
-- Only the SHA-256 of a token is kept; the token itself exists only in the client.
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  client_type TEXT NOT NULL,
  created_at TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS tokens_by_user ON tokens (user_id);
CREATE TABLE IF NOT EXISTS files (
  file_id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  original_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  scene TEXT,
  scan_status TEXT,
  scan_ready_at INTEGER,
  owner_user_id TEXT,
  parent_file_id TEXT,
  page INTEGER,
  content BLOB NOT NULL,
  created_at TEXT NOT NULL,
  sealed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS idempotency (
  user_id TEXT NOT NULL,
  key TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  state TEXT NOT NULL,
  status INTEGER,
  response TEXT,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, key)
);
`;

export function openDatabase(file: string): DB {
  if (file !== ':memory:') fs.mkdirSync(path.dirname(file), { recursive: true });
  const db = new Database(file);
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.exec(schema);
  // Data files written before the column existed.
  const columns = db.prepare('PRAGMA table_info(users)').all() as { name: string }[];
  if (!columns.some((c) => c.name === 'profile_codes')) {
    db.exec('ALTER TABLE users ADD COLUMN profile_codes INTEGER NOT NULL DEFAULT 1');
  }
  const fileColumns = db.prepare('PRAGMA table_info(files)').all() as { name: string }[];
  if (!fileColumns.some((c) => c.name === 'sealed')) db.exec('ALTER TABLE files ADD COLUMN sealed INTEGER NOT NULL DEFAULT 0');
  const row = db.prepare('SELECT value FROM meta WHERE key = ?').get('schema_version') as { value: string } | undefined;
  if (!row) db.prepare('INSERT INTO meta (key, value) VALUES (?, ?)').run('schema_version', String(SCHEMA_VERSION));
  else if (Number(row.value) > SCHEMA_VERSION) {
    db.close();
    throw new Error(`data file ${file} was written by a newer stand-in (schema ${row.value})`);
  }
  try {
    attachKey(db, file);
  } catch (e) {
    db.close();
    throw e;
  }
  return db;
}

/** A copy of the database's tables, kept in the same connection, to go back to. */
export interface Snapshot {
  restore(): void;
}

const SNAPSHOT_SCHEMA = 'seed_snapshot';

/**
 * Copies every table into an attached in-memory schema. Restoring copies them back into the
 * same connection, so everything holding `db` keeps working; rows keep their order.
 */
export function takeSnapshot(db: DB): Snapshot {
  const attached = (db.pragma('database_list') as { name: string }[]).some((d) => d.name === SNAPSHOT_SCHEMA);
  if (!attached) db.prepare(`ATTACH DATABASE ':memory:' AS ${SNAPSHOT_SCHEMA}`).run();
  const tables = (db.prepare("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name").all() as { name: string }[])
    .map((t) => `"${t.name.replace(/"/g, '""')}"`);
  db.transaction(() => {
    for (const t of tables) {
      db.prepare(`DROP TABLE IF EXISTS ${SNAPSHOT_SCHEMA}.${t}`).run();
      db.prepare(`CREATE TABLE ${SNAPSHOT_SCHEMA}.${t} AS SELECT * FROM main.${t}`).run();
    }
  })();
  const restore = db.transaction(() => {
    for (const t of tables) {
      db.prepare(`DELETE FROM main.${t}`).run();
      db.prepare(`INSERT INTO main.${t} SELECT * FROM ${SNAPSHOT_SCHEMA}.${t}`).run();
    }
  });
  return { restore: () => restore() };
}

/** Empties every table (test-control reset); the schema stays. */
export function wipe(db: DB): void {
  db.transaction(() => {
    for (const t of ['records', 'users', 'tokens', 'files', 'idempotency']) db.prepare(`DELETE FROM ${t}`).run();
    // the check of the sealing key stays: the key file is the data file's for good
    db.prepare("DELETE FROM meta WHERE key NOT IN ('schema_version', 'seal_check')").run();
  })();
}

export const nowISO = () => new Date().toISOString();

const keptValues = new WeakMap<DB, Map<string, { stamp: string; value: unknown }>>();

/**
 * What `build` makes of the database, kept until the database next changes (a write on this
 * connection or a commit on another): a list read page by page then costs its filter, not a read of
 * every record again. Inside a transaction, whose writes may still be undone, built and not kept.
 * What is kept is frozen all through: every caller shares it, and a change in place would throw
 * instead of showing in the next caller's answer.
 */
export function untilChanged<T>(db: DB, key: string, build: () => T): T {
  const stamp = `${String(db.pragma('data_version', { simple: true }))}:${String(db.prepare('SELECT total_changes()').pluck().get())}`;
  let kept = keptValues.get(db);
  const hit = kept?.get(key);
  if (hit && hit.stamp === stamp && !db.inTransaction) return hit.value as T;
  const value = deepFreeze(build());
  if (!db.inTransaction) {
    if (!kept) keptValues.set(db, (kept = new Map()));
    kept.set(key, { stamp, value });
  }
  return value;
}

function deepFreeze<T>(value: T): T {
  if (value && typeof value === 'object') {
    Object.freeze(value);
    for (const member of Object.values(value)) deepFreeze(member);
  }
  return value;
}
