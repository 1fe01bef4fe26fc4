// Freeze bounds, transfer and stocktake checks in the order each form meets them.
import { describe, expect, test } from 'vitest'
import {
  balanceText, emptyTransferForm, freezeBody, freezeForm, freezeQuestion, stocktakeBody, stocktakeBodyInPage, transferBody, transferQuestion, type StocktakeForm, type TransferForm,
} from '../../../goods/inventory/rules'

describe('freezing', () => {
  const row = { store_id: 's1', sku_id: 'k1', goods_name: '茶', sku_code: 'SKU-1', available: 8, frozen: 3 }
  test.each<['freeze' | 'unfreeze', number, string]>([
    ['freeze', 8, ''],
    ['freeze', 9, '冻结数量须为不超过可售数量的正整数'],
    ['freeze', 0, '冻结数量须为不超过可售数量的正整数'],
    ['freeze', 1.5, '冻结数量须为不超过可售数量的正整数'],
    ['unfreeze', 3, ''],
    ['unfreeze', 4, '解冻数量须为不超过冻结数量的正整数'],
  ])('%s %d', (kind, qty, text) => {
    const form = { ...freezeForm(row), qty }
    if (text) expect(() => freezeBody(kind, form)).toThrow(text)
    else expect(freezeBody(kind, form)).toEqual({ store_id: 's1', sku_id: 'k1', qty, idempotency_key: form.idempotency_key })
  })
  test('right, missing row, remark and the questions', () => {
    const form = freezeForm(row)
    expect(() => freezeBody('freeze', form, false)).toThrow('当前账号没有库存调整权限')
    expect(() => freezeBody('freeze', freezeForm({ sku_id: 'k1' }))).toThrow('库存明细缺失，请关闭后重新打开')
    expect(freezeBody('freeze', { ...form, remark: ' 质检 ' }).remark).toBe('质检')
    expect(freezeForm(row).idempotency_key).not.toBe(form.idempotency_key)
    expect([freezeQuestion('freeze').title, freezeQuestion('unfreeze').title]).toEqual(['确认冻结库存', '确认解冻库存'])
  })
})

describe('transfers', () => {
  const form = (change: Partial<TransferForm>): TransferForm => ({ ...emptyTransferForm(), source_store_id: 's1', destination_store_id: 's2', lines: [{ sku_id: 'k1', qty: 2 }], ...change })
  test.each<[string, Partial<TransferForm>, string]>([
    ['no destination', { destination_store_id: '' }, '请选择调出门店和调入门店'],
    ['the same store', { destination_store_id: 's1' }, '调出门店和调入门店不能相同'],
    ['a line without SKU', { lines: [{ sku_id: '', qty: 1 }] }, '请完整选择商品并填写正整数调拨数量'],
    ['no pieces', { lines: [{ sku_id: 'k1', qty: 0 }] }, '请完整选择商品并填写正整数调拨数量'],
    ['the same SKU twice', { lines: [{ sku_id: 'k1', qty: 1 }, { sku_id: 'k1', qty: 1 }] }, '同一张调拨单不能重复选择同一 SKU，请合并数量'],
  ])('refused: %s', (_name, change, text) => {
    expect(() => transferBody(form(change))).toThrow(text)
  })
  test('the body, the questions and the balance line', () => {
    const f = form({ remark: ' 补货 ' })
    expect(transferBody(f)).toEqual({ source_store_id: 's1', destination_store_id: 's2', idempotency_key: f.idempotency_key, remark: '补货', items: [{ sku_id: 'k1', qty: 2 }] })
    expect(transferQuestion('confirm')).toMatchObject({ title: '确认库存调拨', confirmText: '确认', cancelText: '返回修改', danger: true })
    expect(balanceText(5, 0)).toBe('当前可售：调出门店 5 件 → 调入门店 0 件（确认时重新校验）')
    expect(balanceText(null, 3)).toBe('当前可售：调出门店 — 件 → 调入门店 3 件（确认时重新校验）')
  })
})

describe('stocktakes', () => {
  const form = (change: Partial<StocktakeForm>): StocktakeForm => ({ store_id: 's1', remark: '', lines: [{ sku_id: 'k1', counted_qty: 0 }], ...change })
  test.each<[string, Partial<StocktakeForm>, string, string]>([
    ['no store and no SKU', { store_id: '', lines: [{ sku_id: '', counted_qty: 1 }] }, '请完整选择商品并填写数量', '请选择盘点门店'],
    ['a negative count', { lines: [{ sku_id: 'k1', counted_qty: -1 }] }, '请完整选择商品并填写数量', '实盘数量不能为负数'],
    ['the same SKU twice', { lines: [{ sku_id: 'k1', counted_qty: 1 }, { sku_id: 'k1', counted_qty: 2 }] }, '同一张单据不能重复选择同一 SKU，请合并数量后提交', '同一张单据不能重复选择同一 SKU，请合并数量'],
    ['no store', { store_id: '' }, '请选择盘点门店', '请选择盘点门店'],
  ])('%s', (_name, change, windowText, pageText) => {
    expect(() => stocktakeBody(form(change), 'k')).toThrow(windowText)
    expect(() => stocktakeBodyInPage(form(change), 'k')).toThrow(pageText)
  })
  test('a count of 0 is a count; the key rides along', () => {
    expect(stocktakeBody(form({}), 'key-1')).toEqual({ store_id: 's1', remark: '', idempotency_key: 'key-1', items: [{ sku_id: 'k1', counted_qty: 0 }] })
  })
})
