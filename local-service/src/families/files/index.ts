import type { Family } from '../family.ts';
import { registerFiles } from './routes.ts';
import { finishScans } from './rules.ts';
import { sealClearFiles } from './upload.ts';

export const files: Family = { name: 'files', register: registerFiles, upgrade: sealClearFiles, control: { 'finish-scans': finishScans } };
