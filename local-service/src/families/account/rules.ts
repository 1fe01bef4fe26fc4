// Rules of the account profile: which avatar images are taken and what a new password needs.

export const AVATAR_MAX_BYTES = 5 * 1024 * 1024;

/** The image kind by its first bytes; the declared type alone is not trusted. */
export function imageKind(content: Buffer): 'image/jpeg' | 'image/png' | 'image/webp' | undefined {
  if (content.length >= 3 && content[0] === 0xff && content[1] === 0xd8 && content[2] === 0xff) return 'image/jpeg';
  if (content.length >= 8 && content.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) {
    return 'image/png';
  }
  if (content.length >= 12 && content.toString('latin1', 0, 4) === 'RIFF' && content.toString('latin1', 8, 12) === 'WEBP') {
    return 'image/webp';
  }
  return undefined;
}

/** Same rule as the account form: 8 to 72 characters with an upper-case and a lower-case letter and a digit. */
export function passwordAcceptable(password: string): boolean {
  const length = [...password].length;
  return length >= 8 && length <= 72 && /[A-Z]/.test(password) && /[a-z]/.test(password) && /\d/.test(password);
}
