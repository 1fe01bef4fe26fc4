import { describe, expect, test } from 'vitest'
import { customerFormFields } from '../../engine/customerFormFields'
import { modulePageList, modulePages, moduleRouteList, parseObjectList, stringifyObjectList } from '../../engine/modulePages'

describe('module-page registry', () => {
  test('35 unique keys, every frame path is /frame + route, rows start empty', () => {
    expect(modulePageList).toHaveLength(35)
    expect(new Set(modulePageList.map((d) => d.key)).size).toBe(35)
    for (const d of modulePageList) {
      expect(d.framePath).toBe(`/frame${d.route}`)
      expect(d.rows).toEqual([])
    }
    expect(modulePages['tour-ground-agents']!.framePath).toBe('/frame/ground-agents')
    expect(moduleRouteList[0]).toEqual({ key: 'messages', route: '/messages', framePath: '/frame/messages', title: '消息通知' })
  })

  test('the orders definition', () => {
    const orders = modulePages.orders!
    expect(orders.description).toBe('处理旅游订单的单笔下单、批量下单、收款登记、游客资料和合同状态')
    expect(orders.tabs.map((t) => t.value)).toEqual(['all', 'confirmed', 'reserved', 'offline_adjustment'])
    expect(orders.stats.map((s) => [s.label, s.footLabel, s.tone])).toEqual([
      ['订单总数', '本月新增', 'success'],
      ['待确认订单', '资料缺口', 'warn'],
      ['待财务确认', '金额', 'info'],
      ['退款处理中', '需跟进', 'danger'],
    ])
  })

  test('definitions cannot be changed', () => {
    expect(() => {
      ;(modulePages.orders as { title: string }).title = 'x'
    }).toThrow()
  })
})

describe('object lists as JSON text', () => {
  test.each([
    ['not json', []],
    ['{}', []],
    [null, []],
    [42, []],
    ['[{"a":1},null,2,"x",{"b":2}]', [{ a: 1 }, { b: 2 }]],
    [[{ a: 1 }, null, 'x'], [{ a: 1 }]],
  ])('parseObjectList(%j)', (value, expected) => expect(parseObjectList(value)).toEqual(expected))

  test('round trip', () => {
    expect(parseObjectList(stringifyObjectList([{ a: '中文' }]))).toEqual([{ a: '中文' }])
  })
})

describe('customerFormFields', () => {
  test('without options: default customer types, selects still offer 请选择', () => {
    const fields = customerFormFields()
    expect(fields.map((f) => f.key)).toEqual([
      'customer_name', 'gender', 'id_card', 'passport', 'age_display', 'birthday', 'contact_phone',
      'source', 'store_id', 'customer_type', 'category_id', 'owner_id', 'tag_ids', 'custom_field_extra',
    ])
    const byKey = Object.fromEntries(fields.map((f) => [f.key, f]))
    expect(byKey.customer_type!.options).toEqual([
      { label: '请选择', value: '' },
      { label: '个人客户', value: 'individual' },
      { label: '企业客户', value: 'enterprise' },
    ])
    for (const key of ['store_id', 'category_id', 'owner_id']) {
      expect(byKey[key]!.options).toEqual([{ label: '请选择', value: '' }])
      expect(byKey[key]!.value).toBe('')
    }
    expect(byKey.tag_ids).toMatchObject({ type: 'multi-select', options: [], value: [] })
    expect(byKey.age_display).toMatchObject({ disabled: true, value: '-' })
    expect(byKey.custom_field_extra!.value).toEqual([{ name: '', value: '' }])
  })

  test('given stores are offered after 请选择', () => {
    const fields = customerFormFields({ stores: [{ label: '一店', value: 's1' }] })
    expect(fields.find((f) => f.key === 'store_id')!.options).toEqual([
      { label: '请选择', value: '' },
      { label: '一店', value: 's1' },
    ])
  })
})
