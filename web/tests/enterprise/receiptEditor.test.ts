import { describe, expect, test } from 'vitest'
import { receiptPrintDefaults } from '../../enterprise/receiptPrint'
import { appendDivider, dividerPlaces, lineWidthChoices, PREVIEW_SAMPLE, receiptPreview } from '../../enterprise/settings/receiptEditor'

describe('receipt tab choices', () => {
  test.each([
    [32, [24, 32, 42, 48]],
    [40, [24, 32, 40, 42, 48]],
    [24, [24, 32, 42, 48]],
  ])('line width %i offers %j', (current, widths) => {
    const choices = lineWidthChoices(current)
    expect(choices.map((c) => c.value)).toEqual(widths)
    expect(choices.find((c) => c.value === current)!.label).toBe(`${current} 字符`)
  })

  test('divider places follow the edited order and the current labels', () => {
    const fields = [{ id: 'order_no' as const, label: '单号' }, { id: 'enterprise_name' as const, label: '企业名称' }]
    expect(dividerPlaces(fields)).toEqual([
      { value: '__header__', label: '标题下方' },
      { value: 'order_no', label: '“单号”后' },
      { value: 'enterprise_name', label: '“企业名称”后' },
      { value: '__footer__', label: '尾注前' },
    ])
  })

  test('adding a divider puts it before the footer, counts it, and stops at 8', () => {
    const first = appendDivider(receiptPrintDefaults().dividers, 1700000000123)!
    expect(first.message).toBe('已添加第 4 条分割线')
    expect(first.dividers[3]).toEqual({ id: 'divider-custom-1700000000123', after_field_id: '__footer__', style: 'dashed', visible: true })
    let dividers = first.dividers
    for (let i = 0; i < 4; i++) dividers = appendDivider(dividers, i)!.dividers
    expect(dividers).toHaveLength(8)
    expect(appendDivider(dividers, 9)).toBeNull()
  })
})

describe('receipt preview', () => {
  const kinds = (edited: unknown) => receiptPreview(edited).rows.map((r) => (r.kind === 'field' ? r.key : `--${r.style}`))

  test('defaults: dividers at their places, the sample values, amounts bold', () => {
    const p = receiptPreview(receiptPrintDefaults())
    expect(p).toMatchObject({ width: 32, compact: false, title: '订单收款小票', titleAlign: 'center', titleBold: true, footer: '请妥善保管本小票' })
    expect(kinds(receiptPrintDefaults())).toEqual([
      '--dashed', 'enterprise_name', 'order_no', 'order_status', 'customer_name', 'customer_phone', 'product_name', 'departure_date', 'tourist_count',
      'sales_name', 'collection_status', '--dashed', 'total_amount', 'paid_amount', 'outstanding_amount', '--dashed', 'enterprise_phone', 'enterprise_address', 'printed_at',
    ])
    const total = p.rows.find((r) => r.kind === 'field' && r.key === 'total_amount')
    expect(total).toEqual({ kind: 'field', key: 'total_amount', label: '订单金额', value: PREVIEW_SAMPLE.total_amount, align: 'right', bold: true })
  })

  test('the edited copy is drawn in its normalised form', () => {
    const edited = receiptPrintDefaults()
    edited.font_mode = 'compact'
    edited.line_width = 40
    edited.title = '   '
    const orderNo = edited.fields.find((f) => f.id === 'order_no')!
    Object.assign(orderNo, { sort: 1, prefix: 'No.', suffix: '#', parameter: 'customer_name', align: 'left', bold: true })
    // hidden field: its divider goes too
    edited.fields.find((f) => f.id === 'collection_status')!.visible = false
    edited.dividers = [...edited.dividers, { id: 'x', after_field_id: 'order_no', style: 'double', visible: true }, { id: 'y', after_field_id: '__footer__', style: 'solid', visible: false }]
    const p = receiptPreview(edited)
    expect(p).toMatchObject({ width: 40, compact: true, title: '订单收款小票' })
    expect(p.rows[1]).toEqual({ kind: 'field', key: 'order_no', label: '订单编号', value: `No.${PREVIEW_SAMPLE.customer_name}#`, align: 'left', bold: true })
    expect(kinds(edited).slice(0, 3)).toEqual(['--dashed', 'order_no', '--double'])
    expect(kinds(edited)).not.toContain('collection_status')
    expect(kinds(edited).filter((k) => k.startsWith('--'))).toEqual(['--dashed', '--double', '--dashed'])
  })

  test('a value the sample lacks shows "-"', () => {
    expect(receiptPreview(receiptPrintDefaults(), {}).rows.find((r) => r.kind === 'field')).toMatchObject({ value: '-' })
  })
})
