import type { Family } from '../family.ts';
import { referencePool, registerProductBaseCostPools } from './routes.ts';

export const productBaseCostPools: Family = {
  name: 'product-base-cost-pools',
  register: registerProductBaseCostPools,
  // no demo pools: a product starts without base costs
  control: { reference: referencePool },
};
