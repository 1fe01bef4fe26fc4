// A few reports of the staff member and the manager over the last days.
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';
import { userByName } from '../../users.ts';
import { REPORTS } from './routes.ts';

export function seedWorkReports(db: DB, _context: SeedContext): void {
  const day = (back: number) => new Date(Date.now() + 8 * 3600 * 1000 - back * 24 * 3600 * 1000).toISOString().slice(0, 10);
  const rows: Array<[string, string, number, string, string, string, string]> = [
    ['staff', 'daily', 1, '张伟日报', '接待散客 6 组，跟进三亚团报名 2 单', '明天回访意向客户', ''],
    ['staff', 'weekly', 3, '本周门店接待小结', '完成 4 单跟团游报名，收款 3 笔', '下周跟进云南线路', '宣传物料不足'],
    ['manager', 'daily', 1, '王海燕日报', '门店晨会，复核本周团期', '核对供应商报价', ''],
    ['manager', 'monthly', 10, '海淀门店月度总结', '本月新增客户 38 位，成交 21 单', '推进暑期亲子线路', '周末人手紧张'],
  ];
  for (const [i, [username, type, back, title, summary, plan, issues]] of rows.entries()) {
    const user = userByName(db, username);
    if (!user) continue;
    insertRecord(db, REPORTS, seedId(`work-report:${i}`), {
      user_id: user.user_id, username: user.real_name, type, report_date: day(back), title, work_summary: summary, content: summary, plan, issues, status: 'submitted',
    });
  }
}
