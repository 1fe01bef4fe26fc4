// The route types; the products themselves are seeded with the catalogue lists.
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';

export const seedTourTypes = [
  ['国内游', 'domestic', 10], ['出境游', 'international', 20], ['周边游', 'local', 30], ['跟团游', 'group_tour', 40],
  ['自由行', 'self_tour', 50],
] as const;

export function seedProducts(db: DB, { now }: SeedContext): void {
  for (const [name, code, sort] of seedTourTypes) {
    const id = seedId(`tour-type:${code}`);
    insertRecord(db, 'tour-types', id, { tour_type_id: id, name, code, sort, created_at: now });
  }
}
