// The lists behind the pickers and the catalogue look-up: coupon batches, gifts and employees
// (read operations). Tour products are seeded here (coupon batches name them) and served by the
// products family.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import type { Service } from '../../http/routes.ts';

export function registerCatalogueLists(app: FastifyInstance, service: Service): void {
  registerCollection(app, service, {
    name: 'coupon-batches',
    idField: 'batch_id',
    struct: 'CouponBatchRequest',
    operations: { list: 'coupon.view', get: 'coupon.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name'] },
      status: { op: 'eq' },
      type: { op: 'eq' },
    },
    rules: {},
  });

  registerCollection(app, service, {
    name: 'coupon-gifts',
    idField: 'gift_id',
    struct: 'CouponGiftRequest',
    operations: { list: 'gift.view', get: 'gift.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name', 'description'] },
      status: { op: 'eq' },
      type: { op: 'eq' },
    },
    rules: {},
  });

  registerCollection(app, service, {
    name: 'employees',
    idField: 'employee_id',
    struct: 'EmployeeRequest',
    operations: { list: 'employee.view', get: 'employee.view' },
    paging: 'page',
    filters: {
      // The pickers send keyword (name or phone), the employee page sends name.
      keyword: { op: 'like', fields: ['name', 'phone', 'employee_no'] },
      name: { op: 'like' },
      department_id: { op: 'eq' },
      role_id: { op: 'eq' },
      store_id: { op: 'eq', field: 'primary_store_id' },
      status: { op: 'eq' },
      start_date: { op: 'gte', field: 'entry_date' },
      end_date: { op: 'lte', field: 'entry_date' },
    },
    defaultSort: [{ field: 'employee_no', dir: 'asc' }],
    sortable: ['employee_no', 'entry_date', 'name'],
    rules: {},
  });
}
