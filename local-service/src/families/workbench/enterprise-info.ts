// The enterprise record's update: any subset of its settings; a logo only as a PNG, JPEG or
// WEBP image (by its declared type and its first bytes) of at most 2 MiB.
import { ApiError, validationError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import type { Doc } from '../../records.ts';

export const LOGO_MAX_BYTES = 2 * 1024 * 1024;

export const enterpriseInfoRules: Rules = {
  name: { type: 'string', max: 100 },
  short_name: { type: 'string', max: 50 },
  contact_phone: { type: 'string', max: 40 },
  contact_email: { type: 'string', max: 100 },
  address: { type: 'string', max: 200 },
  description: { type: 'string', max: 2000 },
  // a data URL of 2 MiB is about 2.8 million characters of base64
  logo: { type: 'string', max: 3_000_000 },
  receipt_print_settings: { type: 'object' },
  departure_capacity_manual_confirmation: { type: 'boolean' },
};

const SIGNATURES: Record<string, (b: Buffer) => boolean> = {
  'image/png': (b) => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  'image/jpeg': (b) => b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  'image/webp': (b) => b.length >= 12 && b.toString('latin1', 0, 4) === 'RIFF' && b.toString('latin1', 8, 12) === 'WEBP',
};

/** Refuses a logo that is not an image of the three kinds, or too large; an empty text clears it. */
export function checkLogo(logo: string, current: unknown): void {
  if (logo === '' || logo === current) return;
  const m = /^data:(image\/(?:png|jpeg|jpg|webp));base64,([A-Za-z0-9+/]+={0,2})$/i.exec(logo);
  if (!m) throw new ApiError(400, '企业标识只能是 PNG、JPG 或 WEBP 图片');
  const type = m[1].toLowerCase().replace('image/jpg', 'image/jpeg');
  const bytes = Buffer.from(m[2], 'base64');
  if (bytes.length > LOGO_MAX_BYTES) throw new ApiError(400, '企业标识图片大小不能超过 2MB');
  if (!SIGNATURES[type](bytes)) throw new ApiError(400, '企业标识只能是 PNG、JPG 或 WEBP 图片');
}

/** The record after an update with the fields sent. */
export function mergeEnterpriseInfo(current: Doc, input: Doc): Doc {
  if (input.name !== undefined && String(input.name).trim() === '') {
    throw validationError('EnterpriseInfoRequest', [{ field: 'name', tag: 'required' }]);
  }
  const email = input.contact_email;
  if (typeof email === 'string' && email !== '' && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) {
    throw validationError('EnterpriseInfoRequest', [{ field: 'contact_email', tag: 'email' }]);
  }
  if (typeof input.logo === 'string') checkLogo(input.logo, current.logo);
  const next: Doc = { ...current, ...input };
  if (typeof input.name === 'string') next.enterprise_name = input.name;
  return next;
}
