import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, data } = useResetService(['finance']);
const generate = (count: number) =>
  fetch(`${service().base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family: 'finance', count }) });
const page = (query: string) => data('finance', 'GET', `/api/financial-records?${query}`);

describe('generated ledger records', () => {
  test('two batches list and page with the seeded records, each found by its description and confirmed like any record', async () => {
    const seeded = (await page('per_page=1')).total;
    assert.equal((await generate(300)).status, 200);
    assert.equal((await generate(250)).status, 200);
    const pages = Math.ceil((seeded + 550) / 100);
    const last = await page(`per_page=100&page=${pages}`);
    assert.deepEqual([last.total, last.last_page, last.data.length], [seeded + 550, pages, (seeded + 550) % 100 || 100]);
    const ids = new Set<string>();
    for (let p = 1; p <= pages; p++) for (const r of (await page(`per_page=100&page=${p}`)).data) ids.add(r.record_id);
    assert.equal(ids.size, seeded + 550);

    const [found, ...others] = (await page('keyword=批量收支00549')).data;
    assert.deepEqual([others.length, found.status, found.type, found.category_name], [0, 'pending', 'expense', '地接费用']);
    assert.ok(found.store_name_snapshot, 'the store is named');
    const pending = (await page('keyword=批量收支&status=pending&per_page=1')).total;
    assert.equal(pending, 550);
    await data('finance', 'POST', `/api/financial-records/${found.record_id}/confirm`, { remark: '核对无误' });
    assert.equal((await data('finance', 'GET', `/api/financial-records/${found.record_id}`)).status, 'confirmed');
  });
});
