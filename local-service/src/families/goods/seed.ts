// The shop beside the travel business: a few categories, goods with one SKU each, stock in the
// two active stores, goods suppliers with bank accounts, and one purchase from each supplier.
import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord, updateRecord } from '../../records.ts';
import { PAYABLE_BILLS } from '../finance/rules.ts';
import { seedId, storeId, type SeedContext } from '../../seed.ts';
import { storedNumber } from './suppliers.ts';

export const categoryId = (key: string) => seedId(`goods-category:${key}`);
export const goodsId = (key: string) => seedId(`goods:${key}`);
export const skuId = (key: string) => seedId(`goods-sku:${key}`);
export const supplierId = (key: string) => seedId(`goods-supplier:${key}`);
export const supplierAccountId = (key: string, i: number) => seedId(`goods-supplier-account:${key}:${i}`);
export const purchaseId = (key: string) => seedId(`goods-purchase:${key}`);

const categories = [
  { key: 'travel', name: '旅行用品', sort: 1 },
  { key: 'local', name: '地方特产', sort: 2 },
  { key: 'service', name: '增值服务', sort: 3 },
] as const;

const suppliers = [
  {
    key: 'yunnan', name: '云南山货供应链有限公司', contact: '李青', phone: '0871-66001122', status: 'active',
    accounts: [
      { bank: '中国建设银行昆明分行', holder: '云南山货供应链有限公司', number: '6217000011112222333', isDefault: true, status: 'active' },
      { bank: '中国农业银行昆明分行', holder: '云南山货供应链有限公司', number: '6228480099887766', isDefault: false, status: 'active' },
    ],
  },
  {
    key: 'luggage', name: '北京行者箱包厂', contact: '王岩', phone: '010-69001234', status: 'active',
    accounts: [{ bank: '招商银行北京分行', holder: '北京行者箱包厂', number: '6214830100223344', isDefault: true, status: 'active' }],
  },
  { key: 'closed', name: '停业礼品行', contact: '赵川', phone: '010-60009999', status: 'inactive', accounts: [] },
] as const;

// key, name, type, category, sale mode, status, sku code, barcode, price, points, min cash, safety, track, suppliers, stock by store
const goodsRows = [
  ['pillow', 'U 型记忆棉颈枕', 'physical', 'travel', 'cash', 'active', 'SKU-PILLOW-01', '6901234500011', '89.00', 0, '0.00', 5, true, ['luggage'], { chaoyang: 30, haidian: 12 }],
  ['suitcase', '20 寸登机箱', 'physical', 'travel', 'hybrid', 'active', 'SKU-CASE-20', '6901234500028', '399.00', 2000, '199.00', 2, true, ['luggage'], { chaoyang: 6, haidian: 0 }],
  ['tea', '普洱茶礼盒', 'physical', 'local', 'cash', 'active', 'SKU-TEA-357', '6901234500035', '168.50', 0, '0.00', 3, true, ['yunnan'], { chaoyang: 20, haidian: 8 }],
  ['flower-cake', '鲜花饼（12 枚）', 'physical', 'local', 'points', 'active', 'SKU-CAKE-12', '6901234500042', '58.00', 600, '0.00', 10, true, ['yunnan'], { chaoyang: 40, haidian: 25 }],
  // repacked in a smaller box under the same barcode: a scan of it finds both
  ['flower-cake-6', '鲜花饼（6 枚）', 'physical', 'local', 'cash', 'active', 'SKU-CAKE-06', '6901234500042', '32.00', 0, '0.00', 5, true, ['yunnan'], { chaoyang: 15 }],
  ['wifi', '境外随身 WiFi 日租', 'service', 'service', 'cash', 'active', 'SKU-WIFI-DAY', '6901234500059', '25.00', 0, '0.00', 0, false, [], {}],
  ['sim', '东南亚流量卡', 'virtual', '', 'cash', 'draft', 'SKU-SIM-SEA', '6901234500066', '49.90', 0, '0.00', 0, false, [], {}],
  ['umbrella', '折叠晴雨伞', 'physical', 'travel', 'cash', 'inactive', 'SKU-UMB-01', '6901234500073', '39.00', 0, '0.00', 5, true, ['luggage'], { chaoyang: 9 }],
] as const;


export function seedGoods(db: DB, { now }: SeedContext): void {
  for (const c of categories) {
    insertRecord(db, 'goods-categories', categoryId(c.key), { category_id: categoryId(c.key), name: c.name, sort: c.sort, created_at: now });
  }
  for (const s of suppliers) {
    insertRecord(db, 'goods-suppliers', supplierId(s.key), {
      supplier_id: supplierId(s.key),
      name: s.name,
      contact_name: s.contact,
      contact_phone: s.phone,
      status: s.status,
      created_at: now,
    });
    s.accounts.forEach((a, i) => {
      insertRecord(db, 'goods-supplier-bank-accounts', supplierAccountId(s.key, i), {
        bank_account_id: supplierAccountId(s.key, i),
        supplier_id: supplierId(s.key),
        account_alias: `账户${i + 1}`,
        account_type: 'corporate',
        bank_name: a.bank,
        account_holder: a.holder,
        account_name: a.holder,
        ...storedNumber(db, a.number),
        version: 1,
        is_default: a.isDefault,
        status: a.status,
        created_at: now,
      });
    });
  }
  for (const [key, name, type, category, saleMode, status, skuCode, barcode, price, points, minCash, safety, track, from, stock] of goodsRows) {
    insertRecord(db, 'goods', goodsId(key), {
      goods_id: goodsId(key),
      name,
      type,
      category_id: category ? categoryId(category) : '',
      sale_mode: saleMode,
      description: `${name}，门店现货销售。`,
      cover_url: '',
      status,
      suppliers: from.map((k) => ({ supplier_id: supplierId(k) })),
      default_supplier_id: from.length ? supplierId(from[0]!) : '',
      skus: [
        {
          sku_id: skuId(key),
          sku_code: skuCode,
          barcode,
          sale_price: price,
          points_price: points,
          min_cash_amount: minCash,
          safety_stock: safety,
          track_stock: track,
          frozen: 0,
          status: status === 'inactive' ? 'inactive' : 'active',
        },
      ],
      created_at: now,
    });
    for (const [store, onHand] of Object.entries(stock)) {
      insertRecord(db, 'goods-inventory', `${storeId(store)}:${skuId(key)}`, {
        store_id: storeId(store),
        sku_id: skuId(key),
        on_hand: onHand,
        reserved: 0,
        frozen: 0,
      });
    }
  }
  const purchases = [
    { key: 'tea-spring', supplier: 'yunnan', store: 'chaoyang', goods: 'tea', qty: 20, price: '95.00', status: 'received' },
    { key: 'pillow-batch', supplier: 'luggage', store: 'haidian', goods: 'pillow', qty: 12, price: '42.50', status: 'received' },
    { key: 'suitcase-batch', supplier: 'luggage', store: 'chaoyang', goods: 'suitcase', qty: 6, price: '160.00', status: 'received' },
    { key: 'cake-batch', supplier: 'yunnan', store: 'chaoyang', goods: 'flower-cake', qty: 40, price: '21.00', status: 'received' },
    { key: 'cake-6-batch', supplier: 'yunnan', store: 'chaoyang', goods: 'flower-cake-6', qty: 15, price: '11.50', status: 'received' },
    { key: 'umbrella-batch', supplier: 'luggage', store: 'chaoyang', goods: 'umbrella', qty: 9, price: '16.00', status: 'received' },
    // an older draft, still to be confirmed and received
    { key: 'umbrella-draft', supplier: 'luggage', store: 'chaoyang', goods: 'umbrella', qty: 10, price: '18.00', status: 'draft' },
  ];
  purchases.forEach((p, i) => {
    insertRecord(db, 'goods-purchases', purchaseId(p.key), {
      purchase_id: purchaseId(p.key),
      purchase_no: `GP${now.slice(0, 10).replaceAll('-', '')}${String(i + 1).padStart(3, '0')}`,
      supplier_id: supplierId(p.supplier),
      store_id: storeId(p.store),
      status: p.status,
      items: [{ sku_id: skuId(p.goods), qty: p.qty, unit_price: p.price }],
      remark: '',
      created_at: now,
    });
  });

  // the opening stock came in with the received purchases: each row starts at their weighted average cost
  for (const row of allRecords(db, 'goods-inventory')) {
    const lines = purchases.filter((p) => p.status === 'received' && skuId(p.goods) === row.data.sku_id);
    const qty = lines.reduce((a, p) => a + p.qty, 0);
    if (!qty) continue;
    const costCents = lines.reduce((a, p) => a + p.qty * Math.round(Number(p.price) * 100), 0);
    updateRecord(db, 'goods-inventory', row.id, { ...row.data, avg_cost_cents: Math.round(costCents / qty) });
  }

  // finance's payables of goods purchases name these purchases and their suppliers
  const bills = allRecords(db, PAYABLE_BILLS).filter((b) => b.data.source_type === 'goods_purchase');
  const received = purchases.filter((p) => p.status === 'received');
  bills.forEach((bill, i) => {
    const p = received[i % received.length]!;
    const supplier = suppliers.find((s) => s.key === p.supplier)!;
    updateRecord(db, PAYABLE_BILLS, bill.id, {
      ...bill.data,
      source_id: purchaseId(p.key),
      store_id: storeId(p.store),
      store_name_snapshot: String(getRecord(db, 'stores', storeId(p.store))?.data.store_name ?? ''),
      counterparty_type: 'goods_supplier',
      counterparty_name: supplier.name,
      departure_id: '',
      departure_product_name: '',
      departure_date: '',
    });
  });
}

/**
 * Test control: `count` more goods on sale, as a new goods is stored (one SKU, no stock yet), in
 * the categories in turn, with SKU codes of their own.
 */
export function generateGoods(db: DB, count: number): number {
  const start = allRecords(db, 'goods').length;
  const now = new Date().toISOString();
  for (let n = 0; n < count; n++) {
    const i = start + n;
    const key = `generated:${i}`;
    const number = String(i).padStart(5, '0');
    insertRecord(db, 'goods', goodsId(key), {
      goods_id: goodsId(key),
      name: `批量商品${number}`,
      type: 'physical',
      category_id: categoryId(categories[i % categories.length]!.key),
      sale_mode: 'cash',
      description: '',
      cover_url: '',
      status: 'active',
      suppliers: [{ supplier_id: supplierId('luggage') }],
      default_supplier_id: supplierId('luggage'),
      skus: [
        {
          sku_id: skuId(key),
          sku_code: `SKU-GEN-${number}`,
          barcode: '',
          sale_price: `${10 + (i % 90)}.00`,
          points_price: 0,
          min_cash_amount: '0.00',
          safety_stock: 0,
          track_stock: true,
          frozen: 0,
          status: 'active',
        },
      ],
      created_at: now,
    });
  }
  return count;
}
