import type { Family } from '../family.ts';
import { sealReceivingNumbers } from './actions.ts';
import { registerFinance } from './routes.ts';
import { generateFinancialRecords, seedFinance } from './seed.ts';

export const finance: Family = { name: 'finance', register: registerFinance, seed: seedFinance, generate: generateFinancialRecords, upgrade: sealReceivingNumbers };
