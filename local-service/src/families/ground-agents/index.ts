import type { Family } from '../family.ts';
import { accountsUnavailable } from './control.ts';
import { registerGroundAgents } from './routes.ts';
import { seedGroundAgents } from './seed.ts';

export const groundAgents: Family = {
  name: 'ground-agents',
  register: registerGroundAgents,
  seed: seedGroundAgents,
  control: { 'accounts-unavailable': accountsUnavailable },
};
