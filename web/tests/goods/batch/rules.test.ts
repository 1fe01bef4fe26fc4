// Batch maintenance: delimited text, the row rules, the template read back by the import,
// changed-field lines, the apply body and the items of ticked goods.
import ExcelJS from 'exceljs'
import { describe, expect, test } from 'vitest'
import {
  batchApplyBody,
  batchTemplateText,
  BATCH_COLUMNS,
  changedFieldLines,
  parseBatchRows,
  parseDelimitedText,
  previewChangeLines,
  previewGoodsName,
  readBatchPreview,
  selectionItems,
  TEXT_BAD_HEADER,
  TEXT_FILE_TOO_LARGE,
  TEXT_NO_SKU_COLUMN,
  TEXT_OPEN_QUOTE,
  TEXT_ROW_BOUNDS,
} from '../../../goods/batch/rules'
import { readBatchFile } from '../../../goods/batch/useGoodsBatch'

describe('parseDelimitedText', () => {
  test.each([
    ['commas, LF', 'a,b\nc,d', [['a', 'b'], ['c', 'd']]],
    ['CR LF: the CR closing a cell is dropped', 'a,b\r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
    ['a tab in the first line makes tabs the delimiter', '系统SKU\t售价\nSKU-1\t9,5\n', [['系统SKU', '售价'], ['SKU-1', '9,5']]],
    ['commas when the first line has no tab', 'a,b\nc\td', [['a', 'b'], ['c\td']]],
    ['doubled quotes inside quotes', '"a,""b""",x', [['a,"b"', 'x']]],
    ['a line feed inside quotes stays', '"two\nlines",z', [['two\nlines', 'z']]],
    ['empty rows are left out, empty cells stay', 'a,,\n,,\n\n,b', [['a', '', ''], ['', 'b']]],
    ['a space-only row is kept (trimming is the row rules\')', ' , \n', [[' ', ' ']]],
    ['the byte-order mark stays for the header rules', '\ufeff系统SKU,售价', [['\ufeff系统SKU', '售价']]],
    ['a CR inside a cell stays', 'a\rb,c', [['a\rb', 'c']]],
    ['nothing', '', []],
  ])('%s', (_, source, rows) => {
    expect(parseDelimitedText(source)).toEqual(rows)
  })

  test('a quote left open fails', () => {
    expect(() => parseDelimitedText('a,"b\nc,d')).toThrow(TEXT_OPEN_QUOTE)
  })
})

describe('parseBatchRows', () => {
  const header = ['系统SKU', '售价', '积分价', '状态']
  const goodsRows = (n: number) => Array.from({ length: n }, (_, i) => [`SKU-${i}`, '1.00', '', ''])

  test('cells are trimmed, empty ones keep the field, labels become codes', () => {
    expect(parseBatchRows([
      [' \ufeff系统SKU ', '商品名称', '售价', '积分价', '状态', '分类ID'],
      [' SKU-PILLOW-01 ', '  ', '79.50', '012', '下架', 'c-1'],
      ['SKU-TEA-357', '新茶', '', '', '上架', ''],
      ['SKU-SIM', '', '', '0', '草稿'],
    ])).toEqual([
      { sku_code: 'SKU-PILLOW-01', sale_price: '79.50', points_price: 12, status: 'inactive', category_id: 'c-1' },
      { sku_code: 'SKU-TEA-357', name: '新茶', status: 'active' },
      { sku_code: 'SKU-SIM', points_price: 0, status: 'draft' },
    ])
  })

  test('the template\'s header reads as every column in order', () => {
    const [head] = parseDelimitedText(batchTemplateText())
    expect(batchTemplateText().startsWith('\ufeff')).toBe(true)
    expect(batchTemplateText().endsWith('\n')).toBe(true)
    expect(head).toHaveLength(10)
    const all = parseBatchRows([head!, BATCH_COLUMNS.map(([label]) => (label === '积分价' ? '5' : label === '状态' ? '上架' : `${label}值`))])
    expect(Object.keys(all[0]!)).toEqual(BATCH_COLUMNS.map(([, field]) => field))
  })

  test.each([
    ['only a header', [header], TEXT_ROW_BOUNDS],
    ['nothing', [], TEXT_ROW_BOUNDS],
    ['101 goods rows', [header, ...goodsRows(101)], TEXT_ROW_BOUNDS],
    ['no 系统SKU column', [['商品名称', '售价'], ['a', '1']], TEXT_NO_SKU_COLUMN],
    ['a repeated column', [['系统SKU', '售价', '售价'], ['a', '1', '2']], TEXT_BAD_HEADER],
    ['an unknown column', [['系统SKU', '库存'], ['a', '1']], TEXT_BAD_HEADER],
    ['an empty header cell', [['系统SKU', ''], ['a', '1']], TEXT_BAD_HEADER],
    ['points with a decimal, row 3', [header, ['a', '', '1', ''], ['b', '', '1.5', '']], '第 3 行积分价必须为非负整数'],
    ['negative points', [header, ['a', '', '-1', '']], '第 2 行积分价必须为非负整数'],
    ['an English status', [header, ['a', '', '', 'active']], '第 2 行状态只能是草稿、上架、下架'],
    ['a row without its SKU, row 4', [header, ['a', '1', '', ''], ['b', '1', '', ''], [' ', '2', '', '']], '第 4 行缺少系统SKU'],
  ])('refused: %s', (_, rows, message) => {
    expect(() => parseBatchRows(rows)).toThrow(message)
  })

  test('exactly 100 goods rows are accepted', () => {
    expect(parseBatchRows([header, ...goodsRows(100)])).toHaveLength(100)
  })

  test('a TSV with an empty price keeps it, a space-only cell is empty', () => {
    const rows = parseDelimitedText('系统SKU\t售价\t商品名称\r\nSKU-1\t\t \r\n')
    expect(parseBatchRows(rows)).toEqual([{ sku_code: 'SKU-1' }])
  })
})

describe('reading an imported file', () => {
  const fileOf = (name: string, bytes: Uint8Array, size = bytes.byteLength) => ({ name, size, arrayBuffer: async () => bytes.slice().buffer })

  test('CSV text with its byte-order mark, and a workbook through the spreadsheet reader', async () => {
    const csv = new TextEncoder().encode('\ufeff系统SKU,售价\r\nSKU-1,"1,5"\r\n')
    expect(await readBatchFile(fileOf('改价.csv', csv))).toEqual([['系统SKU', '售价'], ['SKU-1', '1,5']])
    const book = new ExcelJS.Workbook()
    const sheet = book.addWorksheet('商品')
    sheet.addRow(['系统SKU', '积分价', '状态'])
    sheet.addRow(['SKU-2', 30, '下架'])
    const xlsx = new Uint8Array(await book.xlsx.writeBuffer())
    expect(parseBatchRows(await readBatchFile(fileOf('改价.XLSX', xlsx)))).toEqual([{ sku_code: 'SKU-2', points_price: 30, status: 'inactive' }])
  })

  test('a file above 2 MiB is refused before it is read', async () => {
    const read = readBatchFile({ name: 'big.csv', size: 2 * 1024 * 1024 + 1, arrayBuffer: () => Promise.reject(new Error('read')) })
    await expect(read).rejects.toThrow(TEXT_FILE_TOO_LARGE)
    await expect(readBatchFile(fileOf('edge.csv', new TextEncoder().encode('a'), 2 * 1024 * 1024))).resolves.toEqual([['a']])
  })
})

describe('the preview', () => {
  const goods = (over: Record<string, unknown> = {}, sku: Record<string, unknown> = {}) => ({
    name: '颈枕', category_id: '', cover_url: 'a.png', description: '', status: 'active',
    skus: [{ barcode: '', sale_price: '89.00', points_price: 0, min_cash_amount: '0.00', ...sku }],
    ...over,
  })

  test.each([
    ['nothing changed', goods(), goods(), []],
    ['goods fields in order, 无 for empty', goods(), goods({ name: '新颈枕', category_id: 'c1', cover_url: '', description: '软', status: 'inactive' }), [
      '名称：颈枕 → 新颈枕', '分类：无 → c1', '封面：a.png → 无', '说明：无 → 软', '状态：上架 → 下架',
    ]],
    ['the first SKU\'s fields', goods(), goods({}, { barcode: '690', sale_price: '79.50', points_price: 10, min_cash_amount: '5.00' }), [
      '条码：无 → 690', '售价：89.00 → 79.50', '积分：0 → 10', '最低现金：0.00 → 5.00',
    ]],
    ['SKU fields only when both sides have a SKU', goods({ skus: [] }), goods({}, { sale_price: '1.00' }), []],
  ])('%s', (_, before, after, lines) => {
    expect(changedFieldLines(before, after)).toEqual(lines)
  })

  test('rows: the name or the id, 无字段变化, nothing for a refused row; one refusal blocks the batch', () => {
    const preview = readBatchPreview({
      can_submit: true,
      items: [
        { goods_id: 'g1', revision: 3, before: goods(), after: goods(), error: '' },
        { goods_id: 'g2', revision: 1, before: null, after: null, error: '商品不存在' },
        'junk',
      ],
    })
    expect(preview.items).toHaveLength(2)
    expect(previewGoodsName(preview.items[0]!)).toBe('颈枕')
    expect(previewGoodsName(preview.items[1]!)).toBe('g2')
    expect(previewChangeLines(preview.items[0]!)).toEqual(['无字段变化'])
    expect(previewChangeLines(preview.items[1]!)).toEqual([])
    expect(readBatchPreview({ can_submit: true, items: [] }).can_submit).toBe(false)
    expect(readBatchPreview({ can_submit: 'yes', items: [{ goods_id: 'g' }] }).can_submit).toBe(false)
  })

  test('the apply body carries the id and revision seen at each place, and the key', () => {
    const preview = readBatchPreview({ can_submit: true, items: [{ goods_id: 'g1', revision: 4 }, { goods_id: 'g2', revision: 9 }] })
    expect(batchApplyBody([{ sku_code: 'A', sale_price: '1' }, { goods_id: 'g2', status: 'draft' }], preview, 'k')).toEqual({
      items: [{ sku_code: 'A', sale_price: '1', goods_id: 'g1', revision: 4 }, { goods_id: 'g2', status: 'draft', revision: 9 }],
      idempotency_key: 'k',
    })
  })
})

describe('items of the ticked goods', () => {
  test.each([
    [[], 'active', '', { warning: '请先勾选商品' }],
    [['g1'], '', '  ', { warning: '请选择上下架状态或填写统一售价' }],
    [['g1', 'g2'], 'inactive', '', { items: [{ goods_id: 'g1', status: 'inactive' }, { goods_id: 'g2', status: 'inactive' }] }],
    [['g1'], '', ' 9.90 ', { items: [{ goods_id: 'g1', sale_price: '9.90' }] }],
    [['g1'], 'draft', '1', { items: [{ goods_id: 'g1', status: 'draft', sale_price: '1' }] }],
  ])('%j, %j, %j', (ids, status, price, out) => {
    expect(selectionItems(ids, status, price)).toEqual(out)
  })
})
