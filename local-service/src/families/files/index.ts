import type { Family } from '../family.ts';
import { registerFiles } from './routes.ts';
import { finishScans } from './rules.ts';

export const files: Family = { name: 'files', register: registerFiles, control: { 'finish-scans': finishScans } };
