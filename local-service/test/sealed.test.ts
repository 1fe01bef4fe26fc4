// Bank account and identity document numbers in a data file: sealed wherever they are written,
// opened only for the answers that show them whole, sealed on open in a file of an earlier
// stand-in, and a file opens only with its own key file.
import crypto from 'node:crypto';
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildService } from '../src/app.ts';
import { testOptions } from '../src/config.ts';
import { ACCOUNTS as AGENT_ACCOUNTS } from '../src/families/ground-agents/rules.ts';
import { RECEIVING_ACCOUNTS } from '../src/families/finance/rules.ts';
import { SUPPLIER_ACCOUNTS } from '../src/families/goods/suppliers.ts';
import { supplierId } from '../src/families/goods/seed.ts';
import { agentId } from '../src/families/ground-agents/seed.ts';
import { CLAIMS } from '../src/families/tour-cost-claims/rules.ts';
import { CUSTOMERS, RELATIVES } from '../src/families/customers/rules.ts';
import { EICAR } from '../src/families/files/rules.ts';
import { skuId } from '../src/families/goods/seed.ts';
import { ORDERS } from '../src/families/orders/rules.ts';
import { departureId } from '../src/families/tour-departures/seed.ts';
import { ROSTER } from '../src/families/tour-departures/rules.ts';
import { APPS } from '../src/families/wechat-merchant/routes.ts';
import { SENSITIVE_FIELDS } from '../src/families/wechat-merchant/sensitive.ts';
import { APPLICATIONS } from '../src/families/payments/rules.ts';
import { departmentId, roleId, storeId, userId } from '../src/seed.ts';
import { canonicalJSON } from '../src/http/routes.ts';
import { allRecords, type Doc } from '../src/records.ts';
import { keyFileOf, openedField, unseal, withoutSealed } from '../src/sealed.ts';
import { startService, type TestService } from './helpers.ts';

const dirs: string[] = [];
after(() => dirs.forEach((d) => fs.rmSync(d, { recursive: true, force: true })));
const dataFile = () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sealed-'));
  dirs.push(dir);
  return path.join(dir, 'data.sqlite');
};
const open = (file: string) => startService({ memory: false, dataFile: file, scanDelayMs: 0 });
/** The data file's bytes as they lie on disk, its write-ahead log included. */
const onDisk = (file: string) => [file, `${file}-wal`].filter((f) => fs.existsSync(f)).map((f) => fs.readFileSync(f).toString('latin1')).join('');

/** Where numbers are kept: collection and field. */
const PLACES: [string, string][] = [
  [SUPPLIER_ACCOUNTS, 'account_no'],
  [AGENT_ACCOUNTS, 'account_no'],
  [RECEIVING_ACCOUNTS, 'account_no'],
  [CLAIMS, 'temporary_payee_bank_account_no'],
];
/** Every number the database holds, opened. */
const numbersIn = (svc: TestService) =>
  PLACES.flatMap(([collection, field]) => allRecords(svc.running.db, collection).map((r) => openedField(svc.running.db, r.data, field))).filter(Boolean);

async function as(svc: TestService, method: string, url: string, body?: unknown, headers: Record<string, string> = {}) {
  const res = await svc.call(method, url, { token: await svc.login('admin'), body, headers });
  assert.ok(res.status < 300, `${method} ${url}: ${res.status} ${res.text}`);
  return res.json.data;
}

const account = (no: string, isDefault = true) => ({ account_alias: `户${no.slice(-4)}`, account_type: 'corporate', account_holder: '某公司', bank_name: '工行', account_no: no, is_default: isDefault });
const agentBody = (no: string) => ({ name: `地接${no.slice(-4)}`, supplier_type: 'ground_agent', contact_person: '甲', contact_phone: '13800000000', status: 'active', bank_accounts: [account(no)] });

async function claimBody(svc: TestService, no: string) {
  const token = await svc.login('admin');
  const form = new FormData();
  form.append('scene', 'tour_cost_claim_business');
  form.append('file', new Blob(['%PDF-1.4 voucher'], { type: 'application/pdf' }), '发票.pdf');
  const file = (await svc.call('POST', '/api/files/controlled-upload', { token, form })).json.data;
  // no scan delay here: the verdict is due when it is first asked
  assert.equal((await as(svc, 'GET', `/api/files/controlled/${file.file_id}/scan-status`)).scan_status, 'clean');
  const departure = (await as(svc, 'GET', '/api/tour-departures?per_page=1')).data[0];
  const store = (await as(svc, 'GET', '/api/stores/current'))[0];
  return {
    store_id: store.store_id, departure_id: departure.departure_id ?? departure.id, expense_category: 'meal', cost_source: 'additional_cost', payee_type: 'temporary',
    payee_name: '丽江餐厅', temporary_payee_bank_name: '农行', temporary_payee_bank_account_no: no, requested_amount: 100, expense_date: '2026-12-01', description: '团餐费用',
    business_attachments: [{ file_id: file.file_id }],
  };
}

/** The answers that show each kind of number, as a caller reads them. */
const answers = async (svc: TestService, ids: { supplier: string; agent: string; receiving: string; claim: string }) => ({
  supplier: await as(svc, 'GET', `/api/goods-suppliers/${ids.supplier}/bank-accounts?include_inactive=true`),
  agent: await as(svc, 'GET', `/api/ground-agents/${ids.agent}/bank-accounts`),
  receiving: (await as(svc, 'GET', '/api/receiving-accounts?per_page=100')).data,
  receivingOne: await as(svc, 'GET', `/api/receiving-accounts/${ids.receiving}`),
  claim: await as(svc, 'GET', `/api/tour-cost-claims/${ids.claim}`),
});

/** Where identity numbers are kept: collection and the numbers of a record. */
const IDENTITY_PLACES: [string, (d: Doc) => unknown[]][] = [
  [CUSTOMERS, (d) => [d.id_card, d.passport]],
  [RELATIVES, (d) => [d.id_card, d.passport]],
  [ORDERS, (d) => [d.customer_id_card, ...(Array.isArray(d.tourists) ? (d.tourists as Doc[]) : []).flatMap((t) => [t.id_card, t.passport])]],
  [ROSTER, (d) => [d.id_card]],
  ['employees', (d) => [d.id_card]],
  [APPS, (d) => { const p = d.payload as Record<string, Doc>; return SENSITIVE_FIELDS.map(([group, field]) => p[group]?.[field]); }],
];
/** Every identity number the database holds, as read back. */
const identitiesIn = (svc: TestService) =>
  IDENTITY_PLACES.flatMap(([collection, read]) => allRecords(svc.running.db, collection).flatMap((r) => read(r.data))).filter((v): v is string => typeof v === 'string' && v !== '');

const CARDS = {
  customer: '110101199003071234', customerPassport: 'E55500011', updated: '110101199003072345', updatedPassport: 'E55500022',
  relative: '110101199003073456', relativePassport: 'E55500033', relativeUpdated: '110101199003074567',
  imported: '110101199003075678', orderCustomer: '110101199003076789', tourist: '110101199003077890', touristPassport: 'E55500044',
  touristUpdated: '110101199003078901', registered: '110101199003079012', registeredUpdated: '110101199003070123',
  employee: '110101199003071345', employeeUpdated: '11010119900307146X', walkIn: '11010119900307157X',
  legalPerson: '110101198001011111', contact: '110101198001012222', merchantAccount: '6222026666000012345',
  merchantLicence: '91110105MA01Q2W3E4', merchantEmail: 'legal-person@qinghe.example', merchantMobile: '13766661234',
};
const employeeBody = (id_card: string) => ({
  name: '证件员工', gender: 'male', phone: '13910009999', department_id: departmentId('sales'), store_ids: [storeId('haidian')],
  primary_store_id: storeId('haidian'), role_id: roleId('staff'), status: 'active', id_card, create_account: false,
});
const importRow = (id_card: string) => ({ owner_id: userId('staff'), store_id: storeId('haidian'), customers: [{ customer_name: '导入证件客户', phone: '', id_card, gender: '', customer_type: 'individual' }] });

async function walkInOrder(svc: TestService, card: string) {
  const cart = { store_id: storeId('chaoyang'), items: [{ sku_id: skuId('pillow'), qty: 1 }] };
  const q = await as(svc, 'POST', '/api/goods-orders/quote', cart);
  const order = await as(svc, 'POST', '/api/goods-orders', { ...cart, customer_name: '散客证件', customer_phone: '13900007777', customer_id_card: card, expected_quote_hash: q.quote_hash, idempotency_key: crypto.randomUUID() });
  return order.customer_id as string;
}

/** Writes identity numbers through every kind of write that stores one; answers the ids written. */
async function writeIdentities(svc: TestService) {
  const customer = (await as(svc, 'POST', '/api/customers', { customer_name: '证件客户', phone: '13911118888', id_card: CARDS.customer, passport: CARDS.customerPassport })).customer_id;
  await as(svc, 'PUT', `/api/customers/${customer}`, { customer_name: '证件客户', id_card: CARDS.updated, passport: CARDS.updatedPassport });
  const relative = await as(svc, 'POST', `/api/customers/${customer}/relatives`, { name: '证件亲属', relation: 'son', id_card: CARDS.relative, passport: CARDS.relativePassport });
  await as(svc, 'PUT', `/api/customers/${customer}/relatives/${relative.relative_id}`, { name: '证件亲属', relation: 'son', id_card: CARDS.relativeUpdated, passport: CARDS.relativePassport });
  await as(svc, 'POST', '/api/customers/batch-import', importRow(CARDS.imported));
  const orderBody = { customer_name: '证件游客', auto_create_customer: true, product_name: '自由行', total_amount: 100, customer_id_card: CARDS.orderCustomer };
  const order = (await as(svc, 'POST', '/api/orders', { ...orderBody, tourists: [{ name: '张三', id_card: CARDS.tourist, passport: CARDS.touristPassport }] })).order_id;
  await as(svc, 'PUT', `/api/orders/${order}`, { ...orderBody, tourists: [{ name: '张三', id_card: CARDS.touristUpdated, passport: CARDS.touristPassport }] });
  const departure = departureId(0, 6);
  await as(svc, 'POST', `/api/tour-departures/${departure}/register`, { tourists: [{ name: '登记游客', id_card: CARDS.registered }] });
  const registered = (await as(svc, 'GET', `/api/tour-departures/${departure}/roster`)).tourists.find((t: Doc) => t.name === '登记游客');
  await as(svc, 'PUT', `/api/tour-departures/${departure}/roster/${registered.roster_id}`, { name: '登记游客', id_card: CARDS.registeredUpdated });
  const employee = (await as(svc, 'POST', '/api/employees', employeeBody(CARDS.employee))).employee_id;
  await as(svc, 'PUT', `/api/employees/${employee}`, employeeBody(CARDS.employeeUpdated));
  const walkIn = await walkInOrder(svc, CARDS.walkIn);
  await as(svc, 'POST', '/api/payments/tenant/wechat-merchant-applications', {
    payload: {
      identity_info: { legal_person_id_number: CARDS.legalPerson, license_number: CARDS.merchantLicence },
      contact_info: { contact_type: 'LEGAL', contact_id_number: CARDS.contact, mobile_phone: CARDS.merchantMobile, contact_email: CARDS.merchantEmail },
      bank_account_info: { account_number: CARDS.merchantAccount },
    },
    consent_version: 'v1',
  });
  return { customer, order, departure, employee, walkIn };
}

/** The answers that show identity numbers, and the look-ups that find a customer by one. */
const identityAnswers = async (svc: TestService, ids: Awaited<ReturnType<typeof writeIdentities>>) => ({
  customer: await as(svc, 'GET', `/api/customers/${ids.customer}`),
  relatives: await as(svc, 'GET', `/api/customers/${ids.customer}/relatives`),
  byKeyword: (await as(svc, 'GET', `/api/customers?keyword=${CARDS.updated.slice(9)}`)).data.map((c: Doc) => c.customer_id),
  byIdentity: (await as(svc, 'GET', `/api/customers?match_field=identity&match_value=${encodeURIComponent(' e555-000 22')}`)).data.map((c: Doc) => c.customer_id),
  byCard: (await as(svc, 'GET', `/api/customers?id_card=${CARDS.imported.slice(11)}`)).data.map((c: Doc) => c.customer_name),
  order: await as(svc, 'GET', `/api/orders/${ids.order}`),
  roster: (await as(svc, 'GET', `/api/tour-departures/${ids.departure}/roster`)).tourists,
  employee: await as(svc, 'GET', `/api/employees/${ids.employee}`),
  walkIn: await as(svc, 'GET', `/api/customers/${ids.walkIn}`),
  merchant: await as(svc, 'GET', '/api/payments/tenant/wechat-merchant-applications/current'),
});

/** Look-ups that compare an identity number with the stored ones: each finds the customer already filed. */
async function identityDuplicates(svc: TestService, ids: Awaited<ReturnType<typeof writeIdentities>>) {
  const again = await as(svc, 'POST', '/api/customers/batch-import', importRow(CARDS.imported.toLowerCase()));
  assert.deepEqual([again.imported, again.items[0].status], [1, 'updated'], 'an import of a filed card updates that customer');
  assert.equal(await walkInOrder(svc, CARDS.walkIn.toLowerCase()), ids.walkIn, 'a walk-in of a filed card is that customer');
}

describe('sealed bank account numbers', () => {
  test('every kind of number is written sealed (creation, account creation, seed, a remembered answer) and answered as before', async () => {
    const file = dataFile();
    const svc = await open(file);
    try {
      const supplier = await as(svc, 'POST', '/api/goods-suppliers', { name: '密封供应商', status: 'active', bank_accounts: [account('6222 0200 1234-5678')] }, { 'X-Idempotency-Key': 'sealed-supplier' });
      await as(svc, 'POST', `/api/goods-suppliers/${supplier.supplier_id}/bank-accounts`, account('6214830100998877', false));
      const agent = await as(svc, 'POST', '/api/ground-agents', agentBody('6222000011112222'));
      await as(svc, 'POST', `/api/ground-agents/${agent.agent_id}/bank-accounts`, account('6222000011113333', false));
      const receiving = await as(svc, 'POST', '/api/receiving-accounts', { account_alias: '密封户', bank_name: '招商银行', account_holder: '青禾', account_no: '6225 8888 0000 1234', opening_balance: 0, opening_balance_date: '2026-12-01' }, { 'X-Idempotency-Key': 'sealed-receiving' });
      const claim = await as(svc, 'POST', '/api/tour-cost-claims', await claimBody(svc, '6222000077778888'), { 'X-Idempotency-Key': 'sealed-claim' });

      const seen = await answers(svc, { supplier: supplier.supplier_id, agent: agent.agent_id, receiving: receiving.account_id, claim: claim.claim_id });
      // masked where they were masked, whole where they were whole
      const cases: [string, unknown, unknown][] = [
        ['goods supplier accounts', seen.supplier.map((a: Doc) => [a.masked_account_no, a.account_no_last4]), [['6222****5678', '5678'], ['6214****8877', '8877']]],
        ['ground agent accounts', seen.agent.map((a: Doc) => a.masked_account_no), ['**** **** **** 2222', '**** **** **** 3333']],
        ['receiving account', [seen.receivingOne.masked_account_no, seen.receiving.find((a: Doc) => a.account_id === receiving.account_id).masked_account_no], ['**** **** 1234', '**** **** 1234']],
        ['receiving account as created', receiving.masked_account_no, '**** **** 1234'],
        ["a claim's temporary payee", [claim.temporary_payee_bank_account_no, seen.claim.temporary_payee_bank_account_no], ['6222000077778888', '6222000077778888']],
      ];
      for (const [what, actual, expected] of cases) assert.deepEqual(actual, expected, what);
      const shown = JSON.stringify([seen.supplier, seen.agent, seen.receiving, seen.receivingOne]);
      assert.doesNotMatch(shown, /"account_no"|_sealed|_hash|62220200123456|6214830100998877|6222000011112222|6222000011113333|6225888800001234/);
      assert.doesNotMatch(JSON.stringify(seen.claim), /_sealed/);

      const numbers = numbersIn(svc);
      for (const n of ['6222020012345678', '6214830100998877', '6222000011112222', '6222000011113333', '6225888800001234', '6222000077778888', '6217000011112222333']) {
        assert.ok(numbers.includes(n), `${n} is kept`);
      }
      const disk = onDisk(file);
      for (const n of numbers) assert.ok(!disk.includes(n), `${n} lies in the clear in the data file`);
    } finally {
      await svc.close();
    }
  });

  test('every kind of identity number is written sealed (customers, relatives, import, orders and tourists, roster, employees, walk-ins, merchant draft) and answered as before', async () => {
    const file = dataFile();
    const svc = await open(file);
    try {
      const ids = await writeIdentities(svc);
      const seen = await identityAnswers(svc, ids);
      const cases: [string, unknown, unknown][] = [
        ['customer', [seen.customer.id_card, seen.customer.passport], [CARDS.updated, CARDS.updatedPassport]],
        ['relative', seen.relatives.map((r: Doc) => [r.id_card, r.passport]), [[CARDS.relativeUpdated, CARDS.relativePassport]]],
        ['keyword search by a part of the card', seen.byKeyword, [ids.customer]],
        ['identity look-up by the passport, blanks, hyphens and case aside', seen.byIdentity, [ids.customer]],
        ['id card filter by a part of the card', seen.byCard, ['导入证件客户']],
        ['order', [seen.order.customer_id_card, seen.order.tourists.map((t: Doc) => [t.id_card, t.passport])], [CARDS.orderCustomer, [[CARDS.touristUpdated, CARDS.touristPassport]]]],
        ['roster tourist', seen.roster.find((t: Doc) => t.name === '登记游客').id_card, CARDS.registeredUpdated],
        ['employee', seen.employee.id_card, CARDS.employeeUpdated],
        ['walk-in customer', seen.walkIn.id_card, CARDS.walkIn],
        ['merchant draft', seen.merchant.payload.identity_info.legal_person_id_number, { has_value: true }],
      ];
      for (const [what, actual, expected] of cases) assert.deepEqual(actual, expected, what);
      assert.doesNotMatch(JSON.stringify(seen), /_sealed|_hash/);
      await identityDuplicates(svc, ids);

      const numbers = identitiesIn(svc);
      const kept = ['updated', 'updatedPassport', 'relativeUpdated', 'relativePassport', 'imported', 'orderCustomer', 'touristUpdated', 'touristPassport', 'registeredUpdated', 'employeeUpdated', 'walkIn', 'legalPerson', 'contact', 'merchantAccount', 'merchantLicence', 'merchantEmail', 'merchantMobile'] as const;
      for (const k of kept) assert.ok(numbers.includes(CARDS[k]), `${k} is kept`);
      assert.ok(numbers.length > Object.keys(CARDS).length, 'the seed holds identity numbers too');
      // the numbers replaced since were never written in the clear either
      const disk = onDisk(file);
      for (const n of new Set([...numbers, ...Object.values(CARDS)])) assert.ok(!disk.includes(n), `${n} lies in the clear in the data file`);
    } finally {
      await svc.close();
    }
  });

  test('a data file of an earlier stand-in, bank and identity numbers and remembered answers in the clear, is sealed on open; answers, look-ups, duplicates and replays stay', async () => {
    const file = dataFile();
    const first = await open(file);
    let closed = false;
    after(() => (closed ? undefined : first.close()));
    const claimed = await claimBody(first, '6222000055556666');
    const claim = await as(first, 'POST', '/api/tour-cost-claims', claimed, { 'X-Idempotency-Key': 'legacy-claim' });
    const receiving = allRecords(first.running.db, RECEIVING_ACCOUNTS)[0].id;
    const ids = { supplier: supplierId('luggage'), agent: agentId(0), receiving, claim: claim.claim_id };
    const before = await answers(first, ids);
    const numbers = numbersIn(first);
    const identityIds = await writeIdentities(first);
    const identitiesBefore = await identityAnswers(first, identityIds);
    const identities = identitiesIn(first);
    // the stored form of before: the number itself, nothing derived from it, the answer and the request's plain hash
    const db = first.running.db;
    for (const [collection, field] of PLACES) {
      for (const r of allRecords(db, collection)) {
        const { masked_account_no: _m, account_no_last4: _l, ...rest } = withoutSealed(r.data, field);
        db.prepare('UPDATE records SET data = ? WHERE collection = ? AND id = ?').run(JSON.stringify({ ...rest, [field]: openedField(db, r.data, field) }), collection, r.id);
      }
    }
    for (const [collection] of IDENTITY_PLACES) {
      for (const r of allRecords(db, collection)) db.prepare('UPDATE records SET data = ? WHERE collection = ? AND id = ?').run(JSON.stringify(r.data), collection, r.id);
    }
    const plain = crypto.createHash('sha256').update(`POST /api/tour-cost-claims\n${canonicalJSON(claimed)}`).digest('hex');
    for (const row of db.prepare('SELECT user_id, key, response FROM idempotency').all() as Doc[]) {
      db.prepare('UPDATE idempotency SET request_hash = ?, response = ? WHERE user_id = ? AND key = ?').run(plain, unseal(db, row.response), row.user_id, row.key);
    }
    db.prepare("DELETE FROM meta WHERE key = 'seal_check'").run();
    await first.close();
    closed = true;
    fs.rmSync(keyFileOf(file));
    assert.ok([...numbers, ...identities].every((n) => onDisk(file).includes(n)), 'the old file holds its numbers in the clear');

    const svc = await open(file);
    try {
      const disk = onDisk(file);
      for (const n of [...numbers, ...identities]) assert.ok(!disk.includes(n), `${n} is still in the clear`);
      assert.equal(fs.statSync(keyFileOf(file)).mode & 0o777, 0o600);
      assert.deepEqual(await answers(svc, ids), before);
      assert.deepEqual(numbersIn(svc).sort(), [...numbers].sort());
      assert.deepEqual(await identityAnswers(svc, identityIds), identitiesBefore);
      assert.deepEqual(identitiesIn(svc).sort(), [...identities].sort());
      await identityDuplicates(svc, identityIds);

      const token = await svc.login('admin');
      const duplicates: [string, unknown, number, string][] = [
        [`/api/goods-suppliers/${ids.supplier}/bank-accounts`, account('6214830100223344', false), 409, '同一商品供应商不能重复填写银行账号'],
        [`/api/ground-agents/${ids.agent}/bank-accounts`, account('6222020200112233', false), 400, '同一供应商不能重复填写相同银行账号'],
      ];
      for (const [url, body, status, message] of duplicates) {
        const res = await svc.call('POST', url, { token, body });
        assert.deepEqual([res.status, res.json.message], [status, message], url);
      }
      const again = await svc.call('POST', '/api/tour-cost-claims', { token, body: claimed, headers: { 'X-Idempotency-Key': 'legacy-claim' } });
      assert.equal(again.headers.get('idempotent-replayed'), 'true', again.text);
      assert.equal(again.json.data.temporary_payee_bank_account_no, '6222000055556666');
    } finally {
      await svc.close();
    }
  });

  test('payment credentials are kept sealed with the file\'s key, not as a digest anyone can compute', async () => {
    const file = dataFile();
    const svc = await open(file);
    try {
      const credentials = { api_key: 'short-key-1', sign_private_key_pem: 'PEM-1', sign_public_certificate_pem: 'CERT-1' };
      const app = await as(svc, 'POST', '/api/payments/tenant/payment-channel-applications', { platform_code: 'jialianpay', display_name: '嘉联', merchant_mode: 'direct', merchant_id: '8800001', credentials });
      const stored = allRecords(svc.running.db, APPLICATIONS).find((r) => r.id === (app.integration_account_id ?? app.application_id));
      const kept = String(stored?.data.credentials_sealed);
      assert.deepEqual(JSON.parse(unseal(svc.running.db, kept)), credentials);
      const disk = onDisk(file);
      const digest = (text: string) => crypto.createHash('sha256').update(text).digest('hex');
      // the merchant number is short: its plain digest is found again by trying every number
      for (const clear of [...Object.values(credentials), digest(JSON.stringify(credentials)), digest('8800001')]) assert.ok(!disk.includes(clear), `${clear} lies in the data file`);
      const post = async (merchant: string) => (await svc.call('POST', '/api/payments/tenant/payment-channel-applications', { token: await svc.login('admin'), body: { platform_code: 'jialianpay', display_name: '嘉联二', merchant_mode: 'direct', merchant_id: merchant, credentials } })).status;
      assert.equal(await post('8800001'), 409, 'the same merchant is still found');
      // a changed number is the one found afterwards
      const id = app.integration_account_id ?? app.application_id;
      await as(svc, 'PUT', `/api/payments/tenant/payment-channel-applications/${id}`, { platform_code: 'jialianpay', display_name: '嘉联', merchant_mode: 'direct', merchant_id: '8800002' });
      assert.deepEqual([await post('8800002'), await post('8800001')], [409, 200]);
    } finally {
      await svc.close();
    }
  });

  test('an earlier data file\'s unkeyed merchant digests are dropped on open', async () => {
    const file = dataFile();
    const plain = crypto.createHash('sha256').update('8800009').digest('hex');
    let svc = await open(file);
    try {
      const app = await as(svc, 'POST', '/api/payments/tenant/payment-channel-applications', { platform_code: 'jialianpay', display_name: '嘉联', merchant_mode: 'direct', merchant_id: '8800009', credentials: { api_key: 'k' } });
      const id = app.integration_account_id ?? app.application_id;
      const { merchant_key_hash: _keyed, ...earlier } = allRecords(svc.running.db, APPLICATIONS).find((r) => r.id === id)!.data;
      svc.running.db.prepare('UPDATE records SET data = ? WHERE collection = ? AND id = ?').run(JSON.stringify({ ...earlier, merchant_hash: plain }), APPLICATIONS, id);
    } finally {
      await svc.close();
    }
    svc = await open(file);
    try {
      assert.ok(!onDisk(file).includes(plain), 'the unkeyed digest lies in the data file');
    } finally {
      await svc.close();
    }
  });

  test('controlled files (identity cards, vouchers) lie sealed in the data file, and an earlier file\'s clear ones are sealed on open', async () => {
    const file = dataFile();
    const marker = 'ID-CARD-SCAN-7700';
    const digest = (text: string) => crypto.createHash('sha256').update(text).digest('hex');
    const upload = async (svc: TestService, body: string) => {
      const form = new FormData();
      form.append('scene', 'tour_cost_claim_business');
      form.append('file', new Blob([`%PDF-1.4 ${body}`], { type: 'application/pdf' }), '身份证.pdf');
      return (await svc.call('POST', '/api/files/controlled-upload', { token: await svc.login('admin'), form })).json.data.file_id as string;
    };
    const scan = async (svc: TestService, id: string) => (await as(svc, 'GET', `/api/files/controlled/${id}/scan-status`)).scan_status;
    let svc = await open(file);
    let clearId = '';
    try {
      const id = await upload(svc, marker);
      // the scan reads the content: sealed, it is still read
      assert.equal(await scan(svc, id), 'clean');
      assert.equal(await scan(svc, await upload(svc, EICAR)), 'infected');
      // as an earlier stand-in kept it
      clearId = await upload(svc, 'EARLIER-CLEAR-5500');
      svc.running.db.prepare('UPDATE files SET content = ?, sha256 = ?, sealed = 0 WHERE file_id = ?').run(Buffer.from('%PDF-1.4 EARLIER-CLEAR-5500'), digest('%PDF-1.4 EARLIER-CLEAR-5500'), clearId);
      svc.running.db.prepare("UPDATE files SET scan_status = 'pending' WHERE file_id = ?").run(clearId);
      assert.ok(!onDisk(file).includes(marker), 'the uploaded content lies in the clear');
      // nor its plain digest, which confirms a guessed small file
      assert.ok(!onDisk(file).includes(digest(`%PDF-1.4 ${marker}`)), 'the plain digest lies in the data file');
    } finally {
      await svc.close();
    }
    svc = await open(file);
    try {
      assert.ok(!onDisk(file).includes('EARLIER-CLEAR-5500'), 'the earlier clear content is sealed');
      assert.ok(!onDisk(file).includes(digest('%PDF-1.4 EARLIER-CLEAR-5500')), 'and its plain digest keyed');
      assert.equal(await scan(svc, clearId), 'clean', 'and still read');
    } finally {
      await svc.close();
    }
  });

  test('a data file opens with its own key file only', async () => {
    const file = dataFile();
    const keyFile = keyFileOf(file);
    await (await open(file)).close();
    assert.equal(fs.statSync(keyFile).mode & 0o777, 0o600, 'made readable by its owner only');
    const own = fs.readFileSync(keyFile, 'utf8');
    const cases: [string, (() => void), RegExp][] = [
      ['another key', () => fs.writeFileSync(keyFile, `${crypto.randomBytes(32).toString('hex')}\n`, { mode: 0o600 }), /does not open the sealed values/],
      ['no key file', () => {}, /is missing/],
      ['a key file others may read', () => fs.writeFileSync(keyFile, own, { mode: 0o644 }), /must be 600/],
      ['a key file without a key', () => fs.writeFileSync(keyFile, 'not a key\n', { mode: 0o600 }), /holds no key/],
    ];
    for (const [what, change, refusal] of cases) {
      fs.rmSync(keyFile, { force: true });
      change();
      await assert.rejects(buildService(testOptions({ memory: false, dataFile: file })), refusal, what);
    }
    fs.rmSync(keyFile, { force: true });
    fs.writeFileSync(keyFile, own, { mode: 0o600 });
    await (await open(file)).close();
  });
});
