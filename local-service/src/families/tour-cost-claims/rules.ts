// Cost claims (成本报账) of a departure or of a scattered-tour order: the body's checks, the
// vouchers (the caller's own clean files of the claim scene), the suspected-duplicate rule of
// order claims, and what a payment of the claim's payable does to it.
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { getRecord, sealClearField, type Doc, type StoredRecord } from '../../records.ts';
import { openedField, sealedField, withoutSealed } from '../../sealed.ts';
import { scanStatus, type FileRow } from '../files/rules.ts';

export const CLAIMS = 'tour-cost-claims';
export const CLAIM_SCENE = 'tour_cost_claim_business';
export const CATEGORIES = ['tour_fee', 'guide', 'meal', 'hotel', 'vehicle', 'flight', 'high_speed_rail', 'train', 'ticket', 'insurance', 'ground_agent', 'other'] as const;
/** States a claim may be edited and submitted from. */
export const EDITABLE = ['draft', 'rejected', 'withdrawn'];
/** Claims that still count against a new one of the same order. */
const ACTIVE = ['draft', 'pending_finance', 'approved'];
/** The temporary payee's bank account number: stored sealed, answered whole to who may read the claim (its form edits it). */
const PAYEE_ACCOUNT_NO = 'temporary_payee_bank_account_no';
export const DUPLICATE_MESSAGE = '系统检测到疑似重复的成本报账，请确认原因后再次提交';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const money = (v: unknown) => Math.round(Number(v) * 100) / 100;

export const bodyRules = {
  store_id: { type: 'string', max: 64 },
  store_name_snapshot: { type: 'string', max: 200 },
  departure_id: { type: 'string', max: 64 },
  order_id: { type: 'string', max: 64 },
  expense_category: { type: 'string', required: true, oneof: CATEGORIES },
  cost_source: { type: 'string', required: true, oneof: ['additional_cost', 'existing_payable'] },
  payable_bill_id: { type: 'string', max: 64 },
  payee_type: { type: 'string', required: true, oneof: ['supplier', 'temporary'] },
  supplier_id: { type: 'string', max: 64 },
  requested_account_id: { type: 'string', max: 64 },
  payee_name: { type: 'string', max: 200 },
  temporary_payee_contact_person: { type: 'string', max: 100 },
  temporary_payee_contact_phone: { type: 'string', max: 20 },
  temporary_payee_bank_name: { type: 'string', max: 100 },
  temporary_payee_bank_account_no: { type: 'string', max: 64 },
  requested_amount: { type: 'money', required: true, min: 0.01, max: 100_000_000 },
  expense_date: { type: 'datetime', wallTime: true, required: true },
  expected_payment_date: { type: 'datetime', wallTime: true },
  description: { type: 'string', required: true, min: 2, max: 500 },
  remark: { type: 'string', max: 500 },
  business_attachments: { type: 'array', required: true, min: 1, max: 20 },
  idempotency_key: { type: 'string', max: 200 },
  version: { type: 'integer', min: 0 },
  duplicate_warning_acknowledged: { type: 'boolean' },
  duplicate_warning_reason: { type: 'string', max: 500 },
} as const;

/** The vouchers as stored: each the caller's own file of the claim scene that passed its scan. */
export function checkVouchers(db: DB, list: unknown[], ownerId: string): Doc[] {
  return list.map((entry) => {
    const id = entry && typeof entry === 'object' ? text((entry as Doc).file_id) : '';
    const row = id
      ? (db.prepare("SELECT file_id, kind, original_name, content_type, size, scene, scan_status, scan_ready_at, created_at, owner_user_id FROM files WHERE file_id = ? AND kind = 'controlled'").get(id) as (FileRow & { owner_user_id: string }) | undefined)
      : undefined;
    if (!row || row.scene !== CLAIM_SCENE || row.owner_user_id !== ownerId) throw new ApiError(400, '业务凭证不存在或不属于当前账号，请重新上传');
    if (scanStatus(db, row) !== 'clean') throw new ApiError(400, '业务凭证未通过安全扫描，请重新上传');
    return { file_id: row.file_id, file_name: row.original_name, original_name: row.original_name, content_type: row.content_type, size: row.size };
  });
}

/** The stored claim fields of a checked body (what the departure or order, store and payee name). */
export function claimFields(db: DB, input: Doc, vouchers: Doc[]): Doc {
  const departureId = text(input.departure_id);
  const orderId = text(input.order_id);
  if (!departureId === !orderId) throw new ApiError(400, '成本报账须关联一个团期或一个订单');
  if (departureId && !getRecord(db, 'tour-departures', departureId)) throw new ApiError(400, '团期不存在或已被删除');
  if (orderId && !getRecord(db, 'orders', orderId)) throw new ApiError(400, '订单不存在或已被删除');
  const store = getRecord(db, 'stores', text(input.store_id));
  if (!store) throw new ApiError(400, '请选择所属门店');
  const supplier = input.payee_type === 'supplier' ? getRecord(db, 'ground-agents', text(input.supplier_id)) : undefined;
  if (input.payee_type === 'supplier' && !supplier) throw new ApiError(400, '请选择供应商');
  const payeeName = supplier ? text(supplier.data.name) : text(input.payee_name);
  if (input.payee_type === 'temporary' && payeeName.length < 2) throw new ApiError(400, '请填写临时收款方名称');
  let payable: StoredRecord | undefined;
  if (input.cost_source === 'existing_payable') {
    payable = getRecord(db, 'payable-bills', text(input.payable_bill_id));
    if (!payable) throw new ApiError(400, '请选择关联应付单');
  }
  const temporary = input.payee_type === 'temporary';
  return {
    departure_id: departureId,
    order_id: orderId,
    store_id: store.id,
    store_name_snapshot: text(store.data.store_name),
    expense_category: input.expense_category,
    cost_source: input.cost_source,
    payable_bill_id: payable ? payable.id : '',
    payee_type: input.payee_type,
    supplier_id: supplier ? supplier.id : '',
    requested_account_id: supplier ? text(input.requested_account_id) : '',
    payee_name_snapshot: payeeName,
    temporary_payee_contact_person: temporary ? text(input.temporary_payee_contact_person) : '',
    temporary_payee_contact_phone: temporary ? text(input.temporary_payee_contact_phone) : '',
    temporary_payee_bank_name: temporary ? text(input.temporary_payee_bank_name) : '',
    ...sealedField(db, PAYEE_ACCOUNT_NO, temporary ? text(input.temporary_payee_bank_account_no) : ''),
    requested_amount: money(input.requested_amount),
    expense_date: text(input.expense_date).slice(0, 10),
    expected_payment_date: text(input.expected_payment_date).slice(0, 10),
    description: text(input.description),
    remark: text(input.remark),
    business_attachments: vouchers,
  };
}

/**
 * An order's claim like an active one (category, payee, amount) is a suspected duplicate,
 * let through only with an acknowledgement and a reason of at least five characters.
 */
export function checkDuplicate(claims: StoredRecord[], fields: Doc, input: Doc, selfId?: string): Doc {
  if (!fields.order_id) return {};
  const twin = claims.find(
    (c) =>
      c.id !== selfId &&
      c.data.order_id === fields.order_id &&
      ACTIVE.includes(String(c.data.status)) &&
      c.data.expense_category === fields.expense_category &&
      text(c.data.payee_name_snapshot) === text(fields.payee_name_snapshot) &&
      money(c.data.requested_amount) === money(fields.requested_amount),
  );
  if (!twin) return {};
  const reason = text(input.duplicate_warning_reason);
  if (input.duplicate_warning_acknowledged !== true || [...reason].length < 5) throw new ApiError(400, DUPLICATE_MESSAGE);
  return { duplicate_warning_acknowledged: true, duplicate_warning_reason: reason, duplicate_of_claim_id: twin.id };
}

/** The claim as answered: its fields with id, number and version. */
export const presentClaim = (db: DB, rec: StoredRecord): Doc => ({
  ...withoutSealed(rec.data, PAYEE_ACCOUNT_NO),
  [PAYEE_ACCOUNT_NO]: openedField(db, rec.data, PAYEE_ACCOUNT_NO),
  claim_id: rec.id,
  version: rec.version,
  updated_at: rec.updated_at,
});

/** Seals the payees' numbers a data file of an earlier stand-in holds in the clear. */
export const sealPayeeNumbers = (db: DB) => sealClearField(db, CLAIMS, PAYEE_ACCOUNT_NO);

/** What a paid sum on the claim's payable makes of the claim. */
export function paymentFields(claim: Doc, paid: number): Doc {
  const due = money(Number(claim.approved_amount) || Number(claim.requested_amount));
  const total = money(paid);
  return { paid_amount: total, payment_status: total <= 0 ? 'confirmed' : total >= due ? 'paid' : 'partially_paid' };
}
