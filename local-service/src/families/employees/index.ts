import type { Family } from '../family.ts';
import { registerEmployees } from './routes.ts';

export const employees: Family = { name: 'employees', register: registerEmployees };
