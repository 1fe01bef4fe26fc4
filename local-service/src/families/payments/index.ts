import type { Family } from '../family.ts';
import { configurationSwitch, dropUnkeyedMerchantHashes, intentState, registerPayments } from './routes.ts';
import { seedPayments } from './seed.ts';

export const payments: Family = {
  name: 'payments',
  register: registerPayments,
  seed: seedPayments,
  upgrade: dropUnkeyedMerchantHashes,
  control: { 'intent-state': intentState, configuration: configurationSwitch },
};
