import type { Family } from '../family.ts';
import { clearScanScripts } from '../files/rules.ts';
import { approveClaim, payClaim, rejectClaim, scanScript } from './control.ts';
import { registerTourCostClaims } from './routes.ts';
import { sealPayeeNumbers } from './rules.ts';
import { clearTickets } from './tickets.ts';

export const tourCostClaims: Family = {
  name: 'tour-cost-claims',
  register: registerTourCostClaims,
  upgrade: sealPayeeNumbers,
  // no demo claims: the ledger's own payables stand for earlier ones
  reset: (db) => {
    clearScanScripts(db);
    clearTickets(db);
  },
  control: { approve: approveClaim, reject: rejectClaim, pay: payClaim, 'scan-script': scanScript },
};
