import type { Family } from '../family.ts';
import { registerCatalogueLists } from './routes.ts';
import { seedCatalogueLists } from './seed.ts';

export const catalogueLists: Family = { name: 'catalogue-lists', register: registerCatalogueLists, seed: seedCatalogueLists };
