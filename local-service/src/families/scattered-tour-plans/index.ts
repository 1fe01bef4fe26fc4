import type { Family } from '../family.ts';
import { registerScatteredTourPlans } from './routes.ts';
import { seedScatteredTourPlans } from './seed.ts';

export const scatteredTourPlans: Family = {
  name: 'scattered-tour-plans',
  register: registerScatteredTourPlans,
  seed: seedScatteredTourPlans,
};
