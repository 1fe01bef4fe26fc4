// Readable record numbers (`TO202612170001`): a prefix, the agency's day and a running
// number. One counter per prefix and day lives in `meta`, so a number is never handed out
// twice: not after the record that held it was deleted, not to two records written in the
// same millisecond. Numbers some record already holds (seeded ones) are stepped over.
import type { DB } from './db.ts';
import { shanghaiDate } from './dates.ts';

export interface NumberShape {
  /** Digits of the running number (default 4). */
  width?: number;
  /** The day part (default today in Asia/Shanghai); '' for none. */
  day?: string;
  /** Whether a number is already held by a record. */
  taken?: (candidate: string) => boolean;
}

/** The next number of a series; call it inside the transaction that stores it. */
export function nextNumber(db: DB, prefix: string, shape: NumberShape = {}): string {
  const day = shape.day ?? shanghaiDate().replace(/-/g, '');
  const width = shape.width ?? 4;
  const key = `number:${prefix}${day}`;
  const row = db.prepare('SELECT value FROM meta WHERE key = ?').get(key) as { value: string } | undefined;
  let n = (Number(row?.value) || 0) + 1;
  const format = (i: number) => `${prefix}${day}${String(i).padStart(width, '0')}`;
  while (shape.taken?.(format(n))) n++;
  db.prepare('INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value').run(key, String(n));
  return format(n);
}

/** A `taken` test over the values one field holds across some records. */
export function heldBy(records: readonly { data: Record<string, unknown> }[], field: string): (candidate: string) => boolean {
  const held = new Set(records.map((r) => String(r.data[field] ?? '')));
  return (candidate) => held.has(candidate);
}
