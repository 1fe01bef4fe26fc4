import type { Family } from '../family.ts';
import { registerEnterprise } from './routes.ts';
import { seedEnterprise } from './seed.ts';
import { departmentTreeSwitch } from './rules.ts';

export const enterprise: Family = { name: 'enterprise', register: registerEnterprise, seed: seedEnterprise, control: { 'departments-tree': departmentTreeSwitch } };
