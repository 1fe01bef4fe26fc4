import type { Family } from '../family.ts';
import { completeRefunds, registerOrders } from './routes.ts';
import { confirmPayments } from './rules.ts';
import { generateOrders, seedOrders } from './seed.ts';

export const orders: Family = {
  name: 'orders',
  register: registerOrders,
  seed: seedOrders,
  generate: generateOrders,
  control: { 'confirm-payments': confirmPayments, 'complete-refunds': completeRefunds },
};
