import type { Family } from '../family.ts';
import { registerRoles } from './routes.ts';

export const roles: Family = { name: 'roles', register: registerRoles };
