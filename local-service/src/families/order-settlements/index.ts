import type { Family } from '../family.ts';
import { baseCostControl, registerOrderSettlements } from './routes.ts';
import { seedOrderSettlements } from './seed.ts';

export const orderSettlements: Family = {
  name: 'order-settlements',
  register: registerOrderSettlements,
  seed: seedOrderSettlements,
  control: { 'base-cost': baseCostControl },
};
