import type { Family } from '../family.ts';
import { registerWorkReports } from './routes.ts';
import { seedWorkReports } from './seed.ts';

export const workReports: Family = { name: 'work-reports', register: registerWorkReports, seed: seedWorkReports };
