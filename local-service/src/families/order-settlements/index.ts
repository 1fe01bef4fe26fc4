import type { Family } from '../family.ts';
import { registerOperatingReport } from './report.ts';
import { baseCostControl, latePaymentControl, registerOrderSettlements } from './routes.ts';
import { seedOrderSettlements } from './seed.ts';

export const orderSettlements: Family = {
  name: 'order-settlements',
  register: (app, service) => {
    registerOrderSettlements(app, service);
    registerOperatingReport(app, service);
  },
  seed: seedOrderSettlements,
  control: { 'base-cost': baseCostControl, 'late-payment': latePaymentControl },
};
