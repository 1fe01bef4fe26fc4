// Customer balances: the available amount, the paged ledger and manual adjustments.
// A pool customer's balance and ledger read as its record does; adjusting needs the customer claimed.
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { visibleCustomer, writableCustomer } from '../customers/rules.ts';
import { adjust, adjustmentFields, ledgerLines, presentBalance, presentLedger } from './rules.ts';

export function registerCustomerBalances(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'GET',
    path: 'customer-balances/:id',
    permission: 'customer_balance.view',
    handler: (ctx) => presentBalance(db, visibleCustomer(db, requireUser(ctx), ctx.params.id, { orPool: true }).id),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'customer-balances/:id/ledgers',
    permission: 'customer_balance.view',
    handler: (ctx) => {
      const customer = visibleCustomer(db, requireUser(ctx), ctx.params.id, { orPool: true });
      return pageOfRows(ledgerLines(db, customer.id).map(presentLedger), ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customer-balances/:id/adjustments',
    permission: 'customer_balance.adjust',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const customer = writableCustomer(db, user, ctx.params.id);
      const adjustment = adjustmentFields(customer.id, ctx.body);
      return db.transaction(() => adjust(db, customer.id, adjustment, user.row.real_name))();
    },
  });
}
