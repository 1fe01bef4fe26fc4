import type { Family } from '../family.ts';
import { registerGroundAgents } from './routes.ts';
import { seedGroundAgents } from './seed.ts';

export const groundAgents: Family = { name: 'ground-agents', register: registerGroundAgents, seed: seedGroundAgents };
