// Goods suppliers and their bank accounts. A number is stored sealed, with its keyed hash for
// the duplicate check and its mask, and answered only masked. A supplier with active accounts has exactly one default:
// the first account becomes it, set-default moves it, disabling the default hands it to the next
// active account. Creations replay by their X-Idempotency-Key (the route layer keeps the answer).
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { CONFLICT_MESSAGE, pageOfRows, queryText, zhCompare } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, type Service } from '../../http/routes.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, sealClearField, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { keyedHash, sealedField, withoutSealed } from '../../sealed.ts';

export const SUPPLIERS = 'goods-suppliers';
export const SUPPLIER_ACCOUNTS = 'goods-supplier-bank-accounts';
export const BANK_ACCOUNTS_OFF = '商品供应商收款账户功能尚未启用';
const SUPPLIER_READ = { any: ['goods.supplier.view', 'finance.payable.view'] };

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

export const maskAccountNo = (no: string) => (no.length <= 8 ? '****' : `${no.slice(0, 4)}****${no.slice(-4)}`);

/** A number's stored fields: sealed, its keyed hash, and what the answers show of it. */
const numberFields = (number: string): Doc => ({ masked_account_no: maskAccountNo(number), account_no_last4: number.slice(-4) });
export const storedNumber = (db: DB, number: string): Doc => ({ ...numberFields(number), ...sealedField(db, 'account_no', number, true) });

/** Seals the numbers a data file of an earlier stand-in holds in the clear. */
export const sealSupplierNumbers = (db: DB) => sealClearField(db, SUPPLIER_ACCOUNTS, 'account_no', { hashed: true, derived: numberFields });

const supplierRules: Rules = {
  name: { type: 'string', required: true, min: 1, max: 100 },
  contact_name: { type: 'string', max: 50 },
  contact_phone: { type: 'string', max: 30 },
  address: { type: 'string', max: 200 },
  status: { type: 'string', oneof: ['active', 'inactive'] },
  remark: { type: 'string', max: 1000 },
  bank_accounts: { type: 'array', max: 20 },
};
const accountFields: Rules = {
  account_alias: { type: 'string', required: true, min: 1, max: 100 },
  account_type: { type: 'string', oneof: ['corporate', 'personal'] },
  account_holder: { type: 'string', required: true, min: 1, max: 100 },
  bank_name: { type: 'string', required: true, min: 1, max: 100 },
  bank_branch: { type: 'string', max: 100 },
  remark: { type: 'string', max: 500 },
};
const newAccountRules: Rules = { ...accountFields, account_no: { type: 'string', required: true, max: 80 }, is_default: { type: 'boolean' } };
const accountUpdateRules: Rules = { ...accountFields, version: { type: 'integer', min: 0 } };

export function bankAccountsEnabled(db: DB): boolean {
  return getRecord(db, 'goods-settings', 'bank-accounts')?.data.enabled !== false;
}

function supplierDoc(input: Doc): Doc {
  return {
    name: text(input.name),
    contact_name: text(input.contact_name),
    contact_phone: text(input.contact_phone),
    address: text(input.address),
    status: input.status === 'inactive' ? 'inactive' : 'active',
    remark: text(input.remark),
  };
}

const presentSupplier = (rec: StoredRecord): Doc => ({ ...rec.data, id: rec.id, supplier_id: rec.id, updated_at: rec.updated_at });

/** An account as answered: the mask, never the number. */
export function presentAccount(rec: StoredRecord): Doc {
  const rest = withoutSealed(rec.data, 'account_no');
  const holder = text(rec.data.account_holder) || text(rec.data.account_name);
  return {
    ...rest,
    id: rec.id,
    account_id: rec.id,
    bank_account_id: rec.id,
    account_holder: holder,
    account_name: holder,
    masked_account_no: text(rec.data.masked_account_no),
    account_no_last4: text(rec.data.account_no_last4),
    version: typeof rec.data.version === 'number' ? rec.data.version : 1,
    updated_at: rec.updated_at,
  };
}

const activeAccounts = (db: DB, supplierId: string) =>
  allRecords(db, SUPPLIER_ACCOUNTS).filter((a) => a.data.supplier_id === supplierId && a.data.status === 'active');

/** Digits only, 8 to 32 of them, held by no other active account of the supplier. */
function accountNumber(db: DB, supplierId: string, raw: unknown, others: readonly string[]): string {
  const number = text(raw).replace(/[\s-]/g, '');
  if (!/^\d{8,32}$/.test(number)) throw new ApiError(400, '银行账号需为 8–32 位数字');
  const hash = keyedHash(db, number);
  if (others.includes(number) || activeAccounts(db, supplierId).some((a) => a.data.account_no_hash === hash)) {
    throw new ApiError(409, '同一商品供应商不能重复填写银行账号');
  }
  return number;
}

/** The one default among the supplier's active accounts: the chosen one, else the current, else the first. */
function settleDefault(db: DB, supplierId: string, chosen = ''): void {
  const active = activeAccounts(db, supplierId);
  const keep = chosen || active.find((a) => a.data.is_default === true)?.id || active[0]?.id || '';
  for (const a of allRecords(db, SUPPLIER_ACCOUNTS).filter((r) => r.data.supplier_id === supplierId)) {
    const wanted = a.id === keep && a.data.status === 'active';
    if (a.data.is_default !== wanted) updateRecord(db, SUPPLIER_ACCOUNTS, a.id, { ...a.data, is_default: wanted });
  }
}

/** The fields an account's creation and its edit write (the holder under both its names). */
function accountDoc(input: Doc): Doc {
  const holder = text(input.account_holder);
  return {
    account_alias: text(input.account_alias),
    account_type: input.account_type === 'personal' ? 'personal' : 'corporate',
    account_holder: holder,
    account_name: holder,
    bank_name: text(input.bank_name),
    bank_branch: text(input.bank_branch),
    remark: text(input.remark),
  };
}

function insertAccount(db: DB, supplierId: string, input: Doc, others: readonly string[]): { rec: StoredRecord; number: string } {
  const number = accountNumber(db, supplierId, input.account_no, others);
  const id = crypto.randomUUID();
  const rec = insertRecord(db, SUPPLIER_ACCOUNTS, id, {
    bank_account_id: id,
    supplier_id: supplierId,
    ...accountDoc(input),
    ...storedNumber(db, number),
    is_default: false,
    status: 'active',
    version: 1,
    created_at: new Date().toISOString(),
  });
  return { rec, number };
}

export function registerGoodsSuppliers(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const supplierOf = (id: string) => {
    const rec = getRecord(db, SUPPLIERS, id);
    if (!rec) throw notFound('商品供应商不存在');
    return rec;
  };
  const accountOf = (supplierId: string, accountId: string) => {
    supplierOf(supplierId);
    const rec = getRecord(db, SUPPLIER_ACCOUNTS, accountId);
    if (!rec || rec.data.supplier_id !== supplierId) throw notFound('收款账户不存在');
    return rec;
  };
  const requireAccounts = () => {
    if (!bankAccountsEnabled(db)) throw new ApiError(503, BANK_ACCOUNTS_OFF);
  };

  addRoute(app, service, {
    method: 'GET',
    path: SUPPLIERS,
    permission: SUPPLIER_READ,
    handler: (ctx) => {
      const status = queryText(ctx.query.status);
      const keyword = queryText(ctx.query.keyword)?.toLowerCase();
      const rows = allRecords(db, SUPPLIERS)
        .map(presentSupplier)
        .filter((s) => !status || s.status === status)
        .filter((s) => !keyword || [s.name, s.contact_name, s.contact_phone].some((f) => text(f).toLowerCase().includes(keyword)))
        .sort((a, b) => zhCompare(text(a.name), text(b.name)));
      return pageOfRows(rows, ctx.query);
    },
  });
  addRoute(app, service, { method: 'GET', path: `${SUPPLIERS}/:id`, permission: SUPPLIER_READ, handler: (ctx) => presentSupplier(supplierOf(ctx.params.id!)) });

  addRoute(app, service, {
    method: 'POST',
    path: SUPPLIERS,
    permission: 'goods.supplier.create',
    handler: (ctx) => {
      const input = validateBody('GoodsSupplierRequest', ctx.body, supplierRules);
      const accounts = (Array.isArray(input.bank_accounts) ? input.bank_accounts : []).map((a) => validateBody('GoodsSupplierBankAccountRequest', a, newAccountRules));
      if (accounts.length) requireAccounts();
      if (accounts.length && accounts.filter((a) => a.is_default === true).length !== 1) throw new ApiError(400, '请为商品供应商指定一个默认收款账户');
      const id = crypto.randomUUID();
      db.transaction(() => {
        insertRecord(db, SUPPLIERS, id, { supplier_id: id, ...supplierDoc(input), created_at: new Date().toISOString() });
        const numbers: string[] = [];
        let chosen = '';
        for (const a of accounts) {
          const made = insertAccount(db, id, a, numbers);
          numbers.push(made.number);
          if (a.is_default === true) chosen = made.rec.id;
        }
        settleDefault(db, id, chosen);
      })();
      return presentSupplier(supplierOf(id));
    },
  });
  addRoute(app, service, {
    method: 'PUT',
    path: `${SUPPLIERS}/:id`,
    permission: 'goods.supplier.update',
    handler: (ctx) => {
      const rec = supplierOf(ctx.params.id!);
      const input = validateBody('GoodsSupplierRequest', ctx.body, { ...supplierRules, bank_accounts: { type: 'any' } });
      const out = updateRecord(db, SUPPLIERS, rec.id, { ...rec.data, ...supplierDoc(input) });
      if (typeof out === 'string') throw notFound('商品供应商不存在');
      return presentSupplier(out);
    },
  });

  const accounts = `${SUPPLIERS}/:id/bank-accounts`;
  addRoute(app, service, {
    method: 'GET',
    path: accounts,
    permission: SUPPLIER_READ,
    handler: (ctx) => {
      const id = supplierOf(ctx.params.id!).id;
      requireAccounts();
      const all = ['true', '1'].includes(text(queryText(ctx.query.include_inactive)).toLowerCase());
      return allRecords(db, SUPPLIER_ACCOUNTS)
        .filter((r) => r.data.supplier_id === id && (all || r.data.status === 'active'))
        .sort((a, b) => Number(b.data.is_default === true) - Number(a.data.is_default === true))
        .map(presentAccount);
    },
  });
  addRoute(app, service, {
    method: 'POST',
    path: accounts,
    permission: 'goods.supplier.update',
    handler: (ctx) => {
      const id = supplierOf(ctx.params.id!).id;
      requireAccounts();
      const input = validateBody('GoodsSupplierBankAccountRequest', ctx.body, newAccountRules);
      const made = db.transaction(() => {
        const { rec } = insertAccount(db, id, input, []);
        settleDefault(db, id, input.is_default === true ? rec.id : '');
        return rec;
      })();
      return presentAccount(getRecord(db, SUPPLIER_ACCOUNTS, made.id)!);
    },
  });
  addRoute(app, service, {
    method: 'PUT',
    path: `${accounts}/:accountId`,
    permission: 'goods.supplier.update',
    handler: (ctx) => {
      requireAccounts();
      const rec = accountOf(ctx.params.id!, ctx.params.accountId!);
      const input = validateBody('GoodsSupplierBankAccountUpdateRequest', ctx.body, accountUpdateRules);
      const version = typeof rec.data.version === 'number' ? rec.data.version : 1;
      // 0 stands for a version the client does not know
      if (typeof input.version === 'number' && input.version > 0 && input.version !== version) throw new ApiError(409, CONFLICT_MESSAGE);
      if (rec.data.status !== 'active') throw new ApiError(409, '收款账户已停用');
      const out = updateRecord(db, SUPPLIER_ACCOUNTS, rec.id, { ...rec.data, ...accountDoc(input), version: version + 1 });
      if (typeof out === 'string') throw notFound('收款账户不存在');
      return presentAccount(out);
    },
  });
  addRoute(app, service, {
    method: 'POST',
    path: `${accounts}/:accountId/set-default`,
    permission: 'goods.supplier.update',
    handler: (ctx) => {
      requireAccounts();
      const rec = accountOf(ctx.params.id!, ctx.params.accountId!);
      if (rec.data.status !== 'active') throw new ApiError(409, '已停用的收款账户不能设为默认');
      settleDefault(db, rec.data.supplier_id as string, rec.id);
      return presentAccount(getRecord(db, SUPPLIER_ACCOUNTS, rec.id)!);
    },
  });
  addRoute(app, service, {
    method: 'POST',
    path: `${accounts}/:accountId/disable`,
    permission: 'goods.supplier.update',
    handler: (ctx) => {
      requireAccounts();
      const rec = accountOf(ctx.params.id!, ctx.params.accountId!);
      db.transaction(() => {
        updateRecord(db, SUPPLIER_ACCOUNTS, rec.id, { ...rec.data, status: 'inactive', is_default: false });
        settleDefault(db, rec.data.supplier_id as string);
      })();
      return presentAccount(getRecord(db, SUPPLIER_ACCOUNTS, rec.id)!);
    },
  });
}
