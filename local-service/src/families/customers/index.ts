import type { Family } from '../family.ts';
import { registerCustomerBatches } from './batch.ts';
import { registerCustomerRecordings } from './profile.ts';
import { registerCustomers } from './routes.ts';
import { generateCustomers, seedCustomers } from './seed.ts';

export const customers: Family = {
  name: 'customers',
  register: (app, service) => {
    registerCustomerBatches(app, service);
    registerCustomers(app, service);
    registerCustomerRecordings(app, service);
  },
  seed: seedCustomers,
  generate: generateCustomers,
};
