// What the customer routes decide: who sees which customer, how a stored customer is answered,
// the list filters and counters, and the checks of the bodies that write customers and relatives.
import { shanghaiDate, shanghaiDayOf } from '../../dates.ts';
import { untilChanged, type DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { isCalendarDate, isUuid, validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, idsWithIdentity, type Doc, type StoredRecord } from '../../records.ts';
import { hasPermission, requireRecordStore, userById, type AuthUser } from '../../users.ts';
import { centsText } from '../customer-balances/rules.ts';

export const CUSTOMERS = 'customers';
export const TAGS = 'customer-tags';
export const CATEGORIES = 'customer-categories';
export const FOLLOW_UPS = 'customer-follow-ups';
export const RELATIVES = 'customer-relatives';

export const SOURCES = ['referral', 'online', 'offline', 'walk_in', 'phone', 'website', 'social', 'ad', 'excel_import', 'other'];
export const STATUSES = ['active', 'inactive', 'pending', 'sleeping'];
export const GENDERS = ['male', 'female', 'other'];

/** Relation codes a relative may carry (`self` is the tourist's own row). */
export const RELATION_CODES = [
  'self', 'spouse', 'husband', 'wife', 'father', 'mother', 'parent', 'son', 'daughter', 'child',
  'elder_brother', 'elder_sister', 'younger_brother', 'younger_sister', 'sibling', 'grandfather', 'grandmother',
  'maternal_grandfather', 'maternal_grandmother', 'grandson', 'granddaughter', 'maternal_grandson', 'maternal_granddaughter',
  'father_in_law', 'mother_in_law', 'paternal_father_in_law', 'paternal_mother_in_law', 'son_in_law', 'daughter_in_law',
  'elder_uncle', 'elder_aunt', 'younger_uncle', 'younger_aunt', 'paternal_aunt_husband', 'paternal_aunt', 'maternal_uncle',
  'maternal_uncle_wife', 'maternal_aunt_husband', 'maternal_aunt', 'paternal_cousin', 'maternal_cousin',
  'friend', 'colleague', 'classmate', 'neighbor', 'travel_companion', 'business_contact', 'emergency_contact', 'other',
];

export const MOBILE = /^1[3-9]\d{9}$/;

export const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export { shanghaiDate };

export function nowText(): string {
  return new Date().toISOString();
}

export interface Owner {
  owner_id: string;
  owner_employee_id: string;
  owner_name: string;
}

/** An owner named by a user id or an employee id; undefined when neither exists. */
export function ownerOf(db: DB, id: string): Owner | undefined {
  const user = userById(db, id);
  if (user) return { owner_id: user.user_id, owner_employee_id: user.employee_id ?? '', owner_name: user.real_name };
  const employee = getRecord(db, 'employees', id);
  if (employee) {
    const userId = str(employee.data.user_id);
    return { owner_id: userId || employee.id, owner_employee_id: employee.id, owner_name: str(employee.data.name) };
  }
  return undefined;
}

/** The user as an owner (creator, claimer). */
export function ownerOfUser(user: AuthUser): Owner {
  return { owner_id: user.row.user_id, owner_employee_id: user.row.employee_id ?? '', owner_name: user.row.real_name };
}

/**
 * Who sees a customer outside the pool: administrators and `customer.view_all` every one,
 * `customer.view_store` those of the own store, everyone else their own customers.
 */
export function canSeeCustomer(user: AuthUser, data: Doc): boolean {
  if (data.is_in_pool === true) return false;
  if (user.isAdmin || hasPermission(user, 'customer.view_all')) return true;
  if (hasPermission(user, 'customer.view_store') && user.row.store_id && data.store_id === user.row.store_id) return true;
  return isOwnCustomer(user, data);
}

/** A customer the user is in charge of, named by the account or by its employee file. */
export function isOwnCustomer(user: AuthUser, data: Doc): boolean {
  return data.owner_id === user.row.user_id || (!!user.row.employee_id && data.owner_employee_id === user.row.employee_id);
}

/** A pool customer, seen by whoever may see the pool. */
export function canSeePoolCustomer(user: AuthUser, data: Doc): boolean {
  return data.is_in_pool === true && hasPermission(user, 'customer_pool.view');
}

/** The customer as the user may reach it (outside the pool), else 404: an id of another store tells nothing. */
export function visibleCustomer(db: DB, user: AuthUser, id: string, options: { orPool?: boolean } = {}): StoredRecord {
  const rec = isUuid(id) ? getRecord(db, CUSTOMERS, id) : undefined;
  if (!rec) throw new ApiError(404, 'record not found');
  if (canSeeCustomer(user, rec.data) || (options.orPool && canSeePoolCustomer(user, rec.data))) return rec;
  throw new ApiError(404, 'record not found');
}

/** A customer the user may write: reachable, and of a store the user acts for (or of none). */
export function writableCustomer(db: DB, user: AuthUser, id: string): StoredRecord {
  const rec = visibleCustomer(db, user, id);
  requireRecordStore(db, user, rec.data);
  return rec;
}

/**
 * What is the customer's (coupons, gifts) is written only by users acting for the customer's
 * store; a customer of no store, or one that is gone, by anyone with the right.
 */
export function requireCustomerStore(db: DB, user: AuthUser, customerId: unknown): void {
  const rec = typeof customerId === 'string' && isUuid(customerId) ? getRecord(db, CUSTOMERS, customerId) : undefined;
  if (rec) requireRecordStore(db, user, rec.data);
}

export function poolCustomer(db: DB, user: AuthUser, id: string): StoredRecord {
  const rec = isUuid(id) ? getRecord(db, CUSTOMERS, id) : undefined;
  if (!rec || !canSeePoolCustomer(user, rec.data)) throw new ApiError(404, 'record not found');
  return rec;
}

function customFields(data: Doc): Doc {
  const cf = data.custom_fields;
  return cf && typeof cf === 'object' && !Array.isArray(cf) ? { ...(cf as Doc) } : {};
}

const ids = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string' && x !== '') : []);

/** Names and balances an answer shows, read once per answer (a list reads each table once). */
export interface Lookups {
  store(id: unknown): string;
  category(id: unknown): string;
  tag(id: unknown): string;
  owner(id: unknown): string;
  balance(customerId: string): string;
}

export function lookups(db: DB): Lookups {
  const names = (collection: string, field: string) => new Map(allRecords(db, collection).map((r) => [r.id, str(r.data[field])]));
  const stores = names('stores', 'store_name');
  const categories = names(CATEGORIES, 'name');
  const tags = names(TAGS, 'name');
  const employees = names('employees', 'name');
  const users = new Map((db.prepare('SELECT user_id, real_name FROM users').all() as { user_id: string; real_name: string }[]).map((u) => [u.user_id, u.real_name]));
  const balances = new Map(allRecords(db, 'customer-balances').map((r) => [r.id, r.data.available_cents]));
  const get = (map: Map<string, string>) => (id: unknown) => (typeof id === 'string' ? (map.get(id) ?? '') : '');
  return {
    store: get(stores),
    category: get(categories),
    tag: get(tags),
    owner: (id) => get(users)(id) || get(employees)(id),
    balance: (customerId) => {
      const cents = balances.get(customerId);
      return centsText(typeof cents === 'number' && Number.isInteger(cents) ? cents : 0);
    },
  };
}

/** A stored customer as the service answers it. */
export function presentCustomer(db: DB, rec: StoredRecord, names: Lookups = lookups(db)): Doc {
  const data = rec.data;
  const cf = customFields(data);
  const tagIds = ids(cf.tag_ids);
  const name = str(data.customer_name) || str(data.name);
  return {
    id: rec.id,
    ...data,
    customer_id: rec.id,
    customer_name: name,
    name,
    is_in_pool: data.is_in_pool === true,
    owner_name: names.owner(data.owner_id),
    store_name: names.store(data.store_id) || str(data.store_name_snapshot),
    category_name: names.category(data.category_id),
    total_spent: num(data.total_spent),
    order_count: num(data.order_count),
    balance_available: names.balance(rec.id),
    custom_fields: { ...cf, tag_ids: tagIds, tag_names: tagIds.map((t) => names.tag(t)).filter(Boolean) },
    version: rec.version,
    created_at: data.created_at ?? rec.created_at,
    updated_at: rec.updated_at,
  };
}

function queryText(q: Record<string, unknown>, name: string): string {
  const v = q[name];
  const s = Array.isArray(v) ? v[v.length - 1] : v;
  return s === undefined || s === null ? '' : String(s).trim();
}

function dateQuery(q: Record<string, unknown>, name: string): string {
  const v = queryText(q, name);
  if (v && !isCalendarDate(v)) throw validationError('CustomerListQuery', [{ field: name, tag: 'datetime' }]);
  return v;
}

function numberQuery(q: Record<string, unknown>, name: string): number | undefined {
  const v = queryText(q, name);
  if (!v) return undefined;
  const n = Number(v);
  if (!Number.isFinite(n)) throw validationError('CustomerListQuery', [{ field: name, tag: 'numeric' }]);
  return n;
}

const idList = (text: string) => new Set(text.split(',').map((s) => s.trim()).filter(Boolean));
const contains = (hay: unknown, needle: string) => str(hay).toLowerCase().includes(needle.toLowerCase());
const yes = (text: string) => text === 'true' || text === '1';

/**
 * Exact matches a caller may ask for (`match_field` / `match_value`): `identity` is an id card
 * or a passport number (by its keyed hash), `phone` the phone, `name` the customer's name.
 */
const MATCHES: Record<string, (db: DB, value: string) => (c: Doc) => boolean> = {
  identity: (db, v) => {
    const ids = idsWithIdentity(db, CUSTOMERS, ['id_card', 'passport'], v);
    return (c) => ids.has(str(c.customer_id));
  },
  phone: (_db, v) => (c) => str(c.phone).trim() === v,
  name: (_db, v) => (c) => str(c.customer_name).trim() === v,
};
export const MATCH_FIELDS = Object.keys(MATCHES);

/** Whole years from a `YYYY-MM-DD` birthday to a day; undefined without a birthday. */
export function ageOn(birthday: string, day: string): number | undefined {
  if (!/^\d{4}-\d{2}-\d{2}/.test(birthday)) return undefined;
  const years = Number(day.slice(0, 4)) - Number(birthday.slice(0, 4));
  return day.slice(5, 10) < birthday.slice(5, 10) ? years - 1 : years;
}

/** The list filters of the customers and of the pool, over answered customers. */
export function customerFilter(db: DB, q: Record<string, unknown>, pool: boolean): (c: Doc) => boolean {
  const keyword = queryText(q, 'keyword');
  const tests: ((c: Doc) => boolean)[] = [];
  if (keyword) tests.push((c) => ['customer_name', 'phone', 'wechat', 'id_card', 'contact_email'].some((f) => contains(c[f], keyword)));
  for (const field of ['owner_id', 'store_id', 'customer_type', 'category_id', 'pool_entry_source', 'status']) {
    const v = queryText(q, field);
    if (!v || v === 'all') continue;
    if (field === 'status' && !pool) continue;
    // a pool customer without an entry source came in unassigned
    if (field === 'pool_entry_source') tests.push((c) => (str(c[field]) || 'unassigned') === v);
    else tests.push((c) => str(c[field]) === v);
  }
  const cf = (c: Doc) => (c.custom_fields ?? {}) as Doc;
  const tagId = queryText(q, 'tag_id');
  if (tagId && tagId !== 'all') tests.push((c) => ids(cf(c).tag_ids).includes(tagId));
  const tagLabel = queryText(q, 'tag');
  if (tagLabel) tests.push((c) => (cf(c).tag_names as string[]).includes(tagLabel));
  const visited = queryText(q, 'visited_destination');
  if (visited) tests.push((c) => (Array.isArray(cf(c).visited_destinations) ? (cf(c).visited_destinations as unknown[]) : []).some((d) => contains(d, visited)));
  for (const field of ['customer_name', 'phone', 'id_card']) {
    const v = queryText(q, field);
    if (v) tests.push((c) => contains(c[field], v));
  }
  const unvisited = queryText(q, 'unvisited_destination');
  if (unvisited) tests.push((c) => !(Array.isArray(cf(c).visited_destinations) ? (cf(c).visited_destinations as unknown[]) : []).some((d) => contains(d, unvisited)));
  const minAge = numberQuery(q, 'min_age');
  const maxAge = numberQuery(q, 'max_age');
  if (minAge !== undefined || maxAge !== undefined) {
    const today = shanghaiDate();
    tests.push((c) => {
      const age = ageOn(str(c.birthday), today);
      return age !== undefined && (minAge === undefined || age >= minAge) && (maxAge === undefined || age <= maxAge);
    });
  }
  const wanted = queryText(q, 'wanted_destination');
  if (wanted) tests.push((c) => contains(cf(c).wanted_destination, wanted));
  const min = numberQuery(q, 'min_total_spent');
  if (min !== undefined) tests.push((c) => num(c.total_spent) >= min);
  const max = numberQuery(q, 'max_total_spent');
  if (max !== undefined) tests.push((c) => num(c.total_spent) <= max);
  const noFollowSince = dateQuery(q, 'no_follow_since');
  if (noFollowSince) tests.push((c) => !c.last_follow_up_at || shanghaiDayOf(c.last_follow_up_at) < noFollowSince);
  const start = dateQuery(q, 'last_follow_up_start');
  if (start) tests.push((c) => !!c.last_follow_up_at && shanghaiDayOf(c.last_follow_up_at) >= start);
  const end = dateQuery(q, 'last_follow_up_end');
  if (end) tests.push((c) => !!c.last_follow_up_at && shanghaiDayOf(c.last_follow_up_at) <= end);
  const month = queryText(q, 'birthday_month');
  if (month) {
    const m = Number(month);
    if (!Number.isInteger(m) || m < 1 || m > 12) throw validationError('CustomerListQuery', [{ field: 'birthday_month', tag: 'max' }]);
    tests.push((c) => Number(str(c.birthday).slice(5, 7)) === m);
  }
  if (yes(queryText(q, 'premium_only'))) tests.push((c) => c.is_premium === true);
  const only = queryText(q, 'customer_ids');
  if (only) {
    const set = idList(only);
    tests.push((c) => set.has(str(c.customer_id)));
  }
  const excluded = queryText(q, 'excluded_customer_ids');
  if (excluded) {
    const set = idList(excluded);
    tests.push((c) => !set.has(str(c.customer_id)));
  }
  const matchField = queryText(q, 'match_field');
  if (matchField) {
    if (!MATCH_FIELDS.includes(matchField)) throw validationError('CustomerListQuery', [{ field: 'match_field', tag: 'oneof' }]);
    const value = queryText(q, 'match_value');
    const match = MATCHES[matchField]!(db, value);
    tests.push((c) => value !== '' && match(c));
  }
  const staleDays = numberQuery(q, 'pool_stale_days');
  if (pool && staleDays !== undefined) {
    const limit = shanghaiDate(Date.now() - staleDays * 24 * 3600 * 1000);
    tests.push((c) => shanghaiDayOf(c.pool_entered_at) <= limit);
  }
  return (c) => tests.every((t) => t(c));
}

export function isTrue(q: Record<string, unknown>, name: string): boolean {
  return yes(queryText(q, name));
}

/** Customers of a list (pool or not) the user sees, answered, newest first. */
interface PresentedCustomer {
  data: Doc;
  shown: Doc;
}

/**
 * Every customer presented, newest first, until the database next changes: each page of a long
 * list (an export reads twenty) then costs a filter instead of opening and presenting every
 * customer again.
 */
const presentedCustomers = (db: DB): readonly PresentedCustomer[] =>
  untilChanged(db, CUSTOMERS, () => {
    const names = lookups(db);
    return allRecords(db, CUSTOMERS)
      .map((r) => Object.freeze({ data: Object.freeze(r.data), shown: Object.freeze(presentCustomer(db, r, names)) }))
      .sort((a, b) => (str(b.shown.created_at) < str(a.shown.created_at) ? -1 : str(b.shown.created_at) > str(a.shown.created_at) ? 1 : 0));
  });

export function listedCustomers(db: DB, user: AuthUser, q: Record<string, unknown>, pool: boolean): Doc[] {
  const filter = customerFilter(db, q, pool);
  return presentedCustomers(db)
    .filter((r) => (pool ? canSeePoolCustomer(user, r.data) : canSeeCustomer(user, r.data)))
    .map((r) => r.shown)
    .filter(filter);
}

export function customerCounters(rows: Doc[], withConsumption: boolean): Doc {
  const counters: Doc = {
    customer_count: rows.length,
    follow_up_count: rows.filter((c) => num(c.follow_up_count) > 0 || !!c.last_follow_up_at).length,
    ordered_customer_count: rows.filter((c) => num(c.order_count) > 0).length,
    pending_count: rows.filter((c) => c.status === 'pending').length,
  };
  if (withConsumption) {
    const spent = rows.reduce((s, c) => s + num(c.total_spent), 0);
    counters.total_spent = Math.round(spent * 100) / 100;
    counters.average_spent = rows.length ? Math.round((spent / rows.length) * 100) / 100 : 0;
  }
  return counters;
}

export function poolCounters(rows: Doc[]): Doc {
  return {
    customer_count: rows.length,
    claimable_count: rows.filter((c) => c.status !== 'inactive').length,
    pending_count: rows.filter((c) => c.status === 'pending').length,
    total_spent: Math.round(rows.reduce((s, c) => s + num(c.total_spent), 0) * 100) / 100,
  };
}

// ---- bodies ----

const customerRules: Rules = {
  customer_name: { type: 'string', required: true, max: 50 },
  phone: { type: 'string', max: 20 },
  wechat: { type: 'string', max: 50 },
  gender: { type: 'string', oneof: GENDERS },
  birthday: { type: 'date', nullable: true },
  id_card: { type: 'string', max: 18 },
  passport: { type: 'string', max: 30 },
  source: { type: 'string', max: 30 },
  customer_type: { type: 'string', max: 30 },
  contact_email: { type: 'string', max: 100 },
  address: { type: 'string', max: 200 },
  remark: { type: 'string', max: 500 },
  status: { type: 'string', oneof: STATUSES },
  category_id: { type: 'uuid' },
  store_id: { type: 'uuid' },
  store_name_snapshot: { type: 'string', max: 100 },
  owner_id: { type: 'string', max: 64 },
  tag_ids: { type: 'array', max: 50 },
  custom_fields: { type: 'object' },
};

/**
 * Checks a create or update body and resolves what it names (level, store, owner, tags);
 * gives the fields to store.
 */
export function customerFields(db: DB, body: unknown, options: { partial: boolean }): Doc {
  const input = validateBody('CustomerRequest', body, customerRules, { partial: options.partial });
  const out: Doc = { ...input };
  if (typeof input.phone === 'string' && input.phone && !/^[0-9+\- ]{5,20}$/.test(input.phone)) {
    throw validationError('CustomerRequest', [{ field: 'phone', tag: 'e164' }]);
  }
  if (typeof input.id_card === 'string' && input.id_card) {
    const card = input.id_card.replace(/\s+/g, '').toUpperCase();
    if (!/^(\d{15}|\d{17}[\dX])$/.test(card)) throw new ApiError(400, '身份证号格式不正确', [{ field: 'id_card', message: '身份证号格式不正确' }]);
    out.id_card = card;
  }
  if (typeof input.birthday === 'string') {
    if (input.birthday === '') out.birthday = null;
  }
  if (typeof input.source === 'string') out.source = input.source.toLowerCase() || 'other';
  if (input.category_id && !getRecord(db, CATEGORIES, input.category_id as string)) {
    throw new ApiError(400, '客户等级不存在', [{ field: 'category_id', message: '客户等级不存在' }]);
  }
  if (input.store_id) {
    const store = getRecord(db, 'stores', input.store_id as string);
    if (!store) throw new ApiError(400, '门店不存在', [{ field: 'store_id', message: '门店不存在' }]);
    out.store_name_snapshot = str(store.data.store_name);
  }
  if ('tag_ids' in input) {
    const tagIds = input.tag_ids as unknown[];
    if (!tagIds.every((t) => typeof t === 'string' && getRecord(db, TAGS, t))) {
      throw new ApiError(400, '客户标签不存在', [{ field: 'tag_ids', message: '客户标签不存在' }]);
    }
    delete out.tag_ids;
  }
  if (input.owner_id !== undefined) {
    delete out.owner_id;
    if (input.owner_id) {
      const owner = ownerOf(db, input.owner_id as string);
      if (!owner) throw new ApiError(400, '负责员工不存在', [{ field: 'owner_id', message: '负责员工不存在' }]);
      Object.assign(out, { owner_id: owner.owner_id, owner_employee_id: owner.owner_employee_id });
    }
  }
  if (input.customer_name !== undefined) out.name = input.customer_name;
  return out;
}

/** The custom fields to store: the body's object with the tag ids the body names. */
export function mergedCustomFields(existing: Doc, body: Doc | undefined, tagIds: unknown): Doc {
  const base = { ...customFields(existing), ...(body && typeof body === 'object' && !Array.isArray(body) ? body : {}) };
  if (Array.isArray(tagIds)) base.tag_ids = [...tagIds];
  else if (!Array.isArray(base.tag_ids)) base.tag_ids = Array.isArray(base.selected_tag_ids) ? [...(base.selected_tag_ids as unknown[])] : [];
  delete base.tag_names;
  return base;
}

export const followUpRules: Rules = {
  content: { type: 'string', required: true, max: 1000 },
  type: { type: 'string', max: 30 },
  next_follow_date: { type: 'datetime', wallTime: true, nullable: true },
};

export function followUpFields(body: unknown): Doc {
  const input = validateBody('FollowUpRequest', body, followUpRules);
  const next = typeof input.next_follow_date === 'string' ? input.next_follow_date : '';
  return { content: input.content, type: str(input.type) || 'phone', next_follow_date: next ? next.slice(0, 10) : '' };
}

const relativeRules: Rules = {
  name: { type: 'string', required: true, max: 50 },
  relation: { type: 'string', required: true, oneof: RELATION_CODES },
  gender: { type: 'string', oneof: GENDERS },
  birthday: { type: 'date', nullable: true },
  id_card: { type: 'string', max: 18 },
  passport: { type: 'string', max: 30 },
  phone: { type: 'string', max: 11 },
  remark: { type: 'string', max: 200 },
  related_customer_id: { type: 'uuid' },
};

export function relativeFields(body: unknown): Doc {
  const input = validateBody('CustomerRelativeRequest', body, relativeRules);
  if (typeof input.phone === 'string' && input.phone && !MOBILE.test(input.phone)) {
    throw validationError('CustomerRelativeRequest', [{ field: 'phone', tag: 'mobile' }]);
  }
  const birthday = typeof input.birthday === 'string' ? input.birthday : '';
  return {
    name: input.name,
    relation: input.relation,
    relation_code: input.relation,
    gender: str(input.gender),
    birthday: birthday || null,
    id_card: str(input.id_card),
    passport: str(input.passport),
    phone: str(input.phone),
    remark: str(input.remark),
    related_customer_id: str(input.related_customer_id),
  };
}

export function presentRelative(rec: StoredRecord): Doc {
  return { id: rec.id, ...rec.data, relative_id: rec.id, created_at: rec.data.created_at ?? rec.created_at, updated_at: rec.updated_at };
}

export function presentFollowUp(rec: StoredRecord): Doc {
  return { id: rec.id, ...rec.data, follow_up_id: rec.id };
}
