// Identifiers of the demo tenant's records, derived from names so that they are the same on
// every start and after every reset. Kept apart from the seed so that the rules reading them
// (the enterprise's id, a built-in role's) do not import the seeding.
import crypto from 'node:crypto';

export function seedId(name: string): string {
  const h = crypto.createHash('sha1').update(`mirovel-local-service:${name}`).digest();
  h[6] = (h[6] & 0x0f) | 0x50;
  h[8] = (h[8] & 0x3f) | 0x80;
  const x = h.subarray(0, 16).toString('hex');
  return `${x.slice(0, 8)}-${x.slice(8, 12)}-${x.slice(12, 16)}-${x.slice(16, 20)}-${x.slice(20, 32)}`;
}

export const ENTERPRISE_ID = seedId('enterprise');
export const roleId = (code: string) => seedId(`role:${code}`);
export const storeId = (key: string) => seedId(`store:${key}`);
export const departmentId = (key: string) => seedId(`department:${key}`);
export const userId = (username: string) => seedId(`user:${username}`);
export const employeeId = (username: string) => seedId(`employee:${username}`);
