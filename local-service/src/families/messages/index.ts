import type { Family } from '../family.ts';
import { registerMessages } from './routes.ts';
import { seedMessages } from './seed.ts';

export const messages: Family = { name: 'messages', register: registerMessages, seed: seedMessages };
