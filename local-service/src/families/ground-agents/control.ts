// Test control of the ground agents: the switch that makes the account list answer 503.
import type { DB } from '../../db.ts';
import { deleteRecord, insertRecord, type Doc } from '../../records.ts';
import { SWITCHES } from './rules.ts';

export function accountsUnavailable(db: DB, body: Doc): Doc {
  deleteRecord(db, SWITCHES, 'accounts-unavailable');
  if (body.on === true) insertRecord(db, SWITCHES, 'accounts-unavailable', { on: true });
  return { on: body.on === true };
}
