// The goods centre's rules: cells, row actions by status and right, the stocktake confirmation
// by role code, the replenish quantity, the list query and the category duplicate check.
import { describe, expect, test } from 'vitest'
import {
  cellText, centrePayload, centreWindow, findSameCategory, goodsRights, inventoryRouteFilters, listQuery, replenishInitial, replenishQty, rowActions,
  type GoodsPageKey,
} from '../../../goods/centre/rules'
import { pageAfterEmpty } from '../../../goods/centre/paging'

const ctx = { categories: [{ value: 'c1', label: '旅行用品' }], stores: [{ value: 's1', label: '朝阳总店' }] }
const all = (role = 'staff') => ({ role_code: role, permission_codes: ['goods.view', 'goods.create', 'goods.update', 'goods.delete', 'goods.purchase.view', 'goods.purchase.create', 'goods.purchase.confirm', 'goods.inventory.view', 'goods.inventory.adjust', 'goods_order.view'] })

describe('cells', () => {
  test.each<[string, Record<string, unknown>, string]>([
    ['sale_price', { sale_mode: 'hybrid', skus: [{ min_cash_amount: '10', points_price: 200 }] }, '￥10.00 + 200 积分'],
    ['sale_price', { sale_mode: 'points', skus: [{ points_price: 200 }] }, '200 积分'],
    ['sale_price', { sale_mode: 'cash', skus: [{ sale_price: '39.9' }] }, '￥39.90'],
    ['sale_price', { sale_mode: 'cash', skus: [] }, '—'],
    ['sku_code', { skus: [] }, '-'],
    ['sku_code', { skus: [{ sku_code: 'SKU-1' }], sku_code: 'X' }, 'SKU-1'],
    ['sku_code', { sku_code: 'SKU-2' }, 'SKU-2'],
    ['category_id', { category_id: 'c1' }, '旅行用品'],
    ['category_id', { category_id: '' }, '未分类'],
    ['type', { type: 'service' }, '服务'],
    ['sale_mode', { sale_mode: 'hybrid' }, '组合支付'],
    ['status', { status: 'received' }, '已入库'],
    ['sales_scope', {}, '全部门店'],
    ['low_stock', { low_stock: true }, '是'],
    ['low_stock', {}, '否'],
    ['payable_amount', { payable_amount: '1200.5' }, '￥1,200.50'],
    ['store_id', { store_id: 's1' }, '朝阳总店'],
    ['store_id', { store_id: 's9' }, '-'],
    ['created_at', { created_at: '' }, '-'],
    ['supplier_name', { supplier_name: ' ' }, '-'],
    ['on_hand', { on_hand: 0 }, '0'],
  ])('%s of %j', (key, row, text) => {
    expect(cellText(key, row, ctx)).toBe(text)
  })
})

describe('row actions', () => {
  const labels = (page: GoodsPageKey, row: Record<string, unknown>, user = all()) => rowActions(page, row, goodsRights(page, user)).map((a) => a.label)
  test.each<[GoodsPageKey, Record<string, unknown>, string[]]>([
    ['goods-products', { status: 'active' }, ['详情', '编辑', '下架']],
    ['goods-products', { status: 'draft' }, ['详情', '编辑', '上架']],
    ['goods-purchases', { status: 'draft' }, ['详情', '编辑草稿', '确认采购', '作废']],
    ['goods-purchases', { status: 'confirmed' }, ['详情', '确认入库', '作废']],
    ['goods-purchases', { status: 'received' }, ['详情', '采购退货']],
    ['goods-purchases', { status: 'cancelled' }, ['详情']],
    ['goods-inventory', { available: 0, frozen: 0 }, ['流水', '补货入库']],
    ['goods-inventory', { available: 3, frozen: 2 }, ['流水', '冻结', '解冻', '补货入库']],
    ['goods-stocktakes', { status: 'draft' }, ['详情', '作废草稿']],
    ['goods-stocktakes', { status: 'confirmed' }, ['详情']],
  ])('%s %j', (page, row, expected) => {
    expect(labels(page, row)).toEqual(expected)
  })

  test.each<[string, boolean]>([['staff', false], ['tenant_admin', true], ['manager', true], ['store_manager', false]])('stocktake confirmation for role %s: %s', (role, shown) => {
    expect(labels('goods-stocktakes', { status: 'draft' }, all(role)).includes('确认盘点')).toBe(shown)
  })

  test('without rights only the detail; 下架 is dangerous', () => {
    const none = { role_code: 'staff', permission_codes: ['goods.view'] }
    expect(labels('goods-products', { status: 'active' }, none)).toEqual(['详情'])
    expect(rowActions('goods-products', { status: 'active' }, goodsRights('goods-products', all())).find((a) => a.label === '下架')?.type).toBe('danger')
    expect(goodsRights('goods-inventory', all()).create).toBe(false)
  })

  test.each<[number, number, number]>([[5, 8, 1], [10, 3, 7], [0, 0, 1]])('replenish with safety %i and %i available: %i', (safety, available, qty) => {
    expect(replenishQty({ safety_stock: safety, available })).toBe(qty)
  })

  test('the replenishment form and the window payload', () => {
    expect(replenishInitial({ store_id: 's1', sku_id: 'k1', goods_name: '颈枕', safety_stock: 10, available: 3 }))
      .toEqual({ store_id: 's1', stock_in_kind: 'existing', stock_in_sku_id: 'k1', stock_in_goods_name: '颈枕', qty: 7 })
    const payload = centrePayload({ mode: 'stocktake-detail', id: ' t1 ', stores: [], categories: [], suppliers: [], employees: [], rights: goodsRights('goods-stocktakes', all('manager')) })
    expect(payload).toMatchObject({ mode: 'stocktake-detail', id: 't1', initial: {}, stocktakeConfirmAllowed: true, inventoryConfirmAllowed: true, purchaseStockInAllowed: true, categoryDeleteAllowed: true })
    expect('id' in centrePayload({ mode: 'purchase-form', id: ' ', stores: [], categories: [], suppliers: [], employees: [], rights: goodsRights('goods-purchases', all()) })).toBe(false)
    expect(centreWindow('movement-detail')).toMatchObject({ width: 980, height: 760, title: '商品进销存' })
    expect(centreWindow('category-management')).toMatchObject({ width: 760, height: 620, title: '商品分类管理' })
  })
})

describe('queries and categories', () => {
  const filters = { keyword: ' 箱 ', status: 'low', store_id: 's1', category_id: 'c1' }
  test.each<[GoodsPageKey, Record<string, unknown>]>([
    ['goods-products', { page: 1, per_page: 20, category_id: 'c1', keyword: '箱', status: 'low' }],
    ['goods-inventory', { page: 1, per_page: 20, keyword: '箱', low_stock: true, store_id: 's1' }],
    ['goods-purchases', { page: 1, per_page: 20, keyword: '箱', status: 'low', store_id: 's1' }],
  ])('%s', (page, query) => {
    expect(listQuery(page, filters, 1, 20)).toEqual(query)
  })

  test('idle stock, route filters, the page after an empty one', () => {
    expect(listQuery('goods-inventory', { keyword: '', status: 'idle', store_id: '', category_id: '' }, 2, 50)).toEqual({ page: 2, per_page: 50, idle_only: true })
    expect(inventoryRouteFilters({ store_id: 's1', keyword: [' 颈枕 '], status: 'draft' })).toEqual({ store_id: 's1', keyword: '颈枕' })
    expect(inventoryRouteFilters({ status: 'idle' })).toEqual({ status: 'idle' })
    expect(pageAfterEmpty(5, 0, 41, 20)).toBe(3)
    expect(pageAfterEmpty(1, 0, 41, 20)).toBeNull()
    expect(pageAfterEmpty(3, 0, 0, 20)).toBeNull()
    expect(pageAfterEmpty(3, 2, 41, 20)).toBeNull()
  })

  test.each<[string, string | undefined]>([['travel', 'Travel'], [' TRAVEL ', 'Travel'], ['旅行用品', '旅行用品'], ['café', undefined], ['trave', undefined]])('%j matches %j', (typed, found) => {
    expect(findSameCategory([{ name: 'Travel' }, { name: '旅行用品' }, { name: 'cafe' }], typed)?.name).toBe(found)
  })
})
