import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, data } = useResetService(['admin']);
const generate = (count: number) =>
  fetch(`${service().base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family: 'goods', count }) });
const page = (query: string) => data('admin', 'GET', `/api/goods?${query}`);

describe('generated goods', () => {
  test('two batches list and page with the seeded goods, each found by name and SKU code and sold as a SKU', async () => {
    const seeded = (await page('per_page=1')).total;
    assert.equal((await generate(300)).status, 200);
    assert.equal((await generate(250)).status, 200);
    const pages = Math.ceil((seeded + 550) / 100);
    const last = await page(`per_page=100&page=${pages}`);
    assert.deepEqual([last.total, last.last_page, last.data.length], [seeded + 550, pages, (seeded + 550) % 100 || 100]);
    const codes = new Set<string>();
    for (let p = 1; p <= pages; p++) for (const g of (await page(`per_page=100&page=${p}`)).data) codes.add(g.skus[0].sku_code);
    assert.equal(codes.size, seeded + 550);

    const [byName, ...others] = (await page('keyword=批量商品00549')).data;
    assert.deepEqual([others.length, byName.status, byName.skus[0].sku_code], [0, 'active', 'SKU-GEN-00549']);
    assert.equal((await page('keyword=sku-gen-00549')).data[0]?.goods_id, byName.goods_id);
    const skus = (await data('admin', 'GET', '/api/goods-skus?scan_code=SKU-GEN-00549')).data;
    assert.deepEqual(skus.map((s: any) => s.goods_name), ['批量商品00549']);
  });
});
