import { describe, expect, test } from 'vitest'
import {
  ACTION_FIELD_TYPES,
  copyValues,
  customFieldLabels,
  initialFieldValue,
  initialValues,
  isFieldVisible,
  normalizeFieldValue,
  unknownFieldTypes,
  visibleFields,
  type ActionField,
} from '../../engine/actionField'
import { buildOrderActionForm } from '../../engine/orderActionForm'
import { modulePages } from '../../engine/modulePages'
import { orderActionPermission } from '../../engine/actionPermission'

const f = (type: string, extra: Partial<ActionField> = {}): ActionField => ({ key: 'k', label: 'L', type: type as ActionField['type'], ...extra })

describe('initial values', () => {
  test.each([
    ['text', {}, ''],
    ['password', {}, ''],
    ['textarea', {}, ''],
    ['image', {}, ''],
    ['select', {}, ''],
    ['multi-select', {}, []],
    ['custom-fields', {}, [{ name: '', value: '' }]],
    ['date', {}, ''],
    ['time', {}, ''],
    ['number', {}, 0],
    ['number', { min: 1 }, 1],
    ['switch', {}, false],
    ['select', { value: 'x' }, 'x'],
    ['number', { min: 1, value: 5 }, 5],
    ['switch', { value: true }, true],
  ])('%s %j', (type, extra, expected) => expect(initialFieldValue(f(type, extra))).toEqual(expected))

  test('the eleven types', () => expect(ACTION_FIELD_TYPES).toHaveLength(11))

  test('a list value is copied, not shared', () => {
    const given = ['a', 'b']
    const field = f('multi-select', { value: given })
    const first = initialFieldValue(field) as string[]
    first.push('c')
    expect(given).toEqual(['a', 'b'])
    expect(initialFieldValue(field)).toEqual(['a', 'b'])
  })

  test('initialValues maps every key', () => {
    expect(initialValues([f('text', { key: 'a' }), f('switch', { key: 'b' })])).toEqual({ a: '', b: false })
  })
})

describe('setting a value', () => {
  test.each([
    [[{ name: 1, value: 2 }, { name: 'x' }, 'drop', null], [{ name: '1', value: '2' }, { name: 'x', value: '' }]],
    [[1, 'a', true], ['1', 'a', 'true']],
    ['text', 'text'],
    [3.5, 3.5],
    [false, false],
    [null, ''],
    [undefined, ''],
    [{ a: 1 }, ''],
  ])('%j', (given, expected) => expect(normalizeFieldValue(given)).toEqual(expected))

  test('copyValues is deep for pairs', () => {
    const pairs = [{ name: 'a', value: 'b' }]
    const copy = copyValues({ extra: pairs })
    ;(copy.extra as Array<{ name: string }>)[0]!.name = 'changed'
    expect(pairs[0]!.name).toBe('a')
  })
})

describe('visibleWhen', () => {
  const fields: ActionField[] = [
    { key: 'scope_limited', label: '限定范围', type: 'switch' },
    { key: 'scope', label: '范围', type: 'text', visibleWhen: { key: 'scope_limited', value: true } },
  ]
  test('shown only while the condition holds exactly; the hidden value stays in the map', () => {
    const values: Record<string, unknown> = { ...initialValues(fields), scope: '华东' }
    expect(visibleFields(fields, values).map((x) => x.key)).toEqual(['scope_limited'])
    values.scope_limited = true
    expect(visibleFields(fields, values).map((x) => x.key)).toEqual(['scope_limited', 'scope'])
    values.scope_limited = 'true'
    expect(isFieldVisible(fields[1]!, values)).toBe(false)
    expect(copyValues(values)).toMatchObject({ scope: '华东' })
  })
})

describe('unknown field types are refused', () => {
  test('every unknown type is named; known ones pass', () => {
    const refusals = unknownFieldTypes([f('text'), f('date-range', { key: 'r' }), f('html', { key: 'h' })])
    expect(refusals.map((r) => r.message)).toEqual(['表单字段「r」的类型「date-range」不受支持', '表单字段「h」的类型「html」不受支持'])
    expect(unknownFieldTypes(ACTION_FIELD_TYPES.map((type) => f(type)))).toEqual([])
  })
})

describe('name-value editor labels by key', () => {
  test('tourists, activity products, package items only in-page, others default', () => {
    expect(customFieldLabels('tourists', false)).toMatchObject({ nameLabel: '游客姓名', addText: '新增游客' })
    expect(customFieldLabels('activity_products', false)).toEqual({ namePlaceholder: '请输入产品名称', valuePlaceholder: '请输入价格', addText: '添加产品' })
    expect(customFieldLabels('package_items', true)).toMatchObject({ valueLabel: '数量', addText: '添加券/礼品' })
    expect(customFieldLabels('package_items', false)).toEqual({})
    expect(customFieldLabels('custom_field_extra', true)).toEqual({})
  })
})

describe('buildOrderActionForm', () => {
  const orders = modulePages.orders!
  const record = { id: 'o1', title: 'TO001' }
  test.each([
    ['新增收款', record, { title: '新增收款', width: '760px', primaryText: '提交', danger: false }, true],
    ['删除', record, { title: 'TO001：删除', width: '620px', primaryText: '确认删除', danger: true }, false],
    ['批量下单', null, { title: '批量下单', width: '1280px', primaryText: '提交批量下单', danger: false }, false],
    ['编辑', record, { title: 'TO001：编辑', width: '760px', primaryText: '保存', danger: false }, false],
    ['编辑', { id: 'o2' }, { title: '旅游订单：编辑' }, false],
    ['作废', record, { title: 'TO001：作废', primaryText: '确认作废', danger: true }, false],
    ['续费登记', record, { title: '续费登记', primaryText: '保存' }, true],
    ['导出名单', null, { width: '720px', primaryText: '生成导出' }, false],
  ])('%s', (label, rec, expected, payment) => {
    const form = buildOrderActionForm(orders, label, rec, 3)
    expect(form).toMatchObject({ ...expected, subtitle: '', pageKey: 'orders', actionLabel: label })
    expect(form.fields.length > 0).toBe(payment)
  })

  test('the payment form', () => {
    const form = buildOrderActionForm(orders, '新增收款', record)
    expect(form.fields.map((x) => [x.key, x.label, x.type])).toEqual([
      ['amount', '金额', 'number'],
      ['record_date', '日期', 'date'],
      ['payment_method', '支付方式', 'select'],
      ['ticket_no', '票号/流水号', 'text'],
      ['remark', '备注', 'textarea'],
    ])
    expect(initialValues(form.fields)).toEqual({ amount: 0, record_date: '', payment_method: '微信', ticket_no: '', remark: '' })
    expect(form.fields[2]!.options!.map((o) => o.value)).toEqual(['现金', '微信', '支付宝', '刷卡', '转账', '客户余额'])
  })

  test('another page gets no payment fields', () => {
    expect(buildOrderActionForm(modulePages['finance-records']!, '新增收款', record).fields).toEqual([])
  })
})

describe('action permissions', () => {
  test.each([
    // the service answers an export to order.export only
    [{ key: 'export_orders', label: '导出订单', kind: 'detail' }, 'order.export'],
    [{ key: 'export_selected_orders', label: '导出选中', kind: 'detail' }, 'order.export'],
    [{ key: 'create_order', label: '新增订单', kind: 'edit' }, 'order.create'],
    [{ key: 'batch_order', label: '批量下单', kind: 'list' }, 'order.create'],
    [{ key: 'detail', label: '详情', kind: 'detail' }, 'order.view'],
    [{ key: 'finalize_order_settlement', label: '最终结算', kind: 'detail' }, 'finance.order_settlement.view'],
    [{ key: 'edit_order', label: '编辑', kind: 'edit' }, 'order.update'],
    [{ key: 'payment_order', label: '新增收款', kind: 'finance' }, 'order.create'],
    [{ key: 'refund_order', label: '新增退款', kind: 'review' }, 'order.refund.create'],
    [{ key: 'delete_order', label: '删除', kind: 'review' }, 'order.delete'],
    [{ key: 'x', label: '查看统计', kind: 'edit' }, 'order.view'],
    [{ key: 'y', label: '处理', kind: undefined }, 'order.view'],
  ])('%j → %s', (action, code) => expect(orderActionPermission(action as never)).toBe(code))
})
