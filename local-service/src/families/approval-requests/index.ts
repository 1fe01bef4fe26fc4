import type { Family } from '../family.ts';
import { registerApprovalRequests } from './routes.ts';
import { seedApprovalRequests } from './seed.ts';

export const approvalRequests: Family = { name: 'approval-requests', register: registerApprovalRequests, seed: seedApprovalRequests };
