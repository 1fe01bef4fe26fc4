import type { Family } from '../family.ts';
import { openShift, setClock } from './control.ts';
import { registerAttendance } from './routes.ts';
import { seedAttendance } from './seed.ts';

export const attendance: Family = { name: 'attendance', register: registerAttendance, seed: seedAttendance, control: { clock: setClock, 'open-shift': openShift } };
