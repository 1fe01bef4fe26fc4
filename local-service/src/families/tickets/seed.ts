// Three tickets of the tenant: a new fault report, a feature request the support side is on,
// and a resolved account question.
import type { DB } from '../../db.ts';
import { userId, type SeedContext } from '../../seed.ts';
import { addReply, newTicket } from './routes.ts';

export function seedTickets(db: DB, { nowMs }: SeedContext): void {
  const at = (hoursAgo: number) => new Date(nowMs - hoursAgo * 3600 * 1000);
  const by = { created_by: userId('admin'), creator_name: '系统管理员' };
  const resolved = newTicket(db, {
    ...by, title: '员工账号无法登录', content: '新开通的员工账号提示密码错误，重置后仍无法登录。', type: 'consultation', priority: 'high',
    status: 'resolved', first_response_at: at(70).toISOString(), resolved_at: at(69).toISOString(),
  }, at(72));
  addReply(db, String(resolved.ticket_id), { user_name: '平台支持', user_type: 'provider_admin', content: '已为该账号解除锁定，请重新登录。', created_at: at(70).toISOString() });
  const feature = newTicket(db, {
    ...by, title: '希望订单导出支持自定义列', content: '财务需要按自定义列导出订单，便于对账。', type: 'feature_request', priority: 'medium',
    status: 'in_progress', first_response_at: at(28).toISOString(),
  }, at(30));
  addReply(db, String(feature.ticket_id), { user_name: '平台支持', user_type: 'provider_admin', content: '需求已记录，预计下个版本提供。', created_at: at(28).toISOString() });
  newTicket(db, { ...by, title: '收款单打印内容错位', content: '打印收款单时金额栏向右错位。', type: 'bug', priority: 'urgent' }, at(2));
}
