// Ground agents (供应商) with their settlement accounts. Account numbers are
// written once, stored sealed and answered only masked; the account list can be switched
// to 503 by test control.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { CONFLICT_MESSAGE, registerCollection } from '../../collections.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { deleteRecord, getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';
import { satisfies } from '../../users.ts';
import {
  ACCOUNT_READ, ACCOUNT_WRITE, ACCOUNTS, accountBodyRules, accountNumber, accountUpdateRules, agentAccounts, agentBodyRules, AGENTS,
  presentAccount, storedNumber, supplierDoc, SWITCHES,
} from './rules.ts';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

export function registerGroundAgents(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const agentOf = (id: string) => {
    const agent = getRecord(db, AGENTS, id);
    if (!agent) throw notFound('供应商不存在');
    return agent;
  };
  const accountOf = (agentId: string, accountId: string) => {
    const account = getRecord(db, ACCOUNTS, accountId);
    if (!account || account.data.agent_id !== agentId) throw notFound('收款账户不存在');
    return account;
  };
  const newAccount = (agentId: string, body: Doc, others: string[] = []) => {
    const input = validateBody('BankAccountRequest', body, accountBodyRules);
    const number = accountNumber(db, agentId, input.account_no, others);
    const id = crypto.randomUUID();
    insertRecord(db, ACCOUNTS, id, {
      agent_id: agentId,
      account_alias: text(input.account_alias),
      account_type: input.account_type === 'personal' ? 'personal' : 'corporate',
      account_holder: text(input.account_holder),
      bank_name: text(input.bank_name),
      bank_branch: text(input.bank_branch),
      ...storedNumber(db, number),
      is_default: false,
      status: 'active',
      remark: text(input.remark),
    });
    return { id, number };
  };
  const makeDefault = (agentId: string, accountId: string) => {
    const chosen = accountOf(agentId, accountId);
    if (chosen.data.status === 'inactive') throw new ApiError(400, '已停用的收款账户不能设为默认');
    for (const a of agentAccounts(db, agentId)) {
      const wanted = a.id === accountId;
      if (a.data.is_default !== wanted) updateRecord(db, ACCOUNTS, a.id, { ...a.data, is_default: wanted });
    }
  };

  registerCollection(app, service, {
    name: AGENTS,
    idField: 'agent_id',
    struct: 'GroundAgentRequest',
    operations: { list: 'ground_agent.view', get: 'ground_agent.view', update: 'ground_agent.update', delete: 'ground_agent.delete' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name'] },
      supplier_type: { op: 'eq' },
      contact_person: { op: 'like' },
      contact_phone: { op: 'like' },
      region: { op: 'like' },
      status: { op: 'eq' },
      cooperation_type: { op: 'eq' },
    },
    rules: agentBodyRules,
    prepare: (input, ctx) => ({ ...(ctx.existing?.data ?? {}), ...supplierDoc(input) }),
    beforeDelete: (agent) => {
      for (const a of agentAccounts(db, agent.id)) deleteRecord(db, ACCOUNTS, a.id);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: AGENTS,
    permission: 'ground_agent.create',
    handler: (ctx) => {
      const input = validateBody('GroundAgentRequest', ctx.body, agentBodyRules);
      const accounts = Array.isArray(input.bank_accounts) ? input.bank_accounts : [];
      if (accounts.length && !satisfies(ctx.user!, ACCOUNT_WRITE)) throw new ApiError(403, '权限不足，无法执行此操作', null, { required_permission: ACCOUNT_WRITE });
      if (accounts.filter((a) => a && typeof a === 'object' && (a as Doc).is_default === true).length > 1) throw new ApiError(400, '只能指定一个默认收款账户');
      const id = crypto.randomUUID();
      db.transaction(() => {
        insertRecord(db, AGENTS, id, { agent_id: id, ...supplierDoc(input), created_at: new Date().toISOString() });
        const numbers: string[] = [];
        for (const body of accounts) {
          const made = newAccount(id, body as Doc, numbers);
          numbers.push(made.number);
          if ((body as Doc).is_default === true) makeDefault(id, made.id);
        }
      })();
      const agent = agentOf(id);
      return { ...agent.data, agent_id: id, version: agent.version };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${AGENTS}/:id/bank-accounts`,
    permission: ACCOUNT_READ,
    handler: (ctx) => {
      agentOf(ctx.params.id);
      if (getRecord(db, SWITCHES, 'accounts-unavailable')) throw new ApiError(503, '收款账户服务暂不可用，请稍后重试');
      return agentAccounts(db, ctx.params.id).map(presentAccount);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${AGENTS}/:id/bank-accounts`,
    permission: ACCOUNT_WRITE,
    handler: (ctx) => {
      agentOf(ctx.params.id);
      const made = newAccount(ctx.params.id, ctx.body as Doc);
      if ((ctx.body as Doc).is_default === true) makeDefault(ctx.params.id, made.id);
      return { account_id: made.id };
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: `${AGENTS}/:id/bank-accounts/:accountId`,
    permission: ACCOUNT_WRITE,
    handler: (ctx) => {
      const account = accountOf(ctx.params.id, ctx.params.accountId);
      const input = validateBody('BankAccountUpdateRequest', ctx.body, accountUpdateRules);
      const version = typeof input.version === 'number' ? input.version : undefined;
      const out = updateRecord(db, ACCOUNTS, account.id, {
        ...account.data,
        account_alias: text(input.account_alias),
        account_type: input.account_type === 'personal' ? 'personal' : 'corporate',
        account_holder: text(input.account_holder),
        bank_name: text(input.bank_name),
        bank_branch: text(input.bank_branch),
        remark: text(input.remark),
      }, version);
      if (out === 'conflict') throw new ApiError(409, CONFLICT_MESSAGE);
      if (out === 'missing') throw notFound('收款账户不存在');
      return presentAccount(out);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${AGENTS}/:id/bank-accounts/:accountId/set-default`,
    permission: ACCOUNT_WRITE,
    handler: (ctx) => {
      makeDefault(ctx.params.id, ctx.params.accountId);
      return presentAccount(accountOf(ctx.params.id, ctx.params.accountId));
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${AGENTS}/:id/bank-accounts/:accountId/disable`,
    permission: ACCOUNT_WRITE,
    handler: (ctx) => {
      const account = accountOf(ctx.params.id, ctx.params.accountId);
      const out = updateRecord(db, ACCOUNTS, account.id, { ...account.data, status: 'inactive', is_default: false });
      if (out === 'missing' || out === 'conflict') throw notFound('收款账户不存在');
      return presentAccount(out);
    },
  });
}
