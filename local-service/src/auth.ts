import crypto from 'node:crypto';
import { promisify } from 'node:util';
import type { DB } from './db.ts';
import { nowISO } from './db.ts';
import { ApiError } from './http/envelope.ts';
import { TEST_PASSWORD_COST } from './config.ts';

const scrypt = promisify(crypto.scrypt) as (
  password: crypto.BinaryLike,
  salt: crypto.BinaryLike,
  keylen: number,
  options: crypto.ScryptOptions,
) => Promise<Buffer>;

const r = 8;
const p = 1;
const KEYLEN = 32;
const maxmem = 64 * 1024 * 1024;

/** A new hash at 2^cost (the service's `passwordCost`); a stored hash keeps the cost it was made with. */
export async function hashPassword(password: string, cost: number): Promise<string> {
  if (!Number.isInteger(cost) || cost < TEST_PASSWORD_COST || cost > 20) throw new Error(`password cost out of range: ${cost}`);
  const N = 2 ** cost;
  const salt = crypto.randomBytes(16);
  const key = await scrypt(password.normalize('NFC'), salt, KEYLEN, { N, r, p, maxmem });
  return `scrypt$${N}$${r}$${p}$${salt.toString('base64')}$${key.toString('base64')}`;
}

export async function verifyPassword(password: string, stored: string): Promise<boolean> {
  const parts = stored.split('$');
  if (parts.length !== 6 || parts[0] !== 'scrypt') return false;
  const [, n, rr, pp, saltB64, keyB64] = parts;
  const expected = Buffer.from(keyB64, 'base64');
  const key = await scrypt(password.normalize('NFC'), Buffer.from(saltB64, 'base64'), expected.length, {
    N: Number(n),
    r: Number(rr),
    p: Number(pp),
    maxmem,
  });
  return crypto.timingSafeEqual(key, expected);
}

const dummyHashes = new Map<number, Promise<string>>();
/** A hash to check against when the user name is unknown, so both cases take as long. */
export function dummyPasswordHash(cost: number): Promise<string> {
  let hash = dummyHashes.get(cost);
  if (!hash) dummyHashes.set(cost, (hash = hashPassword(crypto.randomBytes(12).toString('hex'), cost)));
  return hash;
}

export const hashToken = (token: string) => crypto.createHash('sha256').update(token, 'utf8').digest('hex');

export function issueToken(db: DB, userId: string, clientType: string, ttlSeconds: number): { token: string; expiresAt: Date } {
  const token = crypto.randomBytes(32).toString('base64url');
  const expiresAt = new Date(Date.now() + ttlSeconds * 1000);
  db.prepare(
    'INSERT INTO tokens (token_hash, user_id, client_type, created_at, expires_at) VALUES (?, ?, ?, ?, ?)',
  ).run(hashToken(token), userId, clientType, nowISO(), expiresAt.getTime());
  return { token, expiresAt };
}

export function revokeToken(db: DB, token: string): void {
  db.prepare('UPDATE tokens SET revoked = 1 WHERE token_hash = ?').run(hashToken(token));
}

/** Every token, or every token of one user, stops working. Gives how many were live. */
export function revokeAllTokens(db: DB, userId?: string): number {
  const res = userId
    ? db.prepare('UPDATE tokens SET revoked = 1 WHERE user_id = ? AND revoked = 0').run(userId)
    : db.prepare('UPDATE tokens SET revoked = 1 WHERE revoked = 0').run();
  return res.changes;
}

export function bearerToken(header: string | undefined): string | undefined {
  if (!header) return undefined;
  const m = /^\s*Bearer\s+(\S+)\s*$/i.exec(header);
  return m ? m[1] : undefined;
}

/** The user a request speaks for; 401 when the token is missing, unknown, revoked or expired. */
export function userIdForToken(db: DB, token: string | undefined): string {
  if (!token) throw new ApiError(401, '未登录或登录已过期，请重新登录');
  const row = db
    .prepare('SELECT user_id, expires_at, revoked FROM tokens WHERE token_hash = ?')
    .get(hashToken(token)) as { user_id: string; expires_at: number; revoked: number } | undefined;
  if (!row || row.revoked) throw new ApiError(401, '登录已过期，请重新登录');
  if (row.expires_at <= Date.now()) throw new ApiError(401, '登录已过期，请重新登录');
  return row.user_id;
}
