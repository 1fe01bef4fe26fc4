import type { Family } from '../family.ts';
import { generateProducts } from './rules.ts';
import { registerProducts } from './routes.ts';
import { seedProducts } from './seed.ts';

export const products: Family = { name: 'products', register: registerProducts, seed: seedProducts, generate: generateProducts };
