import type { Family } from '../family.ts';
import { registerFiles } from './routes.ts';

export const files: Family = { name: 'files', register: registerFiles };
