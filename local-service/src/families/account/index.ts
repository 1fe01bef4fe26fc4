import type { Family } from '../family.ts';
import { registerAccount } from './routes.ts';

export const account: Family = { name: 'account', register: registerAccount };
