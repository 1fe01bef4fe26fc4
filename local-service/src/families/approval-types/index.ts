import type { Family } from '../family.ts';
import { registerApprovalTypes } from './routes.ts';
import { seedApprovalTypes } from './seed.ts';

export const approvalTypes: Family = { name: 'approval-types', register: registerApprovalTypes, seed: seedApprovalTypes };
