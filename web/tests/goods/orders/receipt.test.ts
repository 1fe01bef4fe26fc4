// The sales receipt: its lines, and the printable document escaping every server text under a
// policy that runs no script.
import { describe, expect, test } from 'vitest'
import { receiptDocument, receiptFileName, receiptView } from '../../../goods/orders/receipt'

const receipt = {
  order_no: 'GO1', goods_order_id: 'o1', store_id: 's1', customer_name_snapshot: '<img src=x onerror=alert(1)>', created_at: '', status: 'paid',
  items: [{ item_id: 'i1', name_snapshot: '茶 & "礼盒"', qty: 2, sale_price_snapshot: '10.00', price_source: 'store', discount_amount: '1.00', cash_total: '19.00', points_price_snapshot: 30 }],
  cash_due: '19.00', paid_cash_amount: '9.00', balance_amount: '10.00', pending_cash_amount: '0.00', pending_balance_amount: '0.00', remaining_cash: '0.00',
  payments: [{ method: 'points', points: 60, review_status: 'confirmed', ticket_no: '' }, { method: 'cash', amount: '9.00', review_status: 'finance_pending', ticket_no: '<script>x</script>' }],
  refunds: [],
  remark: '',
}

describe('sales receipt', () => {
  test('lines: labels, fallbacks, points and the closing without refunds', () => {
    const v = receiptView(receipt, '', '2026/12/16 08:00:00')
    expect(v.heads.slice(2)).toEqual(['门店：未指定门店', '客户：<img src=x onerror=alert(1)>', '开单时间：-', '当前状态：已结清'])
    expect(v.items[0]).toEqual(['茶 & "礼盒"', '2', '￥10.00', '门店价', '￥1.00', '￥19.00', '60'])
    expect(v.totals[3]).toBe('剩余应收：￥0.00　剩余应付积分：0')
    expect(v.payments).toEqual([['积分抵扣', '60 积分', '已确认', '—'], ['现金/转账', '￥9.00', '待财务确认', '<script>x</script>']])
    expect(v.refunds).toEqual([])
    expect(v.closing.slice(0, 2)).toEqual(['售后记录：0 笔，具体处理状态以原订单为准。', '备注：无'])
  })

  test('the document escapes markup, runs no script and has no refund table without refunds', () => {
    const html = receiptDocument(receiptView(receipt, '朝阳总店', 't'))
    expect(html).toContain(`content="default-src 'none'; style-src 'unsafe-inline'"`)
    expect(html).not.toMatch(/<script|<img/i)
    expect(html).toContain('&lt;img src=x onerror=alert(1)&gt;')
    expect(html).toContain('茶 &amp; &quot;礼盒&quot;')
    expect(html).not.toContain('<h2>售后记录</h2>')
    expect(receiptDocument(receiptView({ ...receipt, refunds: [{ refund_id: 'r1', amount: '5.00', status: 'confirmed' }] }, '', ''))).toContain('<h2>售后记录</h2>')
    expect(receiptFileName('GO1')).toBe('商品销售凭证-GO1.html')
  })
})
