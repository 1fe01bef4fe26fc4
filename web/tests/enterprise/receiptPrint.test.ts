import { describe, expect, test } from 'vitest'
import {
  BOLD_OFF,
  BOLD_ON,
  buildReceipt,
  buildReceiptText,
  normalizeReceiptPrintSettings as normalize,
  printableText,
  receiptParameterOptions,
  receiptPrintDefaults,
  receiptPrinterConfig,
  textColumns,
  type ReceiptPrintSettings,
} from '../../enterprise/receiptPrint'

const bold = (s: string) => `${BOLD_ON}${s}${BOLD_OFF}`

describe('receipt settings normaliser', () => {
  test.each([
    ['copies', 0, 1], ['copies', 6, 1], ['copies', 2.5, 1], ['copies', 3, 3], ['copies', '2', 2],
    ['line_spacing', 61, 30], ['line_spacing', 20, 20], ['line_width', '40', 40], ['line_width', 23, 32], ['line_width', ' ', 32],
    ['left_margin', 0, 0], ['left_margin', -1, 0], ['feed_lines', 10, 10], ['feed_lines', null, 4], ['feed_lines', true, 4],
  ] as const)('%s %j reads as %j', (key, value, expected) => {
    expect(normalize({ [key]: value })[key]).toBe(expected)
  })

  test.each([
    ['cut_paper', true, true], ['cut_paper', 'true', false], ['cut_paper', 1, false],
    ['title_bold', false, false], ['title_bold', null, true], ['show_divider', 0, true], ['show_order_no', false, false],
  ] as const)('boolean %s %j reads as %j', (key, value, expected) => {
    expect(normalize({ [key]: value })[key]).toBe(expected)
  })

  test.each([
    [{ title: '   ' }, 'title', '订单收款小票'],
    [{ footer: '' }, 'footer', '请妥善保管本小票'],
    [{ title: ` ${'收'.repeat(40)} ` }, 'title', '收'.repeat(32)],
    [{ title: `${'😀'.repeat(33)}` }, 'title', '😀'.repeat(32)],
    [{ title: '小票\u001b@\u0007' }, 'title', '小票@'],
    [{ title: 42 }, 'title', '42'],
    [{ font_mode: 'COMPACT' }, 'font_mode', 'normal'],
    [{ font_mode: 'compact' }, 'font_mode', 'compact'],
    [{ title_align: 'right' }, 'title_align', 'right'],
    [{ title_align: 'middle' }, 'title_align', 'center'],
  ] as const)('%j gives %s %j', (input, key, expected) => {
    expect(normalize(input)[key]).toBe(expected)
  })

  test('anything that is not a plain object gives the defaults; the defaults are fresh copies', () => {
    for (const value of [null, undefined, 'x', 3, [1], new Date(0)]) expect(normalize(value)).toEqual(receiptPrintDefaults())
    const a = receiptPrintDefaults()
    a.fields[0]!.label = 'changed'
    expect(receiptPrintDefaults().fields[0]!.label).toBe('企业名称')
    expect(receiptPrintDefaults().fields.map((f) => f.label)).toEqual([
      '企业名称', '订单编号', '订单状态', '客户姓名', '客户电话', '旅游线路', '出行日期', '游客人数', '销售人员', '收款状态', '订单金额', '已收金额', '待收金额', '企业电话', '企业地址', '打印时间',
    ])
    expect(receiptParameterOptions.map((o) => o.value)).toEqual([
      'enterprise_name', 'enterprise_phone', 'enterprise_address', 'order_no', 'order_status', 'customer_name', 'customer_phone', 'product_name',
      'departure_date', 'tourist_count', 'sales_name', 'collection_status', 'total_amount', 'paid_amount', 'outstanding_amount', 'printed_at',
    ])
  })

  test('fields: kept by id, unknown ones dropped, values checked, re-sorted with ties by id', () => {
    const s = normalize({
      show_customer_phone: false,
      show_enterprise_info: false,
      fields: [
        { id: 'order_no', label: ' 单号 ', parameter: 'customer_name', prefix: 'No.', suffix: '#'.repeat(20), align: 'left', bold: 'yes', sort: 5 },
        { id: 'customer_name', sort: 5, visible: false, parameter: 'nothing' },
        { id: 'made_up', label: 'x' },
        'not an object',
        { id: 'printed_at', sort: 1000, align: 'center' },
      ],
    })
    expect(s.fields).toHaveLength(16)
    expect(s.fields.slice(0, 3).map((f) => f.id)).toEqual(['customer_name', 'order_no', 'enterprise_name'])
    expect(s.fields[1]).toEqual({ id: 'order_no', label: '单号', parameter: 'customer_name', prefix: 'No.', suffix: '#'.repeat(12), align: 'left', bold: false, sort: 5, visible: true })
    expect(s.fields[0]).toMatchObject({ parameter: 'customer_name', visible: false })
    expect(s.fields.find((f) => f.id === 'printed_at')).toMatchObject({ sort: 160, align: 'right' })
    // the field's own show flag is its visibility default; the older combined flag only sets the flags
    expect(s.fields.find((f) => f.id === 'customer_phone')!.visible).toBe(false)
    expect(s.fields.find((f) => f.id === 'enterprise_name')!.visible).toBe(true)
    expect([s.show_enterprise_name, s.show_enterprise_phone, s.show_enterprise_address, s.show_order_no]).toEqual([false, false, false, true])
    expect(s.fields.filter((f) => f.bold).map((f) => f.id)).toEqual(['total_amount', 'paid_amount', 'outstanding_amount'])
  })

  test('dividers: defaults with show_divider, first 8 kept, unknown places moved to the footer', () => {
    expect(normalize({ dividers: [], show_divider: false }).dividers.map((d) => [d.id, d.after_field_id, d.visible])).toEqual([
      ['divider-header', '__header__', false], ['divider-payment', 'collection_status', false], ['divider-enterprise', 'outstanding_amount', false],
    ])
    const ten = Array.from({ length: 10 }, (_, i) => ({ id: i === 0 ? '' : `d${i}`, after_field_id: i === 1 ? 'unknown' : 'order_no', style: ['solid', 'double', 'dotted'][i % 3] }))
    const s = normalize({ dividers: [null, ...ten], show_divider: false })
    expect(s.dividers).toHaveLength(8)
    expect(s.dividers.slice(0, 3)).toEqual([
      { id: 'divider-1', after_field_id: 'order_no', style: 'solid', visible: true },
      { id: 'd1', after_field_id: '__footer__', style: 'double', visible: true },
      { id: 'd2', after_field_id: 'order_no', style: 'dashed', visible: true },
    ])
  })
})

describe('receipt layout', () => {
  const values = { order_no: 'TO20260301', total_amount: '￥1,280.00', enterprise_address: '北京市朝阳区建国路88号SOHO现代城A座1201室' }
  const only = (fields: Partial<Record<string, Record<string, unknown>>>, extra: Record<string, unknown> = {}): ReceiptPrintSettings =>
    normalize({
      dividers: [{ after_field_id: '__footer__', visible: false }],
      ...extra,
      fields: receiptPrintDefaults().fields.map((f) => ({ ...f, visible: f.id in fields, ...fields[f.id] })),
    })

  test('columns count code points', () => {
    expect([textColumns('abc'), textColumns('订单'), textColumns('￥1'), textColumns('😀'), textColumns('\u007f')]).toEqual([3, 4, 3, 2, 1])
  })

  test('the defaults at 32: the title centred and bold, an amount line bold with its gap, no final line break', () => {
    const text = buildReceiptText(receiptPrintDefaults(), values)
    const lines = text.split('\n')
    expect(lines[0]).toBe(bold(`${' '.repeat(10)}订单收款小票`))
    expect(lines[1]).toBe('-'.repeat(32))
    expect(lines).toContain(bold(`订单金额${' '.repeat(14)}￥1,280.00`))
    expect(lines).toContain(`订单编号${' '.repeat(14)}TO20260301`)
    expect(lines).toContain(`订单状态${' '.repeat(23)}-`)
    expect(lines.at(-1)).toBe(`${' '.repeat(8)}请妥善保管本小票`)
    expect(text.endsWith('\n')).toBe(false)
  })

  test.each([
    ['left', '订单收款小票'],
    ['right', `${' '.repeat(20)}订单收款小票`],
    ['center', `${' '.repeat(10)}订单收款小票`],
  ])('title %s', (title_align, line) => {
    expect(buildReceiptText(only({}, { title_align, title_bold: false }), {}).split('\n')[0]).toBe(line)
  })

  test('a title wider than the line gets no leading spaces and is not cut', () => {
    const title = '收'.repeat(20)
    for (const title_align of ['left', 'center', 'right']) {
      expect(buildReceiptText(only({}, { title, title_align, title_bold: false, line_width: 24 }), {}).split('\n')[0]).toBe(title)
    }
  })

  test('right fields: split at width 24, one line with a gap of one, one bold pair around a split', () => {
    const split = buildReceiptText(only({ enterprise_address: { bold: true } }, { line_width: 24, title_bold: false }), values)
    expect(split.split('\n').slice(1, 3)).toEqual([`${BOLD_ON}企业地址`, `北京市朝阳区建国路88号SOHO现代城A座1201室${BOLD_OFF}`])
    // label 8 + value 15 = 23 columns: a gap of exactly one
    const fits = buildReceiptText(only({ order_no: {} }, { line_width: 24, title_bold: false }), { order_no: 'TO2026030100001' })
    expect(fits.split('\n')[1]).toBe('订单编号 TO2026030100001')
  })

  test('left fields, prefixes, another field\'s value, spaces squeezed', () => {
    const s = only({ order_no: { align: 'left', prefix: '[', suffix: ']' }, customer_name: { parameter: 'order_no', label: '单号' }, product_name: {} })
    const lines = buildReceiptText(s, { order_no: 'TO1', product_name: '  云南   六日 游 ' }).split('\n')
    expect(lines.slice(1, 4)).toEqual(['订单编号 [TO1]', '单号' + ' '.repeat(25) + 'TO1', `旅游线路${' '.repeat(12)}云南 六日 游`])
  })

  test('dividers: after the header, after fields, hidden with their field, double, before the footer', () => {
    const s = normalize({
      title_bold: false,
      line_width: 24,
      fields: receiptPrintDefaults().fields.map((f) => ({ ...f, visible: f.id === 'order_no' })),
      dividers: [
        { id: 'a', after_field_id: '__header__', style: 'solid' },
        { id: 'b', after_field_id: 'order_no', style: 'double' },
        { id: 'c', after_field_id: 'customer_name', style: 'dashed' },
        { id: 'd', after_field_id: '__footer__', style: 'dashed' },
        { id: 'e', after_field_id: '__footer__', style: 'solid', visible: false },
      ],
    })
    expect(buildReceiptText(s, { order_no: 'TO1' }).split('\n')).toEqual([
      `${' '.repeat(6)}订单收款小票`, '='.repeat(24), `订单编号${' '.repeat(13)}TO1`, '='.repeat(24), '='.repeat(24), '-'.repeat(24), `${' '.repeat(4)}请妥善保管本小票`,
    ])
  })

  test('control characters never reach the printer; only the layout adds bold markers; emoji print as "?"', () => {
    const s = only({ customer_name: { label: '客户\u001bE\u0001', bold: false } }, { title: '\u001bE\u0001小票', title_bold: false, footer: '谢谢\u0000' })
    const text = buildReceiptText(s, { customer_name: '王\u001bE\u0001芳😀\u001d' })
    expect(text).not.toMatch(/\u001b/)
    expect(text.split('\n')).toEqual([`${' '.repeat(13)}E小票`, `客户E${' '.repeat(21)}王E芳?`, `${' '.repeat(14)}谢谢`])
    expect(printableText('a\u0009b\u007f😀c')).toBe('ab?c')
  })

  test('"金额加粗" off still prints bold amount fields; the printer options are copied', () => {
    const text = buildReceiptText(normalize({ amount_bold: false }), { paid_amount: '￥1.00' })
    expect(text).toContain(bold(`已收金额${' '.repeat(18)}￥1.00`))
    const settings = normalize({ font_mode: 'compact', line_spacing: 40, left_margin: 2, feed_lines: 6, copies: 2, cut_paper: true, line_width: 48 })
    expect(receiptPrinterConfig(settings)).toEqual({ font_mode: 'compact', line_spacing: 40, left_margin: 2, feed_lines: 6, copies: 2, cut_paper: true })
    expect(buildReceipt({ copies: 9 }, {}).config).toEqual({ font_mode: 'normal', line_spacing: 30, left_margin: 0, feed_lines: 4, copies: 1, cut_paper: false })
  })
})
