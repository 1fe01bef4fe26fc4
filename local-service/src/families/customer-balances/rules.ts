// Customer balances in integer fen: the amount a text names, the texts answers show, and the
// adjustment with its checks (no balance below zero, one adjustment per client_request_id).
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { validateBody } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';

export const BALANCES = 'customer-balances';
export const LEDGERS = 'customer-balance-ledgers';

/** Largest single adjustment: 9,999,999.99 yuan. */
export const MAX_ADJUSTMENT_CENTS = 999_999_999;

/** Fen as a decimal text with two places ("-12.50"). */
export function centsText(cents: number): string {
  const sign = cents < 0 ? '-' : '';
  const abs = Math.abs(cents);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

/** A typed amount ("12", "12.5", "12.50") as fen, read digit by digit; null when it is no amount. */
export function parseCents(text: string): number | null {
  const m = /^(\d{1,9})(?:\.(\d{1,2}))?$/.exec(text.trim());
  if (!m) return null;
  return Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
}

export function availableCents(db: DB, customerId: string): number {
  const value = getRecord(db, BALANCES, customerId)?.data.available_cents;
  return typeof value === 'number' && Number.isInteger(value) ? value : 0;
}

export function availableText(db: DB, customerId: string): string {
  return centsText(availableCents(db, customerId));
}

export function presentBalance(db: DB, customerId: string): Doc {
  const rec = getRecord(db, BALANCES, customerId);
  const cents = availableCents(db, customerId);
  return {
    customer_id: customerId,
    available: centsText(cents),
    available_cents: cents,
    frozen: '0.00',
    currency: 'CNY',
    updated_at: rec?.updated_at ?? null,
  };
}

export function presentLedger(data: Doc): Doc {
  return {
    ledger_id: data.ledger_id,
    id: data.ledger_id,
    customer_id: data.customer_id,
    ledger_type: data.ledger_type,
    delta: centsText(Number(data.delta_cents)),
    delta_cents: data.delta_cents,
    balance_after: centsText(Number(data.balance_after_cents)),
    balance_after_cents: data.balance_after_cents,
    reason: data.reason,
    operator_name: data.operator_name,
    client_request_id: data.client_request_id ?? '',
    created_at: data.created_at,
  };
}

/** The customer's ledger lines, newest first. */
export function ledgerLines(db: DB, customerId: string): Doc[] {
  return allRecords(db, LEDGERS)
    .filter((r) => r.data.customer_id === customerId)
    .map((r) => r.data)
    .reverse();
}

export type LedgerType = 'increase' | 'decrease' | 'refund' | 'reverse';

/**
 * Writes one ledger line and the new balance; refuses a balance below zero. Runs inside the
 * caller's transaction.
 */
export function book(
  db: DB,
  entry: { customerId: string; type: LedgerType; deltaCents: number; reason: string; operator: string; clientRequestId?: string; at?: string },
): Doc {
  const before = availableCents(db, entry.customerId);
  const after = before + entry.deltaCents;
  if (after < 0) throw new ApiError(400, `余额不足，当前可用余额 ${centsText(before)} 元`);
  const at = entry.at ?? new Date().toISOString();
  const existing = getRecord(db, BALANCES, entry.customerId);
  if (existing) updateRecord(db, BALANCES, entry.customerId, { ...existing.data, available_cents: after });
  else insertRecord(db, BALANCES, entry.customerId, { customer_id: entry.customerId, available_cents: after });
  const id = crypto.randomUUID();
  const line = {
    ledger_id: id,
    customer_id: entry.customerId,
    ledger_type: entry.type,
    delta_cents: entry.deltaCents,
    balance_after_cents: after,
    reason: entry.reason,
    operator_name: entry.operator,
    client_request_id: entry.clientRequestId ?? '',
    created_at: at,
  };
  insertRecord(db, LEDGERS, id, line);
  return line;
}

export interface Adjustment {
  direction: 'increase' | 'decrease';
  cents: number;
  reason: string;
  clientRequestId: string;
}

export function adjustmentFields(customerId: string, body: unknown): Adjustment {
  const input = validateBody('CustomerBalanceAdjustRequest', body, {
    customer_id: { type: 'string' },
    direction: { type: 'string', required: true, oneof: ['increase', 'decrease'] },
    amount: { type: 'string', required: true, max: 20 },
    reason: { type: 'string', required: true, max: 200 },
    client_request_id: { type: 'string', required: true, max: 128 },
  });
  if (input.customer_id && input.customer_id !== customerId) {
    throw new ApiError(400, '调整的客户与请求地址不一致', [{ field: 'customer_id', message: '客户不一致' }]);
  }
  const cents = parseCents(input.amount as string);
  if (cents === null) throw validationError('CustomerBalanceAdjustRequest', [{ field: 'amount', tag: 'numeric' }]);
  if (cents <= 0) throw new ApiError(400, '调整金额必须大于 0', [{ field: 'amount', message: '调整金额必须大于 0' }]);
  if (cents > MAX_ADJUSTMENT_CENTS) throw new ApiError(400, '单次调整金额不能超过 9999999.99 元', [{ field: 'amount', message: '金额过大' }]);
  return {
    direction: input.direction as Adjustment['direction'],
    cents,
    reason: input.reason as string,
    clientRequestId: input.client_request_id as string,
  };
}

/**
 * Applies an adjustment once: a repeat of the same client_request_id with the same content
 * answers the first result again without booking, one with other content is refused.
 */
export function adjust(db: DB, customerId: string, adjustment: Adjustment, operator: string): Doc {
  const delta = adjustment.direction === 'increase' ? adjustment.cents : -adjustment.cents;
  const earlier = allRecords(db, LEDGERS).find((r) => r.data.client_request_id === adjustment.clientRequestId)?.data;
  if (earlier) {
    const same = earlier.customer_id === customerId && earlier.delta_cents === delta && earlier.reason === adjustment.reason;
    if (!same) throw new ApiError(409, '该调整请求标识已用于其他调整，请重新打开调整窗口');
    return { customer_id: customerId, available: centsText(Number(earlier.balance_after_cents)), ledger: presentLedger(earlier), replayed: true };
  }
  const line = book(db, {
    customerId,
    type: adjustment.direction,
    deltaCents: delta,
    reason: adjustment.reason,
    operator,
    clientRequestId: adjustment.clientRequestId,
  });
  return { customer_id: customerId, available: centsText(Number(line.balance_after_cents)), ledger: presentLedger(line), replayed: false };
}
