import type { Family } from '../family.ts';
import { advanceTicket, registerTickets } from './routes.ts';
import { seedTickets } from './seed.ts';

export const tickets: Family = { name: 'tickets', register: registerTickets, seed: seedTickets, control: { advance: advanceTicket } };
