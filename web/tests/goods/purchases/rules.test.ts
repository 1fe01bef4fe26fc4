// Stock-in, purchase-draft and return rules: check order, bodies, keys and sizes.
import { describe, expect, test } from 'vitest'
import {
  attachmentSizeText, formKey, purchaseEditBody, purchaseEditBodyInPage, purchaseLinesOf, returnBody, returnLinesOf, returnQuestion, stockInBody, stockInForm, type PurchaseEditForm, type StockInForm,
} from '../../../goods/purchases/rules'
import { attachmentProblem } from '../../../goods/attachments'

const stores = [{ value: 's1' }, { value: 's2' }]
const filled = (change: Partial<StockInForm> = {}): StockInForm => ({
  ...stockInForm({}, stores), goods_supplier_id: 'p1', supplier_name: ' 云南山货 ', goods_name: ' 收纳包 ', unit_price: ' 12.50 ', ...change,
})

describe('stock-in', () => {
  test('the form: the first store, a new goods, one piece, a key made once; a replenish preselects', () => {
    const form = stockInForm({}, stores)
    expect(form).toMatchObject({ store_id: 's1', kind: 'new', qty: 1, sku_id: '' })
    expect(form.idempotency_key).toMatch(/^[0-9a-f-]{36}$/)
    expect(stockInForm({ store_id: 's2', stock_in_kind: 'existing', stock_in_sku_id: 'k1', stock_in_goods_name: '颈枕', qty: 6 }, stores))
      .toMatchObject({ store_id: 's2', kind: 'existing', sku_id: 'k1', goods_name: '颈枕', qty: 6 })
    expect(stockInForm({ qty: 2.5 }, stores).qty).toBe(1)
  })

  test('a key without crypto.randomUUID: prefix, time in base 36, ten characters', () => {
    const saved = globalThis.crypto.randomUUID
    Object.defineProperty(globalThis.crypto, 'randomUUID', { value: undefined, configurable: true })
    try {
      expect(formKey('goods-inventory-')).toMatch(/^goods-inventory-[0-9a-z]+-[0-9a-z]{10}$/)
    } finally {
      Object.defineProperty(globalThis.crypto, 'randomUUID', { value: saved, configurable: true })
    }
  })

  test.each<[string, Partial<StockInForm>, boolean, string]>([
    ['no right', {}, false, '当前账号没有商品入库权限'],
    ['no supplier', { goods_supplier_id: '' }, true, '请选择门店和商品供应商'],
    ['no store', { store_id: '' }, true, '请选择门店和商品供应商'],
    ['a fraction of a piece', { qty: 1.5 }, true, '入库数量必须为正整数，且需填写含税单价'],
    ['no price', { unit_price: ' ' }, true, '入库数量必须为正整数，且需填写含税单价'],
    ['three decimals, before any request', { unit_price: '12.345' }, true, '含税单价需为最多两位小数的非负金额'],
    ['no supplier name', { supplier_name: ' ' }, true, '请选择门店和商品供应商后再入库'],
    ['existing without SKU', { kind: 'existing', sku_id: '' }, true, '请选择已有商品'],
    ['new without a name', { goods_name: '' }, true, '请输入商品名称'],
  ])('refused: %s', (_name, change, allowed, text) => {
    expect(() => stockInBody(filled(change), allowed)).toThrow(text)
  })

  test('bodies: a new goods with its optional category, an existing SKU, a price of 0, the same key on every try', () => {
    const form = filled()
    const first = stockInBody(form)
    expect(first).toEqual({ store_id: 's1', goods_supplier_id: 'p1', supplier_name: '云南山货', idempotency_key: form.idempotency_key, items: [{ qty: 1, unit_price: '12.50', new_goods: { name: '收纳包' } }] })
    expect(stockInBody(form).idempotency_key).toBe(first.idempotency_key)
    expect(stockInBody(filled({ category_id: 'c1', remark: ' 春季 ' }))).toMatchObject({ remark: '春季', items: [{ new_goods: { name: '收纳包', category_id: 'c1' } }] })
    expect(stockInBody(filled({ kind: 'existing', sku_id: 'k1', unit_price: '0' })).items).toEqual([{ sku_id: 'k1', qty: 1, unit_price: '0' }])
  })
})

describe('purchase drafts', () => {
  const form = (lines: PurchaseEditForm['lines'], change: Partial<PurchaseEditForm> = {}): PurchaseEditForm => ({ store_id: 's1', goods_supplier_id: 'p1', supplier_name: '云南', remark: '', lines, ...change })
  test.each<[string, PurchaseEditForm, string, string]>([
    ['no SKU and no store: lines come first in the window', form([{ sku_id: '', qty: 1, unit_price: '1' }], { store_id: '' }), '请完整选择商品并填写数量', '请选择门店和商品供应商'],
    ['no price', form([{ sku_id: 'k1', qty: 1, unit_price: '' }]), '请填写每行含税单价', '采购数量必须大于 0，且每行需填写含税单价'],
    ['the same SKU twice, whatever the prices', form([{ sku_id: 'k1', qty: 1, unit_price: '1' }, { sku_id: 'k1', qty: 2, unit_price: '3' }]), '同一张单据不能重复选择同一 SKU，请合并数量后提交', '同一张单据不能重复选择同一 SKU，请合并数量'],
    ['a bad price', form([{ sku_id: 'k1', qty: 1, unit_price: '1.234' }]), '每行含税单价需为最多两位小数的非负金额', '每行含税单价需为最多两位小数的非负金额'],
    ['a fraction of a piece', form([{ sku_id: 'k1', qty: 2.5, unit_price: '1' }]), '请完整选择商品并填写数量', '采购数量必须大于 0，且每行需填写含税单价'],
    ['an emptied quantity', form([{ sku_id: 'k1', qty: null, unit_price: '1' }]), '请完整选择商品并填写数量', '采购数量必须大于 0，且每行需填写含税单价'],
  ])('%s', (_name, f, windowText, pageText) => {
    expect(() => purchaseEditBody(f)).toThrow(windowText)
    expect(() => purchaseEditBodyInPage(f, true)).toThrow(pageText)
  })

  test('the body sends the lines as edited; a draft without lines gets one empty line; the in-page dialog needs the draft loaded', () => {
    const f = form([{ sku_id: ' k1 ', qty: 3, unit_price: '9.90', goods_name: '茶' }])
    expect(purchaseEditBody(f)).toEqual({ store_id: 's1', supplier_name: '云南', goods_supplier_id: 'p1', remark: '', items: [{ sku_id: 'k1', qty: 3, unit_price: '9.90' }] })
    expect(() => purchaseEditBodyInPage(f, false)).toThrow('采购草稿详情未加载完成')
    expect(purchaseLinesOf({ items: [] })).toEqual([{ sku_id: '', qty: 1, unit_price: '' }])
  })
})

describe('purchase returns', () => {
  const purchase = { purchase_id: 'p1', items: [{ sku_id: 'k1', goods_name: '茶', sku_code: 'SKU-1', qty: 20, unit_price: '95.00' }, { sku_id: 'k2', qty: 5, unit_price: '1.00' }] }
  test('lines from the purchase; only lines above 0 are sent, with the form key', () => {
    const lines = returnLinesOf(purchase)
    expect(lines[1]).toEqual({ sku_id: 'k2', goods_name: '商品明细', sku_code: 'k2', source_qty: 5, unit_price: '1.00', qty: 0 })
    lines[0]!.qty = 4
    expect(returnBody(purchase, lines, ' 破损 ', 'key-1')).toEqual({ remark: '破损', idempotency_key: 'key-1', items: [{ sku_id: 'k1', qty: 4 }] })
  })
  test.each<[string, number, string]>([
    ['nothing to return', 0, '请至少填写一行退货数量'],
    ['2.5 pieces', 2.5, '退货数量必须为不超过原采购数量的正整数'],
    ['above the purchase', 21, '退货数量必须为不超过原采购数量的正整数'],
    ['a negative count, once dropped from the draft', -1, '退货数量必须为不超过原采购数量的正整数'],
  ])('refused: %s', (_name, qty, text) => {
    const lines = returnLinesOf(purchase)
    lines[0]!.qty = qty
    expect(() => returnBody(purchase, lines, '', 'k')).toThrow(text)
    expect(() => returnBody(null, lines, '', 'k')).toThrow('源采购单加载失败，请关闭后重新打开')
  })
  test('the confirm question names the reversal only when it is required', () => {
    expect(returnQuestion('confirm', 'finance_reversal_required').message).toContain('需先完成财务冲销')
    expect(returnQuestion('confirm', 'not_required').message).toBe('确认后将按退货数量写入不可变出库流水，确认后不可作废，是否继续？')
    expect(returnQuestion('void', 'finance_reversal_required')).toMatchObject({ title: '作废采购退货草稿', danger: true })
  })
})

describe('attachments', () => {
  test.each<[string, number, string]>([
    ['report.PDF', 10, ''],
    ['photo.jfif', 1, ''],
    ['empty.txt', 0, '附件大小应在 20MB 以内'],
    ['big.xlsx', 20 * 1024 * 1024 + 1, '附件大小应在 20MB 以内'],
    ['run.exe', 10, '附件仅支持图片、PDF、Office 文档、TXT 或 CSV'],
  ])('%s of %i bytes', (name, size, text) => {
    expect(attachmentProblem(name, size)).toBe(text)
  })
  test.each<[unknown, string]>([[-1, '-'], ['5', '-'], [0, '0 B'], [1023, '1023 B'], [1536, '1.5 KB'], [5 * 1024 * 1024, '5.0 MB']])('size %j → %s', (size, text) => {
    expect(attachmentSizeText(size)).toBe(text)
  })
})
