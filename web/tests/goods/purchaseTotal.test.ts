// The goods money helpers: decimal texts to cents and back, without floating-point sums.
import { describe, expect, test } from 'vitest'
import {
  parseMoneyCents,
  purchaseTotalCents,
  toOptions,
  totalQty,
} from '../../goods/purchaseTotal'

const MAX = Number.MAX_SAFE_INTEGER

describe('purchaseTotal', () => {
  test.each([
    ['0.1', 10],
    ['0.10', 10],
    ['10', 1000],
    [' 3.05 ', 305],
    ['12.5', 1250],
    ['0', 0],
    ['007.01', 701],
    ['90071992547409.91', 9007199254740991],
    ['90071992547409.92', null],
    ['9007199254740993', null],
    ['1.005', null],
    ['-1', null],
    ['+1', null],
    ['1,000', null],
    ['1 000', null],
    ['.5', null],
    ['5.', null],
    ['', null],
    ['   ', null],
    ['1e3', null],
    ['１２', null],
  ])('parseMoneyCents(%j) = %j', (text, cents) => {
    expect(parseMoneyCents(text)).toBe(cents)
  })

  test('parseMoneyCents refuses what is not text', () => {
    for (const value of [12.5, null, undefined, {}, ['1']]) expect(parseMoneyCents(value)).toBeNull()
  })

  test.each([
    ['three lines, one unreadable price, one zero quantity', [{ unit_price: '2.50', qty: 3 }, { unit_price: 'x', qty: 1 }, { unit_price: '1', qty: 0 }], 750, 4],
    ['fractional and negative quantities are skipped', [{ unit_price: '1.00', qty: 1.5 }, { unit_price: '1.00', qty: -2 }, { unit_price: '0.01', qty: 7 }], 7, 7],
    ['a quantity given as text is skipped', [{ unit_price: '9.99', qty: '2' }, { unit_price: '9.99', qty: 2 }], 1998, 2],
    ['an addition past the safe range is skipped, later lines still count', [{ unit_price: '90071992547409.91', qty: 1 }, { unit_price: '0.01', qty: 1 }, { unit_price: '0.00', qty: 3 }], MAX, MAX],
    ['a product past the safe range is skipped', [{ unit_price: '90071992547409.91', qty: 2 }, { unit_price: '1', qty: 1 }], 100, 3],
    ['nothing', [], 0, 0],
  ])('%s', (_, lines, cents, qty) => {
    expect(purchaseTotalCents(lines)).toBe(cents)
    if (qty !== MAX) expect(totalQty(lines)).toBe(qty)
  })

  test('totalQty stops adding before leaving the safe range', () => {
    expect(totalQty([{ qty: MAX }, { qty: 1 }, { qty: 0 }])).toBe(MAX)
    expect(totalQty([{ qty: MAX - 1 }, { qty: 1 }])).toBe(MAX)
  })

  test('toOptions takes the first non-empty id and label, drops rows without a value', () => {
    const rows = [
      { customer_id: '', id: 'c-1', name: '', customer_name: '王芳' },
      { id: 7, contact_name: '李雷' },
      { customer_id: 'c-3' },
      { name: '无编号' },
      null,
      'text',
    ]
    expect(toOptions(rows, ['customer_id', 'id'], ['name', 'customer_name', 'contact_name'], '未命名客户')).toEqual([
      { value: 'c-1', label: '王芳' },
      { value: '7', label: '李雷' },
      { value: 'c-3', label: '未命名客户' },
    ])
    expect(toOptions({ data: [] }, ['id'], ['name'], '-')).toEqual([])
  })
})
