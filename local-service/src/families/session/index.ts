import type { Family } from '../family.ts';
import { registerSession } from './routes.ts';

export const session: Family = { name: 'session', register: registerSession };
