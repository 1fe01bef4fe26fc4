import { describe, expect, test } from 'vitest'
import { DEFAULT_TOUR_TYPES } from '../../products/rules'
import { defaultPrice, emptyProductFilters, lastPage, lineTypeLabel, productCsvName, productCsvRows, productListQuery, rangeText, typeName } from '../../products/page'

describe('tour product page', () => {
  test('the query leaves out blanks and all', () => {
    expect(productListQuery(emptyProductFilters(), 1, 20)).toEqual({ page: 1, per_page: 20 })
    expect(productListQuery({ keyword: ' 丽江 ', type: 'domestic', destination: ' 云南 ', status: 'draft' }, 3, 50)).toEqual({
      page: 3, per_page: 50, keyword: '丽江', tour_type: 'domestic', destination: '云南', status: 'draft',
    })
  })

  test.each<[number, number, number]>([[0, 20, 1], [20, 20, 1], [21, 20, 2], [101, 50, 3]])('total %i at %i a page: last page %i', (total, size, last) => {
    expect(lastPage(total, size)).toBe(last)
  })

  test('row values: type, line, default price, money, range', () => {
    expect([typeName('domestic', DEFAULT_TOUR_TYPES), typeName('出境游', DEFAULT_TOUR_TYPES), typeName('研学', DEFAULT_TOUR_TYPES)]).toEqual(['国内游', '出境游', '研学'])
    expect(['long', '长线', 'short', 'x', ''].map(lineTypeLabel)).toEqual(['长线', '长线', '短线', '短线', '-'])
    expect(defaultPrice({ price_options: [{ price: 1 }, { price: 2, is_default: true }] })).toBe(2)
    expect(defaultPrice({ adult_price: '88' })).toBe(88)
    expect(defaultPrice({})).toBeUndefined()
    expect([rangeText(2, 20, 5, 25), rangeText(1, 20, 0, 0)]).toEqual(['显示 21-25 条，共 25 条', '显示 0-0 条，共 0 条'])
  })

  test('the export: named by the UTC date, one row per product', () => {
    expect(productCsvName(Date.UTC(2027, 0, 1, 4, 30))).toBe('旅游线路_2027-01-01.csv')
    const rows = productCsvRows([{ product_id: 'P1', product_name: '丽江', tour_type: 'domestic', line_type: 'long', duration_days: 5, adult_price: 100, status: 'draft', owner: '李' }], DEFAULT_TOUR_TYPES)
    expect(rows[1]).toEqual(['P1', '丽江', '国内游', '长线', '', '', 5, 100, '草稿', '李', 0])
  })
})
