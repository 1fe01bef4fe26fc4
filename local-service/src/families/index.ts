// Every family of the stand-in, in the order they are registered and seeded. A family seeds
// after the ones above it and may read their records, and all of them draw from one fixed
// random sequence in this order: add a new family at the end, so the demo data of the others
// stays as it is.
import type { FastifyInstance } from 'fastify';
import type { Service } from '../http/routes.ts';
import type { Family } from './family.ts';
import { session } from './session/index.ts';
import { files } from './files/index.ts';
import { enterprise } from './enterprise/index.ts';
import { account } from './account/index.ts';
import { catalogueLists } from './catalogue-lists/index.ts';
import { workbench } from './workbench/index.ts';
import { products } from './products/index.ts';
import { groundAgents } from './ground-agents/index.ts';
import { tourDepartures } from './tour-departures/index.ts';
import { orders } from './orders/index.ts';
import { payments } from './payments/index.ts';
import { customers } from './customers/index.ts';
import { customerPool } from './customer-pool/index.ts';
import { customerFields } from './customer-fields/index.ts';
import { customerBalances } from './customer-balances/index.ts';
import { intentCustomers } from './intent-customers/index.ts';
import { couponRecords } from './coupon-records/index.ts';
import { messages } from './messages/index.ts';
import { roles } from './roles/index.ts';
import { finance } from './finance/index.ts';
import { orderSettlements } from './order-settlements/index.ts';
import { scatteredTourPlans } from './scattered-tour-plans/index.ts';
import { employees } from './employees/index.ts';
import { goods } from './goods/index.ts';
import { huixiao } from './huixiao/index.ts';
import { wechatMerchant } from './wechat-merchant/index.ts';
import { tourCostClaims } from './tour-cost-claims/index.ts';
import { operationLogs } from './operation-logs/index.ts';
import { tickets } from './tickets/index.ts';
import { approvalTypes } from './approval-types/index.ts';
import { leaveQuotas } from './leave-quotas/index.ts';
import { approvalRequests } from './approval-requests/index.ts';
import { productBaseCostPools } from './product-base-cost-pools/index.ts';
import { attendance } from './attendance/index.ts';
import { workReports } from './work-reports/index.ts';

export const families: readonly Family[] = [
  session,
  files,
  enterprise,
  account,
  catalogueLists,
  workbench,
  products,
  groundAgents,
  tourDepartures,
  orders,
  payments,
  customers,
  customerPool,
  customerFields,
  customerBalances,
  intentCustomers,
  couponRecords,
  messages,
  roles,
  finance,
  orderSettlements,
  scatteredTourPlans,
  employees,
  goods,
  huixiao,
  tourCostClaims,
  wechatMerchant,
  operationLogs,
  tickets,
  approvalTypes,
  leaveQuotas,
  approvalRequests,
  productBaseCostPools,
  attendance,
  workReports,
];

export function registerFamilies(app: FastifyInstance, service: Service): void {
  for (const family of families) family.register(app, service);
}
