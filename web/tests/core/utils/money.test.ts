import { describe, expect, test } from 'vitest'
import { formatCents, formatYuan, formatYuanAxis, formatYuanCard } from '../../../core/utils/money'

describe('formatYuan', () => {
  test.each<[string, unknown, string]>([
    ['an integer', 2480, '￥2,480.00'],
    ['text with decimals', '12.5', '￥12.50'],
    ['text with spaces around', ' 99.9 ', '￥99.90'],
    ['three decimals rounded', '8.125', '￥8.13'],
    ['a negative amount', -12.5, '-￥12.50'],
    ['negative text', '-1234.567', '-￥1,234.57'],
    ['a large amount', 1234567890.1, '￥1,234,567,890.10'],
    ['zero', 0, '￥0.00'],
    ['minus zero', -0, '￥0.00'],
    ['a negative that rounds to zero', -0.001, '￥0.00'],
    ['float noise', 0.1 + 0.2, '￥0.30'],
    ['float noise of a sum', 1.1 + 2.2, '￥3.30'],
    ['empty text', '', '￥0.00'],
    ['blank text', '   ', '￥0.00'],
    ['null', null, '￥0.00'],
    ['undefined', undefined, '￥0.00'],
    ['invalid text', '12元', '￥0.00'],
    ['infinity', Infinity, '￥0.00'],
    ['NaN', Number.NaN, '￥0.00'],
    ['a boolean', true, '￥0.00'],
  ])('%s', (_name, value, shown) => {
    expect(formatYuan(value)).toBe(shown)
  })

  test.each<[unknown, string]>([
    [null, '-'],
    ['', '-'],
    ['abc', '-'],
    [0, '￥0.00'],
    ['7', '￥7.00'],
  ])('with "-" for no number: %j → %s', (value, shown) => {
    expect(formatYuan(value, '-')).toBe(shown)
  })
})

describe('formatCents', () => {
  test.each<[unknown, string]>([
    [248000, '￥2,480.00'],
    [1250, '￥12.50'],
    [1, '￥0.01'],
    [Number.MAX_SAFE_INTEGER, '￥90,071,992,547,409.91'],
    [-1250, '-￥12.50'],
    [0, '￥0.00'],
    [12.5, '￥0.00'],
    ['1250', '￥0.00'],
    [null, '￥0.00'],
    [Number.MAX_SAFE_INTEGER + 2, '￥0.00'],
  ])('%j → %s', (cents, shown) => {
    expect(formatCents(cents)).toBe(shown)
  })

  test('says its own text for no amount', () => {
    expect(formatCents(undefined, '-')).toBe('-')
  })
})

describe('the short forms', () => {
  // [value, card, axis]
  test.each([
    [9999.99, '￥9,999.99', '￥10,000'],
    [9999, '￥9,999.00', '￥9,999'],
    [10000, '￥1万', '￥1万'],
    [12345, '￥1.23万', '￥1.2万'],
    [-25000, '-￥2.5万', '-￥2.5万'],
    [123456, '￥12.35万', '￥12.3万'],
    [123456789, '￥12,345.68万', '￥12,345.7万'],
    [-9999.99, '-￥9,999.99', '-￥10,000'],
    [1234.6, '￥1,234.60', '￥1,235'],
    [-0.2, '-￥0.20', '￥0'],
    ['800', '￥800.00', '￥800'],
    [0, '￥0.00', '￥0'],
    [null, '￥0.00', '￥0'],
    ['abc', '￥0.00', '￥0'],
  ])('%j: card %s, axis %s', (value, card, axis) => {
    expect([formatYuanCard(value), formatYuanAxis(value)]).toEqual([card, axis])
  })
})
