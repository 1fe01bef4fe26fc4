import type { Family } from '../family.ts';
import { accountsUnavailable } from './control.ts';
import { registerGroundAgents } from './routes.ts';
import { seedGroundAgents } from './seed.ts';
import { sealAgentNumbers } from './rules.ts';

export const groundAgents: Family = {
  name: 'ground-agents',
  register: registerGroundAgents,
  seed: seedGroundAgents,
  upgrade: sealAgentNumbers,
  control: { 'accounts-unavailable': accountsUnavailable },
};
