// Ground agents (地接社), read only: the names departure arrangements show.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import type { Service } from '../../http/routes.ts';

export function registerGroundAgents(app: FastifyInstance, service: Service): void {
  registerCollection(app, service, {
    name: 'ground-agents',
    idField: 'agent_id',
    struct: 'GroundAgentRequest',
    operations: { list: 'ground_agent.view', get: 'ground_agent.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name', 'contact_person', 'contact_phone', 'region'] },
      status: { op: 'eq' },
    },
    rules: {},
  });
}
