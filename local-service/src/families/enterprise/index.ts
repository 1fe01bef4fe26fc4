import type { Family } from '../family.ts';
import { registerEnterprise } from './routes.ts';
import { seedEnterprise } from './seed.ts';

export const enterprise: Family = { name: 'enterprise', register: registerEnterprise, seed: seedEnterprise };
