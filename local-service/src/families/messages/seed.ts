// Message types and templates of the tenant, and further inbox messages of every type (with
// channel lists as arrays and as JSON texts, as servers send both).
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { demoUsers, seedId, userId, type SeedContext } from '../../seed.ts';
import { MESSAGES, TEMPLATES, TYPES } from './routes.ts';
import { seedSmsAccount } from './sending.ts';

const types = [
  ['system', '系统通知', '平台与系统公告', ['internal'], true],
  ['order', '订单通知', '订单确认、收款与退款提醒', ['internal', 'wechat'], true],
  ['customer', '客户提醒', '客户生日与回访提醒', ['internal', 'sms'], false],
  ['departure', '团期提醒', '出团与回团提醒', '["internal","sms","email"]', false],
] as const;

const templates = [
  ['order', '订单待确认提醒', 'order_pending_confirm', '订单 {{order_no}} 待确认', '您有新的订单 {{order_no}} 待确认，请及时处理。', ['internal'], 'active'],
  ['customer', '客户生日祝福', 'customer_birthday', '{{customer_name}} 生日提醒', '今天是客户 {{customer_name}} 的生日，请送上祝福。', ['internal', 'sms'], 'active'],
  ['departure', '出团提醒', 'departure_start', '{{departure_name}} 即将出发', '团期 {{departure_name}} 将于 {{departure_date}} 出发，请确认集合信息。', '["internal","sms"]', 'active'],
  ['system', '版本更新通知', 'system_release', '系统已更新', '桌面端已更新，请查看新功能说明。', ['internal'], 'inactive'],
] as const;

export function seedMessages(db: DB, { now, nowMs }: SeedContext): void {
  seedSmsAccount(db, now);
  const typeId = (code: string) => seedId(`message-type:${code}`);
  types.forEach(([code, name, description, channels, system], i) => {
    insertRecord(db, TYPES, typeId(code), {
      type_id: typeId(code), type_code: code, type_name: name, description, default_channels: channels, is_system: system,
      owner: system ? '系统' : '系统管理员', sort: i + 1, created_at: now,
    });
  });
  templates.forEach(([type, name, code, title, content, channels, status], i) => {
    const id = seedId(`message-template:${code}`);
    insertRecord(db, TEMPLATES, id, {
      template_id: id, type_id: typeId(type), type_name: types.find((t) => t[0] === type)?.[1], template_name: name, template_code: code,
      title_template: title, content_template: content, channels, status, is_system: i === 0,
      created_at: now, updated_at: new Date(nowMs - i * 86400000).toISOString(),
    });
  });
  // two more per user: a customer reminder (read) and a departure reminder with channels as JSON text
  for (const u of demoUsers) {
    insertRecord(db, MESSAGES, seedId(`message:${u.username}:customer`), {
      message_id: seedId(`message:${u.username}:customer`), recipient_user_id: userId(u.username), title: '客户生日提醒',
      content: '客户王芳今天生日，请送上祝福。', type_code: 'customer', type_name: '客户提醒', channels: ['internal', 'sms'],
      target_mode: 'users', is_read: true, read_at: new Date(nowMs - 20 * 3600 * 1000).toISOString(), status: 'sent',
      created_at: new Date(nowMs - 26 * 3600 * 1000).toISOString(),
    });
    insertRecord(db, MESSAGES, seedId(`message:${u.username}:departure`), {
      message_id: seedId(`message:${u.username}:departure`), recipient_user_id: userId(u.username), title: '团期即将出发',
      content: '三亚亲子度假 5 日游将于后天出发，请确认集合信息。', type_code: 'departure', type_name: '团期提醒',
      channels: '["internal","sms","fax"]', target_mode: 'users', is_read: true, read_at: null, status: 'sent',
      created_at: new Date(nowMs - 50 * 3600 * 1000).toISOString(),
    });
  }
}
