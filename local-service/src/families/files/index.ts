import type { Family } from '../family.ts';
import { registerFiles } from './routes.ts';
import { setScanScript } from './rules.ts';

export const files: Family = {
  name: 'files',
  register: registerFiles,
  control: {
    // {statuses: ['Clean', 'infected', 'scanning']}: what the next uploads' scans end with, in turn
    'scan-script': (db, body) => {
      const statuses = Array.isArray(body.statuses) ? body.statuses.filter((s): s is string => typeof s === 'string' && s !== '') : [];
      setScanScript(db, statuses);
      return { statuses };
    },
  },
};
