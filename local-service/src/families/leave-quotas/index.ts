import type { Family } from '../family.ts';
import { setUsage } from './control.ts';
import { registerLeaveQuotas } from './routes.ts';
import { seedLeaveQuotas } from './seed.ts';

export const leaveQuotas: Family = { name: 'leave-quotas', register: registerLeaveQuotas, seed: seedLeaveQuotas, control: { usage: setUsage } };
