import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { generatedBatchesPage, useResetService } from '../helpers.ts';

const { service, data } = useResetService(['admin']);
const page = (query: string) => data('admin', 'GET', `/api/goods?${query}`);

describe('generated goods', () => {
  test('two batches list and page with the seeded goods, each found by name and SKU code and sold as a SKU', async () => {
    await generatedBatchesPage(service().base, 'goods', page, (g) => g.skus[0].sku_code);

    const [byName, ...others] = (await page('keyword=批量商品00549')).data;
    assert.deepEqual([others.length, byName.status, byName.skus[0].sku_code], [0, 'active', 'SKU-GEN-00549']);
    assert.equal((await page('keyword=sku-gen-00549')).data[0]?.goods_id, byName.goods_id);
    const skus = (await data('admin', 'GET', '/api/goods-skus?scan_code=SKU-GEN-00549')).data;
    assert.deepEqual(skus.map((s: any) => s.goods_name), ['批量商品00549']);
  });
});
