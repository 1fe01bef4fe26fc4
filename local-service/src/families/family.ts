// What every family folder exports from its index.ts, for families/index.ts to list.
import type { FastifyInstance } from 'fastify';
import type { DB } from '../db.ts';
import type { Service } from '../http/routes.ts';
import type { SeedContext } from '../seed.ts';

export interface Family {
  /** The folder name. */
  name: string;
  /** Declares the family's operations: its collections first, then its other routes. */
  register(app: FastifyInstance, service: Service): void;
  /**
   * Writes the family's demo data, inside the seeding transaction, after the tenant, its roles
   * and users and after every family listed before it (whose records it may read).
   */
  seed?(db: DB, context: SeedContext): void;
  /**
   * Brings the family's records in a data file written by an earlier stand-in to today's stored
   * form; runs at every start, before seeding, in one transaction with the other families'.
   * Answers how many records it rewrote.
   */
  upgrade?(db: DB): number;
  /** Test-control reset: drops what the family keeps in memory for this database. */
  reset?(db: DB): void;
  /**
   * Test control only: adds `count` generated records of the family's main list (paging past
   * 100 and 500); answers how many it added.
   */
  generate?(db: DB, count: number): number;
  /** Test control only: further control operations, at POST /__control/<family>/<name>. */
  control?: Record<string, (db: DB, body: Record<string, unknown>) => Record<string, unknown>>;
}
