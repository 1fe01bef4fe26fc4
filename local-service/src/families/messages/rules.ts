// Automatic message rules with their task logs, and the message statistics.
// Rule codes are unique; writes are replayed by their idempotency key like
// every write of the service.
import type { FastifyInstance } from 'fastify';
import { pageOfRows, registerCollection } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, type Doc } from '../../records.ts';
import { seedId, userId, type SeedContext } from '../../seed.ts';
import { MESSAGES, TEMPLATES } from './routes.ts';
import { SEND_LOGS } from './sending.ts';

export const RULES = 'message-auto-rules';
export const TASK_LOGS = 'message-task-logs';

const RULE_VIEW = 'message.rule.view';
const RULE_UPDATE = 'message.rule.update';

export const RULE_TYPES = ['order_status_timeout', 'departure_capacity', 'departure_start_reminder', 'departure_end_reminder', 'customer_birthday'] as const;
export const RULE_MODES = ['users', 'all_staff', 'order_handlers', 'departure_staff', 'customer_owner', 'customer_owner_and_admins', 'tenant_admins'] as const;
const CHANNELS = ['internal', 'app_push', 'wechat', 'sms', 'email'];
const CODE_RULE = /^[a-z][a-z0-9_-]{1,99}$/;
const HH_MM = /^([01]\d|2[0-3]):[0-5]\d$/;

const fields: Rules = {
  rule_code: { type: 'string', max: 100 },
  rule_name: { type: 'string', required: true, min: 1, max: 100 },
  rule_type: { type: 'string', required: true, oneof: RULE_TYPES },
  template_id: { type: 'uuid', required: true },
  channels: { type: 'array', required: true, min: 1, max: 5 },
  target_mode: { type: 'string', required: true, oneof: RULE_MODES },
  enabled: { type: 'boolean' },
  max_push_count: { type: 'integer', min: 1, max: 99 },
  push_interval_mins: { type: 'integer', min: 1, max: 43200 },
  schedule_time: { type: 'string', max: 5 },
  config: { type: 'object' },
};

const idList = (config: Doc, key: string): string[] | undefined => {
  const v = config[key];
  if (v === undefined) return undefined;
  if (!Array.isArray(v) || !v.every(isUuid)) throw validationError('MessageRuleRequest', [{ field: `config.${key}`, tag: 'uuid' }]);
  return [...new Set(v as string[])];
};

function prepareRule(db: DB, input: Doc, existingId?: string, existingCode?: string): Doc {
  const code = existingCode ?? (typeof input.rule_code === 'string' ? input.rule_code.trim().toLowerCase() : '');
  if (!CODE_RULE.test(code)) throw validationError('MessageRuleRequest', [{ field: 'rule_code', tag: 'required' }]);
  if (allRecords(db, RULES).some((r) => r.id !== existingId && r.data.rule_code === code)) throw new ApiError(409, '规则编码已存在');
  const channels = input.channels as unknown[];
  if (!channels.every((c) => typeof c === 'string' && CHANNELS.includes(c))) throw validationError('MessageRuleRequest', [{ field: 'channels', tag: 'oneof' }]);
  const time = input.schedule_time === undefined ? '09:00' : String(input.schedule_time);
  if (!HH_MM.test(time)) throw validationError('MessageRuleRequest', [{ field: 'schedule_time', tag: 'datetime' }]);
  const template = getRecord(db, TEMPLATES, String(input.template_id));
  if (!template) throw new ApiError(400, '消息模板不存在');
  const config: Doc = input.config && typeof input.config === 'object' ? { ...(input.config as Doc) } : {};
  for (const key of ['user_ids', 'order_ids', 'departure_ids']) {
    const ids = idList(config, key);
    if (ids) config[key] = ids;
  }
  if (input.target_mode === 'users' && !(config.user_ids as string[] | undefined)?.length) {
    throw validationError('MessageRuleRequest', [{ field: 'config.user_ids', tag: 'required' }]);
  }
  return {
    ...input,
    rule_code: code,
    channels: [...new Set(channels as string[])],
    schedule_time: time,
    enabled: input.enabled !== false,
    max_push_count: input.max_push_count ?? 1,
    push_interval_mins: input.push_interval_mins ?? 1440,
    template_name: template.data.template_name,
    config,
  };
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const rate = (part: number, whole: number) => (whole ? Math.round((part / whole) * 1000) / 10 : 0);

/** Figures of the signed-in user's inbox and of the tenant's deliveries. */
function statistics(db: DB, user: string): Doc {
  const all = allRecords(db, MESSAGES).map((r) => r.data);
  const own = all.filter((m) => m.recipient_user_id === user);
  const read = own.filter((m) => m.is_read === true).length;
  const logs = allRecords(db, SEND_LOGS).map((r) => r.data);
  const deliveries = logs.length ? logs : all;
  const done = deliveries.filter((d) => d.status === 'sent' || d.status === 'failed');
  const types = new Map<string, { key: string; name: string; count: number }>();
  for (const m of own) {
    const key = String(m.type_code ?? '');
    const entry = types.get(key) ?? { key, name: String(m.type_name ?? key), count: 0 };
    entry.count += 1;
    types.set(key, entry);
  }
  const channels = new Map<string, number>();
  for (const d of deliveries) {
    let list: unknown = d.channel !== undefined ? [d.channel] : d.channels;
    if (typeof list === 'string') {
      try {
        list = JSON.parse(list);
      } catch {
        list = [];
      }
    }
    for (const c of Array.isArray(list) ? list : []) if (CHANNELS.includes(String(c))) channels.set(String(c), (channels.get(String(c)) ?? 0) + 1);
  }
  return {
    total_messages: own.length,
    total_user_messages: deliveries.reduce((sum, d) => sum + (num(d.recipient_count) || 1), 0),
    unread_messages: own.length - read,
    scheduled_messages: deliveries.filter((d) => d.status === 'pending').length,
    read_rate: rate(read, own.length),
    success_rate: rate(done.filter((d) => d.status === 'sent').length, done.length),
    type_breakdown: [...types.values()],
    channel_breakdown: [...channels].map(([key, count]) => ({ key, count })),
  };
}

export function registerMessageRules(app: FastifyInstance, service: Service): void {
  const { db } = service;
  registerCollection(app, service, {
    name: RULES,
    path: 'messages/auto-rules',
    idField: 'rule_id',
    struct: 'MessageRuleRequest',
    operations: { list: RULE_VIEW, create: RULE_UPDATE, update: RULE_UPDATE, delete: RULE_UPDATE },
    paging: 'none',
    defaultSort: [{ field: 'created_at', dir: 'desc' }],
    rules: fields,
    // the code is kept as created; an update may leave it out
    prepare: (input, ctx) => prepareRule(db, input, ctx.existing?.id, ctx.existing ? String(ctx.existing.data.rule_code) : undefined),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/task-logs',
    permission: RULE_VIEW,
    handler: (ctx) => {
      const rows = allRecords(db, TASK_LOGS)
        .map((r): Doc => ({ id: r.id, ...r.data, task_log_id: r.id }))
        .sort((a, b) => String(b.started_at ?? '').localeCompare(String(a.started_at ?? '')));
      return pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/statistics',
    permission: 'message.statistics.view',
    handler: (ctx) => statistics(db, requireUser(ctx).row.user_id),
  });
}

const seedRules = [
  ['birthday', '客户生日祝福', 'customer_birthday', 'customer_birthday', 'customer_owner', ['internal', 'sms'], true, '09:00', 1440, 1],
  ['departure', '出团前提醒', 'departure_start_reminder', 'departure_start', 'departure_staff', ['internal'], false, '08:30', 720, 3],
] as const;

export function seedMessageRules(db: DB, { nowMs }: SeedContext): void {
  seedRules.forEach(([key, name, type, template, mode, channels, enabled, time, interval, count], i) => {
    const id = seedId(`message-rule:${key}`);
    const templateId = seedId(`message-template:${template}`);
    insertRecord(db, RULES, id, {
      rule_id: id, rule_code: `seed_${type}`, rule_name: name, rule_type: type, template_id: templateId,
      template_name: getRecord(db, TEMPLATES, templateId)?.data.template_name, channels, target_mode: mode, enabled,
      schedule_time: time, push_interval_mins: interval, max_push_count: count,
      config: { display_strategy: `每日 ${time} 开始扫描，间隔 ${interval} 分钟，单事件最多提醒 ${count} 次` },
      last_executed_at: enabled ? new Date(nowMs - (i + 1) * 3600 * 1000).toISOString() : null,
      created_at: new Date(nowMs - (10 - i) * 86400000).toISOString(),
    });
  });
  const logs = [
    ['birthday', 'sent', '已向 2 位负责人发送生日提醒', 'customer:王芳:birthday', 1],
    ['birthday', 'failed', '短信渠道未配置，站内信已发送', 'customer:李强:birthday', 25],
    ['departure', 'pending', '', 'departure:三亚亲子度假:start', 49],
  ] as const;
  logs.forEach(([rule, status, result, trigger, hours], i) => {
    const ruleRow = seedRules.find((r) => r[0] === rule)!;
    const id = seedId(`message-task-log:${i}`);
    insertRecord(db, TASK_LOGS, id, {
      task_log_id: id, rule_id: seedId(`message-rule:${rule}`), rule_name: ruleRow[1], rule_type: ruleRow[2], status,
      result_message: result, trigger_key: trigger, recipient_user_id: userId('admin'),
      started_at: new Date(nowMs - hours * 3600 * 1000).toISOString(),
    });
  });
}
