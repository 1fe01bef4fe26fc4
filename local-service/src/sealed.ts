// Secrets the stand-in must keep (bank account numbers, identity document numbers) are stored sealed: AES-256-GCM with a
// fresh nonce per value, under a key kept in a file of its own beside the data file (mode 0600,
// made at the first start; a database in memory has a random key of its own). A keyed hash
// (HMAC-SHA-256 under a second key derived from the same file) stands for a number where two are
// compared. A value that does not open is an error, never read as clear text.
import crypto from 'node:crypto';
import fs from 'node:fs';
import type { DB } from './db.ts';

type Doc = Record<string, unknown>;

const PREFIX = 'sealed1:';
const NONCE_BYTES = 12;
const TAG_BYTES = 16;
/** What the meta row `seal_check` holds sealed: the key of a data file is checked on open. */
const CHECK_TEXT = 'mirovel-local-service sealed values';

interface Keys {
  seal: Buffer;
  hash: Buffer;
}

const keysOf = new WeakMap<DB, Keys>();

/** The key file of a data file. */
export const keyFileOf = (dataFile: string) => `${dataFile}.key`;

function derive(master: Buffer): Keys {
  const part = (info: string) => Buffer.from(crypto.hkdfSync('sha256', master, Buffer.alloc(0), info, 32));
  return { seal: part('seal'), hash: part('hash') };
}

function readKeyFile(file: string): Buffer {
  const mode = fs.statSync(file).mode & 0o777;
  if (mode & 0o077) throw new Error(`key file ${file} may be read by others (mode ${mode.toString(8)}); it must be 600`);
  const text = fs.readFileSync(file, 'utf8').trim();
  if (!/^[0-9a-f]{64}$/.test(text)) throw new Error(`key file ${file} holds no key`);
  return Buffer.from(text, 'hex');
}

function keys(db: DB): Keys {
  const k = keysOf.get(db);
  if (!k) throw new Error('no sealing key for this database');
  return k;
}

export function seal(db: DB, text: string): string {
  const nonce = crypto.randomBytes(NONCE_BYTES);
  const cipher = crypto.createCipheriv('aes-256-gcm', keys(db).seal, nonce);
  const body = Buffer.concat([cipher.update(text, 'utf8'), cipher.final()]);
  return PREFIX + Buffer.concat([nonce, cipher.getAuthTag(), body]).toString('base64url');
}

/** Bytes (a file's content) sealed like a text: nonce, tag, then the sealed bytes. */
export function sealBytes(db: DB, content: Buffer): Buffer {
  const nonce = crypto.randomBytes(NONCE_BYTES);
  const cipher = crypto.createCipheriv('aes-256-gcm', keys(db).seal, nonce);
  const body = Buffer.concat([cipher.update(content), cipher.final()]);
  return Buffer.concat([nonce, cipher.getAuthTag(), body]);
}

/** The bytes `sealBytes` sealed; bytes sealed under another key, or cut short, throw. */
export function openBytes(db: DB, raw: Buffer): Buffer {
  if (raw.length < NONCE_BYTES + TAG_BYTES) throw new Error('sealed content is cut short');
  const decipher = crypto.createDecipheriv('aes-256-gcm', keys(db).seal, raw.subarray(0, NONCE_BYTES));
  decipher.setAuthTag(raw.subarray(NONCE_BYTES, NONCE_BYTES + TAG_BYTES));
  try {
    return Buffer.concat([decipher.update(raw.subarray(NONCE_BYTES + TAG_BYTES)), decipher.final()]);
  } catch {
    throw new Error('sealed content does not open with this key');
  }
}

export const isSealed = (value: unknown): value is string => typeof value === 'string' && value.startsWith(PREFIX);

/** The text of a sealed value; anything else, or a value sealed under another key, throws. */
export function unseal(db: DB, value: unknown): string {
  if (!isSealed(value)) throw new Error('not a sealed value');
  const raw = Buffer.from(value.slice(PREFIX.length), 'base64url');
  if (raw.length < NONCE_BYTES + TAG_BYTES) throw new Error('a sealed value is cut short');
  const decipher = crypto.createDecipheriv('aes-256-gcm', keys(db).seal, raw.subarray(0, NONCE_BYTES));
  decipher.setAuthTag(raw.subarray(NONCE_BYTES, NONCE_BYTES + TAG_BYTES));
  try {
    return Buffer.concat([decipher.update(raw.subarray(NONCE_BYTES + TAG_BYTES)), decipher.final()]).toString('utf8');
  } catch {
    throw new Error('a sealed value does not open with this key');
  }
}

/** The keyed hash of a text (or bytes): equal texts, equal hashes; no text can be found from one without the key. */
export function keyedHash(db: DB, text: string | Buffer): string {
  return crypto.createHmac('sha256', keys(db).hash).update(text).digest('hex');
}

/**
 * Gives the database its key: a fresh one in memory; else the data file's key file, made on
 * first start. A data file whose sealed values the key does not open (another or a lost key
 * file) is refused.
 */
export function attachKey(db: DB, dataFile: string): void {
  const keyFile = keyFileOf(dataFile);
  const check = db.prepare("SELECT value FROM meta WHERE key = 'seal_check'").get() as { value: string } | undefined;
  let master: Buffer;
  if (dataFile === ':memory:') master = crypto.randomBytes(32);
  else if (fs.existsSync(keyFile)) master = readKeyFile(keyFile);
  else if (check) throw new Error(`the key file ${keyFile} of ${dataFile} is missing: its sealed values cannot be opened`);
  else {
    master = crypto.randomBytes(32);
    fs.writeFileSync(keyFile, `${master.toString('hex')}\n`, { mode: 0o600, flag: 'wx' });
  }
  keysOf.set(db, derive(master));
  if (!check) {
    db.prepare("INSERT INTO meta (key, value) VALUES ('seal_check', ?)").run(seal(db, CHECK_TEXT));
    return;
  }
  let opened = '';
  try {
    opened = unseal(db, check.value);
  } catch {
    // fall through to the refusal below
  }
  if (opened !== CHECK_TEXT) {
    keysOf.delete(db);
    throw new Error(`the key file ${keyFile} does not open the sealed values of ${dataFile}`);
  }
}

/**
 * A secret field as stored: `<field>_sealed` (empty for an empty value) and, when `hashed`,
 * `<field>_hash` for comparing; the clear field itself is never stored.
 */
export function sealedField(db: DB, field: string, text: string, hashed = false): Doc {
  return {
    [`${field}_sealed`]: text === '' ? '' : seal(db, text),
    ...(hashed ? { [`${field}_hash`]: text === '' ? '' : keyedHash(db, text) } : {}),
  };
}

/** The text of a stored secret field; one kept in the clear or not sealed at all is an error. */
export function openedField(db: DB, doc: Doc, field: string): string {
  if (field in doc) throw new Error(`${field} is stored in the clear`);
  const value = doc[`${field}_sealed`];
  return value === '' ? '' : unseal(db, value);
}

/** A record as answered: without the stored forms of its secret field. */
export function withoutSealed(doc: Doc, field: string): Doc {
  const { [`${field}_sealed`]: _sealed, [`${field}_hash`]: _hash, ...rest } = doc;
  return rest;
}


/** Identity document numbers compare without blanks and hyphens, in upper case. */
export const identityKey = (v: unknown) => (typeof v === 'string' ? v : '').replace(/[\s-]/g, '').toUpperCase();

/** The keyed hash an identity number is compared by; empty for a number that is empty once compared. */
export function identityHash(db: DB, text: string): string {
  const key = identityKey(text);
  return key === '' ? '' : keyedHash(db, key);
}

// Identity numbers are read on every list of customers and orders: an opened value is kept in
// memory (never on disk) by its sealed text, so that a list opens each value once per process.
const openedOf = new WeakMap<DB, Map<string, string>>();
const MAX_KEPT_OPENED = 200_000;

function openKept(db: DB, value: unknown): string {
  let kept = openedOf.get(db);
  if (!kept) openedOf.set(db, (kept = new Map()));
  const known = typeof value === 'string' ? kept.get(value) : undefined;
  if (known !== undefined) return known;
  const text = unseal(db, value);
  if (kept.size >= MAX_KEPT_OPENED) kept.clear();
  kept.set(value as string, text);
  return text;
}

/**
 * Where a record keeps identity numbers: field names from the record down to the number, a name
 * ending in `[]` for each element of a list (`tourists[]`, `id_card`).
 */
export type IdentityPath = readonly string[];

const isDoc = (v: unknown): v is Doc => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The object a path of containers leads to, rewritten by `at`; the others as they were. */
function rewrite(value: unknown, containers: readonly string[], at: (container: Doc) => Doc): unknown {
  if (!isDoc(value)) return value;
  if (containers.length === 0) return at(value);
  const [head, ...rest] = containers as [string, ...string[]];
  const list = head.endsWith('[]');
  const key = list ? head.slice(0, -2) : head;
  if (!(key in value)) return value;
  const inner = value[key];
  const next = list ? (Array.isArray(inner) ? inner.map((v) => rewrite(v, rest, at)) : inner) : rewrite(inner, rest, at);
  // the field keeps its place among the others: answers list them as before
  return next === inner ? value : { ...value, [key]: next };
}

/** The paths by the object that holds the numbers: its path and the numbers' fields. */
const groupsOf = new WeakMap<readonly IdentityPath[], { containers: string[]; fields: string[] }[]>();
const byContainer = (paths: readonly IdentityPath[]) => {
  const known = groupsOf.get(paths);
  if (known) return known;
  const groups = new Map<string, { containers: string[]; fields: string[] }>();
  for (const path of paths) {
    const containers = path.slice(0, -1);
    const key = containers.join('.');
    const group = groups.get(key) ?? { containers, fields: [] };
    group.fields.push(path[path.length - 1]!);
    groups.set(key, group);
  }
  const out = [...groups.values()];
  groupsOf.set(paths, out);
  return out;
};

/**
 * A document with the identity numbers at the paths in their stored form: `<field>_sealed` and
 * `<field>_hash` (the identity hash) where `<field>` was; `onSealed` hears of each number sealed.
 * A value that is no text (absent, null) stays as it is.
 */
export function sealIdentities(db: DB, doc: Doc, paths: readonly IdentityPath[], onSealed: () => void = () => {}): Doc {
  return byContainer(paths).reduce<Doc>((d, { containers, fields }) => rewrite(d, containers, (c) => {
    if (!fields.some((f) => typeof c[f] === 'string')) return c;
    const out: Doc = {};
    for (const [k, v] of Object.entries(c)) {
      if (fields.includes(k) && typeof v === 'string') {
        onSealed();
        out[`${k}_sealed`] = v === '' ? '' : seal(db, v);
        out[`${k}_hash`] = identityHash(db, v);
      } else if (!fields.some((f) => typeof c[f] === 'string' && (k === `${f}_sealed` || k === `${f}_hash`))) out[k] = v;
    }
    return out;
  }) as Doc, doc);
}

/** A stored document with its identity numbers opened, in the places they were written at. */
export function openIdentities(db: DB, doc: Doc, paths: readonly IdentityPath[]): Doc {
  return byContainer(paths).reduce<Doc>((d, { containers, fields }) => rewrite(d, containers, (c) => {
    if (!fields.some((f) => `${f}_sealed` in c)) return c;
    const out: Doc = {};
    for (const [k, v] of Object.entries(c)) {
      const field = k.endsWith('_sealed') ? k.slice(0, -7) : k.endsWith('_hash') ? k.slice(0, -5) : '';
      if (field === '' || !fields.includes(field)) out[k] = v;
      else if (k.endsWith('_sealed')) out[field] = v === '' ? '' : openKept(db, v);
    }
    return out;
  }) as Doc, doc);
}
