import { describe, expect, test } from 'vitest'
import { detailSummaryFields, formatModuleCell, moduleDetailWindowSize } from '../../engine/moduleDetail'
import { modulePages } from '../../engine/modulePages'
import { buildOrderDetail } from '../../engine/orderDetail'

describe('buildOrderDetail', () => {
  const orders = modulePages.orders!
  const row = {
    id: 'id-1',
    title: 'T-1',
    order_no: 'TO001',
    subtitle: '',
    status: '已确认',
    tone: 'success',
    tab: 'confirmed',
    tags: [],
    customer: '张三',
    total_amount: 12345.5,
    order_type: 'reservation',
    collection_status: 'deposit',
  }

  test('the default detail', () => {
    const d = buildOrderDetail(orders, row)
    expect(d).toMatchObject({
      pageKey: 'orders',
      title: 'TO001 · 订单详情',
      subtitle: '订单信息、游客资料与收款登记',
      pageTitle: '订单详情',
      actionLabel: '详情',
      recordId: 'id-1',
      tone: 'success',
      tags: ['预留订单', '已登记定金', '已确认'],
      secondaryActions: ['新增退款'],
      showRecordId: false,
    })
    expect(d.initialOrderTab).toBeUndefined()
    expect(d.summaryFields).toEqual([
      { key: 'order_no', label: '订单编号', value: 'TO001' },
      { key: 'customer_name', label: '客户姓名', value: '张三' },
      // as the panel below writes it
      { key: 'total_amount', label: '订单金额', value: '￥12,345.50' },
      { key: 'order_status', label: '订单状态', value: '已确认', tone: 'success' },
    ])
  })

  test('最终结算 opens on the settlement tab', () => {
    const d = buildOrderDetail(orders, { ...row, order_no: '' }, { label: '最终结算', kind: 'detail' })
    expect(d).toMatchObject({
      title: 'T-1 · 最终结算',
      subtitle: '订单经营结算预检、最终确认与历史版本',
      pageTitle: '订单最终结算',
      initialOrderTab: 'settlement',
    })
  })

  test('missing values show "-", unknown codes stay, empty tags are left out', () => {
    const d = buildOrderDetail(orders, { id: 'x', order_type: 'vip_tour', collection_status: '' })
    expect(d.tags).toEqual(['vip_tour', '未收款'])
    expect(d.title).toBe('- · 订单详情')
    expect(d.summaryFields!.map((s) => s.value)).toEqual(['-', '-', '-', '-'])
  })
})

describe('record-detail helpers', () => {
  test.each([
    ['orders', { width: 1080, height: 860, minWidth: 960, minHeight: 720 }],
    ['marketing-activities', { width: 1020, height: 820, minWidth: 900, minHeight: 620 }],
    ['enterprise-stores', { width: 860, height: 780, minWidth: 760, minHeight: 620 }],
  ])('window size of %s', (key, size) => expect(moduleDetailWindowSize(key)).toEqual(size))

  test('summary falls back to the first four fields of the first section', () => {
    const fields = [1, 2, 3, 4, 5].map((n) => ({ key: `f${n}`, label: `F${n}`, value: String(n) }))
    expect(detailSummaryFields({ sections: [{ title: 's', fields }] }).map((x) => x.key)).toEqual(['f1', 'f2', 'f3', 'f4'])
    expect(detailSummaryFields({ sections: [], summaryFields: [] })).toEqual([])
  })

  test.each([
    ['total_amount', 1234567, '￥1,234,567.00'],
    ['travel_days', 5, '5天'],
    ['tags', ['a', 'b'], 'a、b'],
    ['note', '', '-'],
    ['note', null, '-'],
    ['count', 3, '3'],
  ])('cell %s %j', (key, value, text) => expect(formatModuleCell(key, value)).toBe(text))
})
