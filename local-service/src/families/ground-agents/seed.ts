// The agency's ground agents.
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';

export const seedAgents = [
  ['云南山水地接社', '杨光', '0871-63120001', '云南昆明', 'active'],
  ['三亚椰风旅行服务公司', '符海', '0898-88230002', '海南三亚', 'active'],
  ['成都熊猫地接', '何川', '028-86540003', '四川成都', 'active'],
  ['桂林漓江假日', '蒋桂', '0773-28110004', '广西桂林', 'active'],
  ['西安古城旅游服务', '秦岭', '029-87650005', '陕西西安', 'active'],
  ['东京樱花旅行社', '佐藤', '+81-3-5550-0006', '日本东京', 'inactive'],
] as const;

export const agentId = (i: number) => seedId(`ground-agent:${i}`);

export function seedGroundAgents(db: DB, { now }: SeedContext): void {
  seedAgents.forEach(([name, contact, phone, region, status], i) => {
    insertRecord(db, 'ground-agents', agentId(i), {
      agent_id: agentId(i),
      name,
      contact_person: contact,
      contact_phone: phone,
      region,
      address: `${region}市中心服务网点`,
      status,
      created_at: now,
    });
  });
}
