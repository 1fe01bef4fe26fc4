import type { Family } from '../family.ts';
import { registerHuixiao } from './routes.ts';
import { generateCheckins, seedHuixiao } from './seed.ts';

export const huixiao: Family = { name: 'huixiao', register: registerHuixiao, seed: seedHuixiao, control: { checkins: generateCheckins } };
