// Test control: payables management's side of a claim (approve, reject, pay) and scripted
// voucher scans for the next uploads.
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { getRecord, updateRecord } from '../../records.ts';
import { PAYABLE_BILLS } from '../finance/rules.ts';
import { queueScanScript } from '../files/rules.ts';
import { CLAIMS, paymentFields, presentClaim } from './rules.ts';

type Body = Record<string, unknown>;

function move(db: DB, body: Body, change: (claim: Body) => Body): Body {
  const rec = getRecord(db, CLAIMS, String(body.claim_id ?? ''));
  if (!rec) throw new ApiError(404, 'claim not found');
  const out = updateRecord(db, CLAIMS, rec.id, { ...rec.data, ...change(rec.data) });
  if (typeof out === 'string') throw new ApiError(409, out);
  return presentClaim(db, out);
}

const bill = (db: DB, claim: Body) => (typeof claim.generated_payable_bill_id === 'string' ? getRecord(db, PAYABLE_BILLS, claim.generated_payable_bill_id) : undefined);

export const approveClaim = (db: DB, body: Body) =>
  move(db, body, (c) => ({ approved_amount: Number(body.approved_amount ?? c.requested_amount) || 0, review_remark: String(body.remark ?? '') }));

export const rejectClaim = (db: DB, body: Body) =>
  move(db, body, (c) => {
    const b = bill(db, c);
    if (b) updateRecord(db, PAYABLE_BILLS, b.id, { ...b.data, status: 'voided', outstanding_amount: 0 });
    return { status: 'rejected', review_remark: String(body.remark ?? '资料不全') };
  });

/** A payment on the claim's payable: the claim's paid sum and payment state follow. */
export const payClaim = (db: DB, body: Body) =>
  move(db, body, (c) => {
    const fields = paymentFields(c, (Number(c.paid_amount) || 0) + (Number(body.amount) || 0));
    const b = bill(db, c);
    if (b) {
      const due = Number(b.data.confirmed_amount) || 0;
      updateRecord(db, PAYABLE_BILLS, b.id, { ...b.data, paid_amount: fields.paid_amount, outstanding_amount: Math.max(0, due - Number(fields.paid_amount)), status: fields.payment_status === 'paid' ? 'paid' : b.data.status });
    }
    return { ...fields, payment_operator_name: String(body.operator ?? '李静') };
  });

export function scanScript(db: DB, body: Body): Body {
  const states = Array.isArray(body.states) ? body.states.map(String) : [];
  if (states.length === 0) throw new ApiError(400, 'states required');
  queueScanScript(db, states, body.field === 'status' ? 'status' : 'scan_status');
  return { queued: states.length };
}
