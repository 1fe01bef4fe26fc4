// Finance's business actions: new payable bills and their payments, refund confirmation,
// invoice applications through their states, and the receiving accounts the payments name.
// Repeats with the same idempotency key (header or body field) replay the first answer; the
// route layer keeps the keys. Vouchers must be the caller's own controlled files scanned clean.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows, registerCollection } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { hasPermission, requireRecordStore } from '../../users.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, sealClearField, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { sealedField, withoutSealed } from '../../sealed.ts';
import { round2 } from '../orders/rules.ts';
import { LEDGER } from '../workbench/ledger.ts';
import { scanStatus, type FileRow } from '../files/rules.ts';
import { agentAccounts, presentAccount as presentAgentAccount } from '../ground-agents/rules.ts';
import { INVOICE_APPLICATIONS, PAYABLE_BILLS, RECEIVING_ACCOUNTS, recordStatus } from './rules.ts';
import { heldBy, nextNumber } from '../../numbers.ts';

const CONFLICT = 409;
const str = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const METHODS = ['cash', 'bank_transfer', 'wechat', 'alipay'] as const;

/** A masked account number: the last four digits only. */
export const maskAccountNo = (accountNo: string) => {
  const digits = accountNo.replace(/\s+/g, '');
  return digits.length <= 4 ? `****${digits}` : `**** **** ${digits.slice(-4)}`;
};

/** A receiving account's number as stored: sealed, with its mask. */
export const maskOf = (accountNo: string): Doc => ({ masked_account_no: maskAccountNo(accountNo) });
export const storedNumber = (db: DB, accountNo: string): Doc => ({ ...maskOf(accountNo), ...sealedField(db, 'account_no', accountNo) });

/** Seals the numbers a data file of an earlier stand-in holds in the clear. */
export const sealReceivingNumbers = (db: DB) => sealClearField(db, RECEIVING_ACCOUNTS, 'account_no', { derived: maskOf });

/** Who may list the active accounts for picking: the account rights, and every right that registers a payment. */
export const RECEIVING_ACCOUNT_PICKERS = [
  'finance.receiving_account.view', 'finance.receiving_account.use', 'finance.create', 'finance.payable.pay',
  'goods_order.payment', 'goods_order.create', 'goods_order.update',
];

/** An account as a picker shows it. */
export function accountOption(rec: StoredRecord): Doc {
  const d = rec.data;
  return { account_id: rec.id, account_alias: d.account_alias, bank_name: d.bank_name, account_holder: d.account_holder, masked_account_no: d.masked_account_no, status: d.status ?? 'active' };
}

/** A receiving account as answered: never the number itself. */
export function presentAccount(rec: StoredRecord): Doc {
  const rest = withoutSealed(rec.data, 'account_no');
  return { id: rec.id, ...rest, account_id: rec.id };
}

/** The voucher files of a payment, each the caller's own controlled file of that scene, scanned clean. */
export function checkVouchers(db: DB, userId: string, scene: string, value: unknown, required: boolean): Doc[] {
  const list = Array.isArray(value) ? value : [];
  if (required && list.length === 0) throw new ApiError(400, '请上传付款凭证');
  if (list.length > 10) throw new ApiError(400, '付款凭证最多 10 个');
  return list.map((item) => {
    const id = item && typeof item === 'object' ? str((item as Doc).file_id).trim() : '';
    const row = db
      .prepare("SELECT file_id, kind, original_name, content_type, size, scene, scan_status, scan_ready_at, created_at, owner_user_id FROM files WHERE file_id = ? AND kind = 'controlled'")
      .get(id) as (FileRow & { owner_user_id: string }) | undefined;
    if (!row || row.owner_user_id !== userId || row.scene !== scene) throw new ApiError(400, '付款凭证不存在或不属于当前账号');
    if (scanStatus(db, row).toLowerCase() !== 'clean') throw new ApiError(400, '付款凭证未通过安全扫描');
    return { file_id: row.file_id, file_name: row.original_name, content_type: row.content_type, size: row.size };
  });
}

function activeAccount(db: DB, id: unknown, required: boolean): Doc | null {
  const accountId = str(id).trim();
  if (!accountId) {
    if (required) throw new ApiError(400, '请选择实际付款账户');
    return null;
  }
  const rec = getRecord(db, RECEIVING_ACCOUNTS, accountId);
  if (!rec || rec.data.status !== 'active') throw new ApiError(400, '付款账户不存在或已停用');
  return { account_id: rec.id, account_alias: rec.data.account_alias, bank_name: rec.data.bank_name, masked_account_no: rec.data.masked_account_no };
}

function save(db: DB, collection: string, rec: StoredRecord, next: Doc): StoredRecord {
  const out = updateRecord(db, collection, rec.id, next, rec.version);
  if (out === 'missing' || out === 'conflict') throw new ApiError(CONFLICT, '数据已被其他操作更新，请刷新后重试');
  return out;
}

const PAYABLE_RULES: Rules = {
  source_type: { type: 'string', max: 50 },
  cost_category: { type: 'string', max: 50 },
  source_id: { type: 'string', max: 100 },
  departure_id: { type: 'string', required: true, max: 100 },
  counterparty_type: { type: 'string', max: 50 },
  counterparty_name: { type: 'string', required: true, max: 200 },
  planned_amount: { type: 'money', required: true, min: 0.01, max: 100_000_000 },
  confirmed_amount: { type: 'money', min: 0, max: 100_000_000 },
  status: { type: 'string', oneof: ['pending', 'confirmed'] },
  due_date: { type: 'date' },
  remark: { type: 'string', max: 500 },
};

const PAYMENT_RULES: Rules = {
  amount: { type: 'money', required: true, min: 0.01, max: 100_000_000 },
  payment_method: { type: 'string', required: true, oneof: METHODS },
  payment_account_id: { type: 'string', max: 100 },
  payee_supplier_type: { type: 'string', oneof: ['goods_supplier', 'ground_agent', ''] },
  payee_agent_id: { type: 'string', max: 100 },
  payee_account_id: { type: 'string', max: 100 },
  payment_reference: { type: 'string', max: 100 },
  paid_at: { type: 'date', required: true },
  voucher_attachments: { type: 'array', max: 10 },
  remark: { type: 'string', max: 500 },
  idempotency_key: { type: 'string', max: 200 },
};

const INVOICE_RULES: Rules = {
  type: { type: 'string', oneof: ['ordinary', 'vat'] },
  invoice_type: { type: 'string', oneof: ['ordinary', 'vat'] },
  amount: { type: 'money', required: true, min: 0.01, max: 100_000_000 },
  title: { type: 'string', required: true, max: 200 },
  tax_no: { type: 'string', max: 50 },
  order_no: { type: 'string', max: 100 },
  remark: { type: 'string', max: 500 },
  auto_approve: { type: 'boolean' },
};

/** Where each invoice operation may start, where it leads and what it says otherwise. */
export const INVOICE_STEPS = {
  approve: { from: ['pending'], to: 'approved', same: 'approved', message: '只有待审核的开票申请可以审核' },
  issue: { from: ['approved'], to: 'issued', same: null, message: '只有已审核的开票申请可以开具' },
  void: { from: ['pending', 'approved', 'issued'], to: 'voided', same: null, message: '该开票申请不能作废' },
} as const;

/** The payee's bank account: one of the chosen goods supplier's or ground agent's own, in use. */
function payeeAccount(db: DB, type: string, payee: string, accountId: string): Doc {
  const base = { payee_supplier_type: type, payee_agent_id: payee, payee_account_id: accountId };
  if (type === 'ground_agent') {
    const account = agentAccounts(db, payee).find((a) => a.id === accountId && a.data.status !== 'inactive');
    if (!account) throw new ApiError(400, '收款账户不属于所选地接社或已停用');
    return { ...base, payee_masked_account_no: presentAgentAccount(account).masked_account_no ?? '' };
  }
  if (type !== 'goods_supplier') return base;
  const account = allRecords(db, 'goods-supplier-bank-accounts').find((a) => a.id === accountId && str(a.data.supplier_id) === payee);
  if (!account) throw new ApiError(400, '收款账户不属于所选商品供应商');
  return { ...base, payee_masked_account_no: account.data.masked_account_no ?? '' };
}

export function registerFinanceActions(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const presentBill = (rec: StoredRecord) => ({ id: rec.id, ...rec.data, bill_id: rec.id });
  const presentInvoice = (rec: StoredRecord) => ({ id: rec.id, ...rec.data, application_id: rec.id });

  addRoute(app, service, {
    method: 'POST',
    path: 'payable-bills',
    permission: 'finance.create',
    message: '应付单已创建',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('PayableBillRequest', ctx.body ?? {}, PAYABLE_RULES);
      const departure = getRecord(db, 'tour-departures', str(input.departure_id));
      if (!departure) throw new ApiError(400, '关联团期不存在');
      const planned = round2(num(input.planned_amount));
      const confirmed = input.confirmed_amount === undefined ? planned : round2(num(input.confirmed_amount));
      const id = crypto.randomUUID();
      return presentBill(
        insertRecord(db, PAYABLE_BILLS, id, {
          bill_id: id,
          source_type: str(input.source_type) || 'manual',
          source_id: str(input.source_id),
          counterparty_type: str(input.counterparty_type),
          counterparty_name: str(input.counterparty_name),
          departure_id: departure.id,
          departure_product_name: departure.data.product_name ?? '',
          departure_date: departure.data.departure_date ?? '',
          order_id: '',
          cost_category: str(input.cost_category) || 'other',
          planned_amount: planned,
          confirmed_amount: confirmed,
          outstanding_amount: confirmed,
          status: 'pending',
          due_date: str(input.due_date),
          payment_reference: '',
          payment_method: '',
          store_name_snapshot: '',
          created_by: user.row.real_name,
          customer_name: '',
          remark: str(input.remark),
          payments: [],
          created_at: new Date().toISOString(),
        }),
      );
    },
  });

  // A payment: the amount may not pass what is outstanding; the bill is paid when nothing is.
  addRoute(app, service, {
    method: 'POST',
    path: 'payable-bills/:id/payments',
    permission: 'finance.payable.pay',
    message: '付款已登记',
    handler: (ctx) => {
      const user = requireUser(ctx);
      // a payment always carries its voucher, so it needs the right to upload one too
      if (!hasPermission(user, 'finance.payment_voucher.upload')) throw new ApiError(403, '没有上传付款凭证的权限');
      const input = validateBody('PayableBillPaymentRequest', ctx.body ?? {}, PAYMENT_RULES);
      return db.transaction(() => {
        const rec = getRecord(db, PAYABLE_BILLS, ctx.params.id);
        if (!rec) throw notFound('应付单不存在');
        requireRecordStore(db, user, rec.data);
        if (rec.data.status === 'paid') throw new ApiError(CONFLICT, '该应付单已付清');
        const outstanding = round2(num(rec.data.outstanding_amount) || num(rec.data.confirmed_amount) || num(rec.data.planned_amount));
        const amount = round2(num(input.amount));
        if (amount > outstanding) throw new ApiError(400, `付款金额不能超过未付金额 ${outstanding.toFixed(2)}`);
        const bank = input.payment_method === 'bank_transfer';
        const account = activeAccount(db, input.payment_account_id, bank);
        const payee = bank
          ? payeeAccount(db, str(input.payee_supplier_type), str(input.payee_agent_id).trim(), str(input.payee_account_id).trim())
          : {};
        if (bank && (!payee.payee_agent_id || !payee.payee_account_id)) throw new ApiError(400, '请选择收款方及其收款账户');
        const vouchers = checkVouchers(db, user.row.user_id, 'finance_payable_payment', input.voucher_attachments, true);
        const left = round2(outstanding - amount);
        const payment = {
          payment_id: crypto.randomUUID(),
          amount,
          payment_method: input.payment_method,
          payment_account: account,
          ...payee,
          payment_reference: str(input.payment_reference),
          paid_at: input.paid_at,
          voucher_attachments: vouchers,
          remark: str(input.remark),
          created_by: user.row.real_name,
          created_at: new Date().toISOString(),
        };
        const out = save(db, PAYABLE_BILLS, rec, {
          ...rec.data,
          outstanding_amount: left,
          status: left <= 0 ? 'paid' : rec.data.status === 'paid' ? 'pending' : rec.data.status,
          payment_method: input.payment_method,
          payment_reference: str(input.payment_reference) || str(rec.data.payment_reference),
          payments: [...(Array.isArray(rec.data.payments) ? rec.data.payments : []), payment],
        });
        return { ...presentBill(out), payment };
      })();
    },
  });

  // Refund confirmation of a pending expense record: the original route sends money back where
  // it came from (no account, no voucher); any other way names the account and its voucher.
  addRoute(app, service, {
    method: 'POST',
    path: 'financial-records/:id/refund-confirm',
    permission: 'finance.audit',
    message: '退款已确认',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('FinancialRefundConfirmRequest', ctx.body ?? {}, {
        payment_method: { type: 'string', required: true, oneof: ['original_route', ...METHODS] },
        payment_account_id: { type: 'string', max: 100 },
        payment_date: { type: 'date', required: true },
        ticket_no: { type: 'string', max: 100 },
        payment_attachments: { type: 'array', max: 10 },
        audit_remark: { type: 'string', max: 500 },
      });
      return db.transaction(() => {
        const rec = getRecord(db, LEDGER, ctx.params.id);
        if (!rec) throw notFound();
        requireRecordStore(db, user, rec.data);
        if (rec.data.type !== 'expense') throw new ApiError(400, '只有退款支出记录可以确认退款');
        if (recordStatus(rec.data) !== 'pending') throw new ApiError(CONFLICT, '只有待确认的退款可以确认');
        const original = input.payment_method === 'original_route';
        const account = original ? null : activeAccount(db, input.payment_account_id, input.payment_method === 'bank_transfer');
        const attachments = original ? [] : checkVouchers(db, user.row.user_id, 'finance_refund_payment', input.payment_attachments, true);
        const name = user.row.real_name;
        const out = save(db, LEDGER, rec, {
          ...rec.data,
          status: 'confirmed',
          payment_method: input.payment_method,
          payment_account: account,
          record_date: str(input.payment_date) || rec.data.record_date,
          ticket_no: original ? str(rec.data.ticket_no) : str(input.ticket_no),
          payment_attachments: attachments,
          audit_remark: str(input.audit_remark),
          auditor_name: name,
          confirmed_by_name: name,
          confirmed_at: new Date().toISOString(),
        });
        return { id: out.id, ...out.data, record_id: out.id };
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'invoice-applications',
    permission: 'invoice.create',
    message: '开票申请已提交',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('InvoiceApplicationRequest', ctx.body ?? {}, INVOICE_RULES);
      const id = crypto.randomUUID();
      const type = str(input.invoice_type) || str(input.type) || 'ordinary';
      return presentInvoice(
        insertRecord(db, INVOICE_APPLICATIONS, id, {
          application_id: id,
          application_no: nextNumber(db, 'KP', { width: 3, taken: heldBy(allRecords(db, INVOICE_APPLICATIONS), 'application_no') }),
          title: str(input.title),
          header_name: str(input.title),
          type,
          invoice_type: type,
          amount: round2(num(input.amount)),
          status: input.auto_approve === true ? 'approved' : 'pending',
          // who applies is the signed-in user; a name in the body is not taken
          applicant_name: user.row.real_name || user.row.username,
          invoice_no: '',
          tax_no: str(input.tax_no),
          order_no: str(input.order_no),
          issue_date: '',
          remark: str(input.remark),
          approval_remark: input.auto_approve === true ? '创建时自动审核' : '',
          created_at: new Date().toISOString(),
        }),
      );
    },
  });

  for (const op of Object.keys(INVOICE_STEPS) as (keyof typeof INVOICE_STEPS)[]) {
    const step = INVOICE_STEPS[op];
    addRoute(app, service, {
      method: 'PUT',
      path: `invoice-applications/:id/${op}`,
      permission: 'invoice.update',
      message: op === 'approve' ? '开票申请已审核' : op === 'issue' ? '发票已开具' : '发票已作废',
      handler: (ctx) => {
        requireUser(ctx);
        const input = validateBody('InvoiceApplicationStepRequest', ctx.body ?? {}, {
          remark: { type: 'string', max: 500 },
          reason: { type: 'string', max: 500, required: op === 'void' },
          invoice_no: { type: 'string', max: 100, required: op === 'issue' },
          issue_date: { type: 'datetime', wallTime: true, required: op === 'issue' },
        });
        return db.transaction(() => {
          const rec = getRecord(db, INVOICE_APPLICATIONS, ctx.params.id);
          if (!rec) throw notFound('开票申请不存在');
          const status = str(rec.data.status);
          // approving twice changes nothing: a retry after a lost answer must not fail
          if (step.same === status) return presentInvoice(rec);
          if (!(step.from as readonly string[]).includes(status)) throw new ApiError(CONFLICT, step.message);
          const extra: Doc =
            op === 'approve'
              ? { approval_remark: str(input.remark) }
              : op === 'issue'
                ? { invoice_no: str(input.invoice_no), issue_date: str(input.issue_date).slice(0, 10), remark: str(input.remark) || rec.data.remark }
                : { void_reason: str(input.reason) };
          return presentInvoice(save(db, INVOICE_APPLICATIONS, rec, { ...rec.data, ...extra, status: step.to }));
        })();
      },
    });
  }

  registerReceivingAccountWrites(app, service);

  // The accounts a payment may be booked on, for picking: whoever may register a payment
  // may list the active ones, by name only (no balance, no number beyond its masked form).
  addRoute(app, service, {
    method: 'GET',
    path: 'receiving-accounts/options',
    permission: { any: RECEIVING_ACCOUNT_PICKERS },
    handler: (ctx) => {
      const word = str(ctx.query.keyword).trim().toLowerCase();
      const rows = allRecords(db, RECEIVING_ACCOUNTS)
        .filter((r) => (r.data.status ?? 'active') === 'active')
        .filter((r) => !word || ['account_alias', 'bank_name', 'account_holder'].some((f) => str(r.data[f]).toLowerCase().includes(word)))
        .sort((a, b) => str(a.data.created_at).localeCompare(str(b.data.created_at)))
        .map(accountOption);
      return pageOfRows(rows, ctx.query);
    },
  });

  registerCollection(app, service, {
    name: RECEIVING_ACCOUNTS,
    idField: 'account_id',
    struct: 'ReceivingAccountRequest',
    operations: { list: 'finance.receiving_account.view', get: 'finance.receiving_account.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['account_alias', 'bank_name', 'account_holder'] },
      status: { op: 'eq' },
    },
    defaultSort: [{ field: 'created_at', dir: 'asc' }],
    rules: {},
    present: (rec) => ({ ...presentAccount(rec), book_balance: accountBalance(db, rec).book_balance }),
  });
}

/** Which statuses each change may leave from. */
export const ACCOUNT_STEPS = {
  activate: { from: ['suspended', 'archived'], to: 'active', verb: '启用' },
  suspend: { from: ['active'], to: 'suspended', verb: '停用' },
  archive: { from: ['active', 'suspended'], to: 'archived', verb: '归档' },
} as const;

/** The book balance: the opening balance, plus confirmed income on the account, less confirmed payments from it. */
export function accountBalance(db: DB, rec: StoredRecord): Doc {
  let inflow = 0;
  let outflow = 0;
  let unassigned = 0;
  for (const r of allRecords(db, LEDGER)) {
    const d = r.data;
    const onIt = (v: unknown) => !!v && typeof v === 'object' && str((v as Doc).account_id) === rec.id;
    if (recordStatus(d) === 'confirmed' && d.type !== 'expense' && onIt(d.receiving_account)) inflow += num(d.amount);
    else if (recordStatus(d) === 'confirmed' && d.type === 'expense' && onIt(d.payment_account)) outflow += num(d.amount);
    else if (recordStatus(d) === 'pending' && d.payment_method === 'bank_transfer' && !d.receiving_account && !d.payment_account) unassigned += 1;
  }
  for (const b of allRecords(db, PAYABLE_BILLS)) {
    for (const p of Array.isArray(b.data.payments) ? (b.data.payments as Doc[]) : []) {
      if (p.payment_account && str((p.payment_account as Doc).account_id) === rec.id) outflow += num(p.amount);
    }
  }
  return {
    book_balance: round2(num(rec.data.opening_balance) + inflow - outflow),
    confirmed_inflow: round2(inflow),
    confirmed_outflow: round2(outflow),
    unassigned_bank_records: unassigned,
  };
}

const ACCOUNT_TEXTS: Rules = {
  account_alias: { type: 'string', required: true, max: 100 },
  bank_name: { type: 'string', required: true, max: 100 },
  account_holder: { type: 'string', required: true, max: 100 },
  remark: { type: 'string', max: 500 },
};

function registerReceivingAccountWrites(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const MANAGE = 'finance.receiving_account.manage';
  const answer = (rec: StoredRecord) => ({ ...presentAccount(rec), ...accountBalance(db, rec) });

  addRoute(app, service, {
    method: 'POST',
    path: 'receiving-accounts',
    permission: MANAGE,
    message: '收款账户已创建',
    handler: (ctx) => {
      const input = validateBody('ReceivingAccountRequest', ctx.body ?? {}, {
        ...ACCOUNT_TEXTS,
        account_no: { type: 'string', required: true, min: 4, max: 40 },
        opening_balance: { type: 'money', required: true, min: 0, max: 1_000_000_000 },
        opening_balance_date: { type: 'date', required: true },
        opening_balance_remark: { type: 'string', max: 500 },
      });
      const id = crypto.randomUUID();
      const now = new Date().toISOString();
      const accountNo = str(input.account_no).replace(/\s+/g, '');
      return answer(
        insertRecord(db, RECEIVING_ACCOUNTS, id, {
          account_id: id,
          account_alias: input.account_alias,
          bank_name: input.bank_name,
          account_holder: input.account_holder,
          ...storedNumber(db, accountNo),
          opening_balance: round2(num(input.opening_balance)),
          opening_balance_date: input.opening_balance_date,
          opening_balance_remark: str(input.opening_balance_remark),
          remark: str(input.remark),
          status: 'active',
          last_difference_amount: null,
          created_at: now,
          updated_at: now,
        }),
      );
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'receiving-accounts/:id',
    permission: MANAGE,
    message: '收款账户已更新',
    handler: (ctx) => {
      // the number and the opening balance are fixed once the account exists
      const input = validateBody('ReceivingAccountUpdateRequest', ctx.body ?? {}, { ...ACCOUNT_TEXTS, reason: { type: 'string', max: 200 } });
      const rec = getRecord(db, RECEIVING_ACCOUNTS, ctx.params.id);
      if (!rec) throw notFound('收款账户不存在');
      const { reason: _reason, ...fields } = input;
      return answer(save(db, RECEIVING_ACCOUNTS, rec, { ...rec.data, ...fields, updated_at: new Date().toISOString() }));
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'receiving-accounts/:id/balance',
    permission: 'finance.receiving_account.view',
    handler: (ctx) => {
      const rec = getRecord(db, RECEIVING_ACCOUNTS, ctx.params.id);
      if (!rec) throw notFound('收款账户不存在');
      return accountBalance(db, rec);
    },
  });

  for (const op of Object.keys(ACCOUNT_STEPS) as (keyof typeof ACCOUNT_STEPS)[]) {
    const step = ACCOUNT_STEPS[op];
    addRoute(app, service, {
      method: 'POST',
      path: `receiving-accounts/:id/${op}`,
      permission: MANAGE,
      message: `账户已${step.verb}`,
      handler: (ctx) => {
        const input = validateBody('ReceivingAccountStatusRequest', ctx.body ?? {}, { reason: { type: 'string', max: 200 } });
        const rec = getRecord(db, RECEIVING_ACCOUNTS, ctx.params.id);
        if (!rec) throw notFound('收款账户不存在');
        if (!(step.from as readonly string[]).includes(str(rec.data.status))) throw new ApiError(CONFLICT, `当前状态不能${step.verb}`);
        return answer(
          save(db, RECEIVING_ACCOUNTS, rec, { ...rec.data, status: step.to, status_reason: str(input.reason), updated_at: new Date().toISOString() }),
        );
      },
    });
  }
}
