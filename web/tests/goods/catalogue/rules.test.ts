// The catalogue rules: readiness for sale, the goods form as loaded and written, the status
// question, the category plan and the price-rule form.
import { describe, expect, test } from 'vitest'
import {
  applySaleMode, categoryPlan, checklist, goodsFormOf, goodsFormProblem, goodsWriteBody, keptDefaultSupplier, priceRuleLocked, priceRuleProblem, priceRuleTarget,
  statusQuestion, zeroPriceWarning, emptyPriceRuleForm, type ChecklistInput,
} from '../../../goods/catalogue/rules'

const ready: ChecklistInput = { name: '颈枕', category_id: 'c1', cover_url: '/a.png', description: '说明', sale_mode: 'cash', sale_price: '89.00', points_price: 0, min_cash_amount: '0' }

describe('publication checklist', () => {
  test.each<[string, Partial<ChecklistInput>, string, boolean]>([
    ['cash with no points passes', {}, 'done', false],
    ['cash at 0 passes with the warning', { sale_price: '0' }, 'done', true],
    ['empty prices read as 0', { sale_price: '', min_cash_amount: '' }, 'done', true],
    ['cash with points fails', { points_price: 10 }, 'missing', false],
    ['points needs points', { sale_mode: 'points', points_price: 0 }, 'missing', false],
    ['points with minimum cash fails', { sale_mode: 'points', points_price: 100, min_cash_amount: '5' }, 'missing', false],
    ['hybrid with 100 points and no cash fails', { sale_mode: 'hybrid', points_price: 100, min_cash_amount: '0' }, 'missing', false],
    ['hybrid with 100 points and 5 cash passes', { sale_mode: 'hybrid', points_price: 100, min_cash_amount: '5' }, 'done', false],
    ['three decimals fail', { sale_price: '1.005' }, 'missing', false],
    ['an unknown mode fails', { sale_mode: 'barter' }, 'missing', false],
  ])('%s', (_name, change, state, warning) => {
    const input = { ...ready, ...change }
    expect(checklist(input).find((i) => i.key === 'price')?.state).toBe(state)
    expect(zeroPriceWarning(input)).toBe(warning)
  })

  test('required items are 待完善 when missing, optional ones 建议补充', () => {
    expect(checklist({ ...ready, name: '  ', category_id: '', cover_url: '', description: '' }).map((i) => [i.label, i.state])).toEqual([
      ['商品名称', 'missing'], ['销售价格与积分规则', 'done'], ['商品分类', 'suggested'], ['封面图片', 'suggested'], ['商品说明', 'suggested'],
    ])
  })
})

describe('goods form', () => {
  const goods = { id: 'g1', name: ' 收纳包 ', status: 'draft', suppliers: [{ supplier_id: 's1' }, { supplier_id: 's2' }], default_supplier_id: 's1',
    skus: [{ sku_id: 'k1', sku_code: 'SKU-1', sale_price: '12.00', points_price: 0, min_cash_amount: '0.00', safety_stock: 2, track_stock: false }] }

  test('loads defaults and the first SKU; the write never carries the status', () => {
    const { form, loadedStatus } = goodsFormOf(goods)
    expect(loadedStatus).toBe('draft')
    expect(form).toMatchObject({ goods_id: 'g1', type: 'physical', sale_mode: 'cash', sale_price: '12.00', safety_stock: 2, track_stock: false, supplier_ids: ['s1', 's2'] })
    form.status = 'active'
    form.sale_price = ''
    const body = goodsWriteBody(form, 'c9')
    expect(body).not.toHaveProperty('status')
    expect(body).toMatchObject({ name: '收纳包', category_id: 'c9', default_supplier_id: 's1', sku: { sale_price: '0', track_stock: false } })
    expect(goodsWriteBody({ ...form, default_supplier_id: '' }, '')).not.toHaveProperty('default_supplier_id')
    expect(goodsFormOf(null).form).toMatchObject({ status: 'draft', track_stock: true, points_price: 0 })
  })

  test('sale modes clear what they do not take; the default supplier follows the chosen ones', () => {
    const { form } = goodsFormOf(goods)
    Object.assign(form, { points_price: 50, min_cash_amount: '9' })
    applySaleMode(form, 'points')
    expect([form.points_price, form.min_cash_amount]).toEqual([50, '0'])
    applySaleMode(form, 'cash')
    expect([form.points_price, form.min_cash_amount]).toEqual([0, '0'])
    expect(keptDefaultSupplier(['s2', 's3'], 's1')).toBe('s2')
    expect(keptDefaultSupplier(['s2', 's1'], 's1')).toBe('s1')
    expect(keptDefaultSupplier([], 's1')).toBe('')
  })

  test.each<[string, Record<string, unknown>, string]>([
    ['no goods id', { goods_id: '' }, '请通过“商品入库”创建新商品'],
    ['no name', { name: '  ' }, '请输入商品名称'],
    ['a bad sale price', { sale_price: '-1' }, '销售价需为最多两位小数的非负金额'],
    ['a bad minimum cash', { min_cash_amount: '1.234' }, '最低现金额需为最多两位小数的非负金额'],
    ['negative points, once sent as 0', { points_price: -1 }, '积分价不能小于 0'],
    ['a fraction of a safety stock', { safety_stock: 2.5 }, '安全库存必须是整数'],
    ['fine', {}, ''],
  ])('problem: %s', (_name, change, text) => {
    expect(goodsFormProblem({ ...goodsFormOf(goods).form, ...change })).toBe(text)
  })

  test('status questions and category plans', () => {
    const { form } = goodsFormOf(goods)
    expect(statusQuestion(form, 'draft')).toBeNull()
    expect(statusQuestion({ ...form, status: 'active' }, 'draft')).toMatchObject({ title: '确认上架商品', danger: false })
    expect(statusQuestion({ ...form, status: 'inactive' }, 'active')).toMatchObject({ title: '确认调整商品状态', danger: true })
    const known = [{ category_id: 'c1', name: '旅行用品', sort: 1 }, { category_id: 'c2', name: 'Tea', sort: 2 }]
    expect(categoryPlan(' ', known)).toEqual({ kind: 'none' })
    expect(categoryPlan('c2', known)).toEqual({ kind: 'id', id: 'c2' })
    expect(categoryPlan(' 户外 ', known)).toEqual({ kind: 'create', name: '户外', sort: 3 })
  })
})

describe('price rules', () => {
  test.each<[Record<string, unknown>, string]>([
    [{ sku_id: '', target_id: 's1', cash_price: '5' }, '请选择商品和价格适用对象'],
    [{ sku_id: 'k1', target_id: '', cash_price: '5' }, '请选择商品和价格适用对象'],
    [{ sku_id: 'k1', target_id: 's1', cash_price: '0.00' }, '现金部分单价需为不低于 0.01 元且最多两位小数的金额'],
    [{ sku_id: 'k1', target_id: 's1', cash_price: '1.001' }, '现金部分单价需为不低于 0.01 元且最多两位小数的金额'],
    [{ sku_id: 'k1', target_id: 's1', cash_price: '0.01' }, ''],
  ])('%j → %j', (change, text) => {
    expect(priceRuleProblem({ ...emptyPriceRuleForm(), ...change })).toBe(text)
  })

  test('a saved rule is locked; targets read as the list shows them', () => {
    expect(priceRuleLocked({ ...emptyPriceRuleForm(), revision: 1 })).toBe(true)
    expect(priceRuleLocked(emptyPriceRuleForm())).toBe(false)
    const name = (id: string) => (id === 's1' ? '朝阳总店' : '')
    expect(priceRuleTarget({ scope_kind: 'store', target_id: 's1' }, name)).toBe('门店价 · 朝阳总店')
    expect(priceRuleTarget({ scope_kind: 'store', target_id: 'x' }, name)).toBe('门店价 · 授权门店')
    expect(priceRuleTarget({ scope_kind: 'customer', target_name: '王芳' }, name)).toBe('客户专享 · 王芳')
  })
})
