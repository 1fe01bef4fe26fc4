// The tenant's customer field definitions (read by the customer forms; the customer-type
// field sets the types offered).
import type { FastifyInstance } from 'fastify';
import type { DB } from '../../db.ts';
import { addRoute, type Service } from '../../http/routes.ts';
import { allRecords, insertRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';
import type { Family } from '../family.ts';

const FIELDS = 'customer-fields';

function registerCustomerFields(app: FastifyInstance, service: Service): void {
  addRoute(app, service, {
    method: 'GET',
    path: 'customer-fields',
    permission: { any: ['customer.view', 'intent_customer.view'] },
    handler: () => allRecords(service.db, FIELDS).map((r) => ({ id: r.id, ...r.data })),
  });
}

function seedCustomerFields(db: DB, { now }: SeedContext): void {
  const fields = [
    {
      field_key: 'customer_type', field_name: '客户类型', field_type: 'select', required: true,
      options: [{ value: 'individual', label: '个人客户' }, { value: 'enterprise', label: '企业客户' }, { value: 'group', label: '团体客户' }],
    },
    { field_key: 'hobby', field_name: '兴趣爱好', field_type: 'text', required: false, options: [] },
    { field_key: 'diet', field_name: '饮食偏好', field_type: 'select', required: false, options: '不限，清淡|素食' },
  ];
  fields.forEach((f, i) => {
    const id = seedId(`customer-field:${f.field_key}`);
    insertRecord(db, FIELDS, id, { field_id: id, ...f, sort: i + 1, status: 'active', created_at: now });
  });
}

export const customerFields: Family = { name: 'customer-fields', register: registerCustomerFields, seed: seedCustomerFields };
