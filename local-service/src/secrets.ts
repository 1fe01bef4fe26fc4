// The request fields that are never shown or logged in clear: sign-in secrets (passwords,
// tokens), the payment connections' credentials, bank account numbers, identity card numbers,
// and the sensitive fields of a merchant application's draft.
import { CREDENTIAL_FIELDS } from './families/payments/rules.ts';
import { SENSITIVE_FIELDS } from './families/wechat-merchant/sensitive.ts';

const SECRET_NAME = /pass(word)?|secret|token/i;
/** Bank account numbers: supplier, ground-agent and receiving accounts, a cost claim's temporary payee. */
const BANK_ACCOUNT_NUMBERS = ['account_no', 'temporary_payee_bank_account_no'];
const SECRET_FIELDS = new Set([...CREDENTIAL_FIELDS, ...BANK_ACCOUNT_NUMBERS]);
/** Identity card numbers of customers, relatives, tourists and staff; an empty one hides nothing. */
const IDENTITY_NUMBERS = new Set(['id_card', 'customer_id_card']);
/** Objects whose every field is secret. */
const SECRET_GROUPS = new Set(['credentials']);
/** Fields secret inside one group only (a draft's `contact_name` is; a supplier's is not). */
const SECRET_IN_GROUP = new Set(SENSITIVE_FIELDS.map(([group, field]) => `${group}.${field}`));

/**
 * Whether the field `key` holding `value` in an object held under `parent` (if any) is secret;
 * a secret group that is no object (a credential sent as one text) is secret as a whole.
 */
export function isSecretField(key: string, value: unknown, parent?: string): boolean {
  if (SECRET_NAME.test(key) || SECRET_FIELDS.has(key)) return true;
  if (IDENTITY_NUMBERS.has(key)) return value !== undefined && value !== null && value !== '';
  if (SECRET_GROUPS.has(key) && (value === null || typeof value !== 'object')) return value !== undefined && value !== null;
  return parent !== undefined && (SECRET_GROUPS.has(parent) || SECRET_IN_GROUP.has(`${parent}.${key}`));
}

/** Paths whose last part is itself a key: a voucher's access address opens the file without a token. */
const SECRET_PATH_PARTS = [/^(\/api\/tour-cost-claims\/attachment-files\/)[^/]+$/];

/** A request path as it may be shown: a key inside it becomes "***". */
export function shownPath(path: string): string {
  for (const pattern of SECRET_PATH_PARTS) if (pattern.test(path)) return path.replace(pattern, '$1***');
  return path;
}

/** A request address as a log line may show it: keys in the path and secret query values are "***". */
export function shownUrl(url: string): string {
  const at = url.indexOf('?');
  if (at < 0) return shownPath(url);
  const query = new URLSearchParams(url.slice(at + 1));
  for (const key of new Set(query.keys())) if (isSecretField(key, query.get(key))) query.set(key, '***');
  return `${shownPath(url.slice(0, at))}?${query.toString()}`;
}
