import { describe, expect, test } from 'vitest'
import { eventRow, formProducts, productChoice, productDifference, rangeText, TEXT_PRODUCT_ROW } from '../../marketing/events/rules'

const choices = [productChoice({ product_id: 'p1', product_name: '三亚', adult_price: 3000 }), productChoice({ id: 'p2', name: '丽江' }), productChoice({ id: 'p3' })]

describe('events page rules', () => {
  test('rows and choices', () => {
    expect(eventRow({ event_id: 'e1', status: '筹备中', participant_count: '3' })).toMatchObject({ id: 'e1', title: '未命名活动', event_status_code: '筹备中', participation_count: 3 })
    expect(choices.map((c) => [c.product_id, c.product_name, c.adultPrice])).toEqual([['p1', '三亚', 3000], ['p2', '丽江', 0], ['p3', '未命名产品', 0]])
  })
  test.each<[unknown, unknown, string]>([['2026-05-01T00:00:00+08:00', '2026-05-03', '2026-05-01 至 2026-05-03'], ['', '2026-05-03', '2026-05-03'], [null, undefined, '-']])('range %j %j', (a, b, t) => {
    expect(rangeText(a, b)).toBe(t)
  })
  test.each<[string, { productID: string; price: number | null }[], unknown]>([
    ['empty rows are skipped; positions count kept rows', [{ productID: '', price: null }, { productID: 'p2', price: 99.999 }], [{ product_id: 'p2', price: 100, sort: 0 }]],
    ['a product without a price stops', [{ productID: 'p1', price: null }], TEXT_PRODUCT_ROW],
    ['an unknown product stops', [{ productID: 'p9', price: 10 }], TEXT_PRODUCT_ROW],
    ['a negative price stops', [{ productID: 'p1', price: -1 }], TEXT_PRODUCT_ROW],
  ])('form products: %s', (_name, rows, out) => {
    expect(formProducts(rows, choices)).toEqual(out)
  })
  test('only the difference is written: unchanged rows stay, changed ones are replaced in order', () => {
    const current = [{ product_id: 'p1', price: 100, sort: 0 }, { product_id: 'p2', price: 200, sort: 1 }, { product_id: 'p3', price: 300, sort: 2 }]
    expect(productDifference(current, [{ product_id: 'p1', price: 100, sort: 0 }, { product_id: 'p2', price: 250, sort: 1 }, { product_id: 'p4', price: 1, sort: 2 }])).toEqual({
      remove: ['p2', 'p3'],
      add: [{ product_id: 'p2', price: 250, sort: 1 }, { product_id: 'p4', price: 1, sort: 2 }],
    })
    expect(productDifference(current, current)).toEqual({ remove: [], add: [] })
  })
})
