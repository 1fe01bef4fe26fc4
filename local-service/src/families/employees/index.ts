import type { Family } from '../family.ts';
import { registerEmployees } from './routes.ts';
import { registerSalesTasks } from './salesTasks.ts';

export const employees: Family = { name: 'employees', register: (app, service) => {
  registerEmployees(app, service);
  registerSalesTasks(app, service);
} };
