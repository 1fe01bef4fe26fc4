import type { Family } from '../family.ts';
import { registerOperationLogs } from './routes.ts';
import { seedOperationLogs } from './seed.ts';

export const operationLogs: Family = { name: 'operation-logs', register: registerOperationLogs, seed: seedOperationLogs };
