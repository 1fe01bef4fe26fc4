// Product and route-type mappings, the product write body, the type sort and
// the type save body.
import { describe, expect, test } from 'vitest'
import { DEFAULT_TOUR_TYPES, productPriceOptions, productRecord, productStatus, productWriteBody, sortTourTypes, tourType, tourTypeBody } from '../../products/rules'

describe('product rules', () => {
  test.each([
    [{ product_status_code: 'draft', status: 'active' }, 'draft', '草稿', 'review', 'warn'],
    [{ status: 'INACTIVE' }, 'inactive', '已下架', 'inactive', 'danger'],
    [{ status: '已下架' }, 'inactive', '已下架', 'inactive', 'danger'],
    [{ product_status: '草稿箱' }, 'draft', '草稿', 'review', 'warn'],
    [{ status: '审核中' }, 'active', '上架中', 'active', 'success'],
    [{}, 'active', '上架中', 'active', 'success'],
  ])('%j reads %s', (record, code, label, tab, tone) => {
    expect(productStatus(record)).toBe(code)
    expect(productRecord(record)).toMatchObject({ product_status_code: code, product_status: label, status: label, tab, tone })
  })

  test('record fields: id, name, subtitle, price', () => {
    expect(productRecord({ id: 7, name: '桂林 4 日游', departure_city: '北京', price: '1880' })).toMatchObject({
      id: '7', product_id: '7', title: '桂林 4 日游', product_name: '桂林 4 日游', subtitle: '北京', category: '旅游线路', amount: 1880, adult_price: 1880,
    })
    expect(productRecord({ product_id: 'p', adult_price: 'x' }).amount).toBe(0)
  })

  test('price options: the default option, else one built from the price', () => {
    expect(productPriceOptions({ adult_price: 999, settlement_price: 700, price_options: [{ id: 'x' }] })).toEqual([
      { id: 'legacy-default', description: '默认价格', price: 999, settlement_price: 700, is_default: true, status: 'active', sort: 1 },
    ])
    expect(productPriceOptions({ price_options: [{ price_option_id: 'a', description: '成人', price: 1, status: 'inactive' }] })[0]).toMatchObject({ id: 'a', status: 'inactive', sort: 1 })
  })

  test('write body: the default option sets both prices; notes from notice; leader only when given', () => {
    const body = productWriteBody({
      title: '  三亚 5 日游 ',
      adult_price: 3999,
      settlement_price: 1,
      duration: '5',
      notice: '带好证件',
      status: '上架',
      price_options: [
        { description: '儿童', price: 2000, settlement_price: 1500 },
        { description: '成人', price: 4680, settlement_price: 3600, is_default: true },
      ],
    })
    expect(body).toMatchObject({ name: '三亚 5 日游', product_name: '三亚 5 日游', price: 4680, adult_price: 4680, settlement_price: 3600, duration: 5, duration_days: 5, notes: '带好证件', status: 'active' })
    expect(body).not.toHaveProperty('leader_id')
    expect(productWriteBody({ product_name: 'x', amount: 12, leader_id: ' e1 ' })).toMatchObject({ price: 12, settlement_price: 0, leader_id: 'e1', price_options: [], itineraries: [] })
  })

  test('route types: incomplete ones dropped, sorted by sort then name, saved with a whole sort of at least 0', () => {
    expect(tourType({ id: 't', name: '研学', value: 'study', sort: '5' })).toEqual({ id: 't', name: '研学', code: 'study', sort: 5 })
    expect(tourType({ id: 't', name: '无编码' })).toBeNull()
    expect(sortTourTypes([{ id: '1', name: '周边', code: 'b', sort: 2 }, { id: '2', name: '出境', code: 'a', sort: 2 }, { id: '3', name: 'x', code: 'c', sort: 1 }]).map((t) => t.id)).toEqual(['3', '2', '1'])
    expect(sortTourTypes(DEFAULT_TOUR_TYPES).map((t) => t.name)).toEqual(['国内游', '出境游', '周边游', '跟团游', '自由行'])
    expect([tourTypeBody({ name: ' a ', code: ' b ', sort: -3.7 }), tourTypeBody({ sort: 12.9 })]).toEqual([
      { name: 'a', code: 'b', sort: 0 },
      { name: '', code: '', sort: 12 },
    ])
  })
})
