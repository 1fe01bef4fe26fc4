import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { goodsId, categoryId } from '../../src/families/goods/seed.ts';
import { TEXT_REVISION_MOVED } from '../../src/families/goods/batch.ts';
import { allRecords, getRecord } from '../../src/records.ts';
import { useResetService } from '../helpers.ts';

const { service, call, data } = useResetService(['admin', 'manager']);
const db = () => service().running.db;
const stockRows = () => JSON.stringify(allRecords(db(), 'goods-inventory').map((r) => [r.id, r.version, r.data]));
const movements = () => allRecords(db(), 'goods-movements').length;
const preview = (items: unknown[]) => data('admin', 'POST', '/api/goods/batch/preview', { items });
const firstSku = (id: string) => (getRecord(db(), 'goods', id)!.data.skus as Record<string, unknown>[])[0]!;

describe('goods batch preview', () => {
  test('answers each item in order with its revision, before, after and error', async () => {
    const answer = await preview([
      { sku_code: 'SKU-PILLOW-01', sale_price: '79.5', status: 'inactive', points_price: 10 },
      { goods_id: goodsId('tea'), name: '普洱茶礼盒（新）', category_id: categoryId('travel') },
      { sku_code: 'SKU-NOPE' },
      { sku_code: 'SKU-CASE-20', status: 'active', min_cash_amount: 'abc' },
      { sku_code: 'SKU-PILLOW-01', barcode: '1' },
      { goods_id: goodsId('sim'), category_id: 'no-such-category' },
    ]);
    assert.equal(answer.can_submit, false);
    const [pillow, tea, missing, badCash, repeated, badCategory] = answer.items;
    assert.equal(pillow.goods_id, goodsId('pillow'));
    assert.equal(pillow.revision, getRecord(db(), 'goods', goodsId('pillow'))!.version);
    assert.equal(pillow.before.status, 'active');
    assert.equal(pillow.after.status, 'inactive');
    assert.equal(pillow.before.skus[0].sale_price, '89.00');
    assert.deepEqual([pillow.after.skus[0].sale_price, pillow.after.skus[0].points_price, pillow.after.skus[0].barcode], ['79.50', 10, '6901234500011']);
    assert.equal(pillow.after.name, 'U 型记忆棉颈枕', 'an absent field keeps its value');
    assert.equal(pillow.error, '');
    assert.deepEqual([tea.after.name, tea.after.category_id, tea.error], ['普洱茶礼盒（新）', categoryId('travel'), '']);
    assert.deepEqual([missing.goods_id, missing.before, missing.after, missing.error], ['', null, null, '系统SKU SKU-NOPE 不存在']);
    assert.equal(badCash.error, '最低现金需为最多两位小数的金额');
    assert.equal(badCash.before.name, '20 寸登机箱');
    assert.equal(repeated.error, '同一商品在本批中重复出现');
    assert.equal(badCategory.error, '分类不存在');
    // a preview writes nothing
    assert.equal(firstSku(goodsId('pillow')).sale_price, '89.00');
  });

  test('takes 1 to 100 items, and only with the batch right', async () => {
    const pillow = { sku_code: 'SKU-PILLOW-01', status: 'active' };
    const cases: [string, unknown, number][] = [
      ['admin', { items: [] }, 400],
      ['admin', {}, 400],
      ['admin', { items: ['x'] }, 400],
      ['admin', { items: Array.from({ length: 101 }, () => pillow) }, 400],
      ['manager', { items: [pillow] }, 403],
    ];
    for (const [user, body, status] of cases) {
      assert.equal((await call(user, 'POST', '/api/goods/batch/preview', body)).status, status, JSON.stringify(body).slice(0, 60));
    }
    const hundred = await preview(Array.from({ length: 100 }, () => pillow));
    assert.equal(hundred.items.length, 100);
    assert.equal(hundred.can_submit, false, 'the same goods a hundred times is refused');
  });
});

describe('goods batch apply', () => {
  const applyBody = async (items: Record<string, unknown>[], key: string) => {
    const seen = await preview(items);
    assert.equal(seen.can_submit, true);
    return { items: items.map((item, i) => ({ ...item, goods_id: seen.items[i].goods_id, revision: seen.items[i].revision })), idempotency_key: key };
  };

  test('writes every item under the previewed revisions, replays by key and leaves stock alone', async () => {
    const stockBefore = stockRows();
    const movesBefore = movements();
    const body = await applyBody([
      { sku_code: 'SKU-PILLOW-01', sale_price: '79.00', status: 'inactive' },
      { sku_code: 'SKU-TEA-357', description: '新茶上市' },
    ], 'batch-key-1');
    const first = await call('admin', 'POST', '/api/goods/batch/apply', body);
    assert.equal(first.status, 200);
    const result = first.json.data;
    assert.match(result.batch_id, /^GB/);
    assert.equal(result.items.length, 2);
    assert.deepEqual([firstSku(goodsId('pillow')).sale_price, getRecord(db(), 'goods', goodsId('pillow'))!.data.status], ['79.00', 'inactive']);
    assert.equal(getRecord(db(), 'goods', goodsId('tea'))!.data.description, '新茶上市');
    assert.ok(getRecord(db(), 'goods-batches', result.batch_id));

    // the same key again: the first answer, nothing written twice
    const versions = [goodsId('pillow'), goodsId('tea')].map((id) => getRecord(db(), 'goods', id)!.version);
    const again = await call('admin', 'POST', '/api/goods/batch/apply', body);
    assert.equal(again.status, 200);
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    assert.equal(again.json.data.batch_id, result.batch_id);
    assert.deepEqual([goodsId('pillow'), goodsId('tea')].map((id) => getRecord(db(), 'goods', id)!.version), versions);
    assert.equal(allRecords(db(), 'goods-batches').length, 1);

    assert.equal(stockRows(), stockBefore, 'stock rows unchanged');
    assert.equal(movements(), movesBefore, 'no stock movement');
  });

  test('a moved revision refuses the whole batch with nothing written; a fresh preview goes through', async () => {
    const items = [
      { sku_code: 'SKU-PILLOW-01', sale_price: '70.00' },
      { sku_code: 'SKU-CAKE-12', status: 'inactive' },
    ];
    const body = await applyBody(items, 'batch-key-2');
    // someone else changes the cake in between
    await data('admin', 'POST', `/api/goods/${goodsId('flower-cake')}/status`, { status: 'draft' });
    const refused = await call('admin', 'POST', '/api/goods/batch/apply', body);
    assert.equal(refused.status, 409);
    assert.equal(refused.json.message, TEXT_REVISION_MOVED);
    assert.equal(firstSku(goodsId('pillow')).sale_price, '89.00', 'the unmoved item is not written either');
    assert.equal(allRecords(db(), 'goods-batches').length, 0);

    const retried = await applyBody(items, 'batch-key-3');
    assert.equal((await call('admin', 'POST', '/api/goods/batch/apply', retried)).status, 200);
    assert.equal(firstSku(goodsId('pillow')).sale_price, '70.00');
    assert.equal(getRecord(db(), 'goods', goodsId('flower-cake'))!.data.status, 'inactive');
  });

  test('refuses an apply without its key, revisions or a valid item', async () => {
    const pillow = getRecord(db(), 'goods', goodsId('pillow'))!;
    const good = { goods_id: pillow.id, revision: pillow.version, status: 'inactive' };
    const cases: [Record<string, unknown>, number][] = [
      [{ items: [good] }, 400],
      [{ items: [{ goods_id: pillow.id, status: 'inactive' }], idempotency_key: 'k-1' }, 400],
      [{ items: [{ ...good, status: 'sold' }], idempotency_key: 'k-2' }, 422],
      [{ items: [{ ...good, revision: pillow.version + 1 }], idempotency_key: 'k-3' }, 409],
    ];
    for (const [body, status] of cases) {
      assert.equal((await call('admin', 'POST', '/api/goods/batch/apply', body)).status, status, JSON.stringify(body));
    }
    assert.equal((await call('manager', 'POST', '/api/goods/batch/apply', { items: [good], idempotency_key: 'k-4' })).status, 403);
    assert.equal(getRecord(db(), 'goods', pillow.id)!.data.status, 'active');
  });
});
