import type { Family } from '../family.ts';
import { registerWorkbench } from './routes.ts';
import { seedWorkbench } from './seed.ts';

export const workbench: Family = { name: 'workbench', register: registerWorkbench, seed: seedWorkbench };
