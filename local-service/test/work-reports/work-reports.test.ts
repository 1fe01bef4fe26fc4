import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { call, data } = useResetService(['admin', 'staff', 'manager']);

describe('work reports', () => {
  test('own reports, administrators all; submit and delete by permission; filters', async () => {
    const own = (await data('staff', 'GET', '/api/work-reports?per_page=50')).data as any[];
    assert.ok(own.length > 0 && own.every((r) => r.username === '张伟'));
    const all = await data('admin', 'GET', '/api/work-reports?per_page=50');
    assert.ok(all.data.some((r: any) => r.username === '王海燕') && all.total > own.length);
    assert.ok((await data('admin', 'GET', '/api/work-reports?type=weekly')).data.every((r: any) => r.type === 'weekly'));
    const body = { type: 'weekly', report_date: '2026-03-06', title: '张伟周报', work_summary: ' 本周接待 ', plan: '', issues: '' };
    const made = await data('staff', 'POST', '/api/work-reports', body);
    assert.deepEqual([made.content, made.work_summary, made.status, made.username], ['本周接待', '本周接待', 'submitted', '张伟']);
    assert.equal((await call('staff', 'POST', '/api/work-reports', { ...body, report_date: '3月6日' })).status, 400);
    assert.equal((await call('manager', 'GET', `/api/work-reports/${made.report_id}`)).status, 404, "another's report");
    assert.equal((await call('staff', 'DELETE', `/api/work-reports/${made.report_id}`)).status, 403);
    assert.equal((await call('admin', 'DELETE', `/api/work-reports/${made.report_id}`)).status, 204);
    assert.deepEqual(
      (await data('admin', 'GET', '/api/work-reports?start_date=2026-03-06&end_date=2026-03-06')).data,
      [],
    );
  });
});
