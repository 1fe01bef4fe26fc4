// Voucher tickets: random, for one claim's file, valid five minutes. Kept in memory per stand-in.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';

export const TICKET_TTL_MS = 5 * 60 * 1000;
interface Ticket {
  claimId: string;
  fileId: string;
  userId: string;
  expires: number;
}
const tickets = new WeakMap<DB, Map<string, Ticket>>();

export function issueTicket(db: DB, t: Omit<Ticket, 'expires'>): string {
  const map = tickets.get(db) ?? new Map<string, Ticket>();
  tickets.set(db, map);
  for (const [k, v] of map) if (v.expires < Date.now()) map.delete(k);
  const token = crypto.randomBytes(24).toString('base64url');
  map.set(token, { ...t, expires: Date.now() + TICKET_TTL_MS });
  return token;
}

export function readTicket(db: DB, token: string): Ticket | undefined {
  const t = tickets.get(db)?.get(token);
  return t && t.expires >= Date.now() ? t : undefined;
}

export const clearTickets = (db: DB) => tickets.delete(db);
