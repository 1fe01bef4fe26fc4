// The agency's suppliers; the first two with settlement accounts (one the default).
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { ACCOUNTS, storedNumber } from './rules.ts';
import { seedId, type SeedContext } from '../../seed.ts';

export const seedAgents = [
  ['云南山水地接社', '杨光', '087163120001', '云南昆明', 'active'],
  ['三亚椰风旅行服务公司', '符海', '089888230002', '海南三亚', 'active'],
  ['成都熊猫地接', '何川', '02886540003', '四川成都', 'active'],
  ['桂林漓江假日', '蒋桂', '077328110004', '广西桂林', 'active'],
  ['西安古城旅游服务', '秦岭', '02987650005', '陕西西安', 'active'],
  ['东京樱花旅行社', '佐藤', '81355500006', '日本东京', 'inactive'],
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
      supplier_type: i === 1 ? 'hotel' : 'ground_agent',
      cooperation_type: i % 2 === 0 ? 'exclusive' : 'non-exclusive',
      contract_no: `HT-2026-${String(i + 1).padStart(3, '0')}`,
      contract_start: '2026-01-01',
      contract_end: i === 2 ? '' : '2026-12-31',
      settlement_cycle: ['after_trip', 'monthly', 'prepaid', 'quarterly'][i % 4],
      default_fee: 200 + i * 50,
      rating: 4 + (i % 2) * 0.5,
      status,
      remark: '',
      created_at: now,
    });
  });
  const accounts: Array<[number, string, string, string, boolean]> = [
    [0, '昆明基本户', '云南山水地接社有限公司', '6222020200112233', true],
    [0, '昆明备用户', '杨光', '6217000010002345678', false],
    [1, '三亚结算户', '三亚椰风旅行服务有限公司', '6228480010203040', true],
  ];
  accounts.forEach(([agent, alias, holder, number, isDefault], i) => {
    const id = seedId(`ground-agent-account:${i}`);
    insertRecord(db, ACCOUNTS, id, {
      agent_id: agentId(agent), account_alias: alias, account_type: holder.includes('公司') ? 'corporate' : 'personal', account_holder: holder,
      bank_name: '中国工商银行', bank_branch: '', ...storedNumber(db, number), is_default: isDefault, status: 'active', remark: '',
    });
  });
}
