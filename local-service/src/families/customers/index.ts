import type { Family } from '../family.ts';
import { registerCustomers } from './routes.ts';
import { generateCustomers, seedCustomers } from './seed.ts';

export const customers: Family = { name: 'customers', register: registerCustomers, seed: seedCustomers, generate: generateCustomers };
