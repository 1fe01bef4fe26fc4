import type { Family } from '../family.ts';
import { reserveOrders, rosterExportEmpty } from './control.ts';
import { registerTourDepartures } from './routes.ts';
import { generateDepartures, seedTourDepartures } from './seed.ts';

export const tourDepartures: Family = {
  name: 'tour-departures',
  register: registerTourDepartures,
  seed: seedTourDepartures,
  generate: generateDepartures,
  control: { 'roster-export-empty': rosterExportEmpty, 'reserve-orders': reserveOrders },
};
