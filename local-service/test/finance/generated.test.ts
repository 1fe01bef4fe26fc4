import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { generatedBatchesPage, useResetService } from '../helpers.ts';

const { service, data } = useResetService(['finance']);
const page = (query: string) => data('finance', 'GET', `/api/financial-records?${query}`);

describe('generated ledger records', () => {
  test('two batches list and page with the seeded records, each found by its description and confirmed like any record', async () => {
    await generatedBatchesPage(service().base, 'finance', page, (r) => r.record_id);

    const [found, ...others] = (await page('keyword=批量收支00549')).data;
    assert.deepEqual([others.length, found.status, found.type, found.category_name], [0, 'pending', 'expense', '地接费用']);
    assert.ok(found.store_name_snapshot, 'the store is named');
    const pending = (await page('keyword=批量收支&status=pending&per_page=1')).total;
    assert.equal(pending, 550);
    await data('finance', 'POST', `/api/financial-records/${found.record_id}/confirm`, { remark: '核对无误' });
    assert.equal((await data('finance', 'GET', `/api/financial-records/${found.record_id}`)).status, 'confirmed');
  });
});
