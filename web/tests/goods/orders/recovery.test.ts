// The recovery panel's labels and offers: only a dead step is replayed, only with the right.
import { expect, test } from 'vitest'
import { eventOffer, eventStatusLabel, eventTypeLabel, recoverySummary } from '../../../goods/orders/recovery'

test('labels, fallbacks, offers and the summary', () => {
  expect([eventTypeLabel('goods_order_stock.reserve'), eventTypeLabel('toString'), eventTypeLabel(undefined)]).toEqual(['库存预留', '交易后续处理', '交易后续处理'])
  expect(['pending', 'failed', 'dead', 'completed', 'other'].map(eventStatusLabel)).toEqual(['等待处理', '自动重试中', '需人工恢复', '已完成', '处理中'])
  const offers: [string, boolean, string][] = [['dead', true, 'replay'], ['dead', false, 'ask-admin'], ['failed', true, 'none'], ['processed', true, 'none']]
  for (const [status, right, offer] of offers) expect(eventOffer(status, right)).toBe(offer)
  expect(recoverySummary(['f1'], [{}, {}])).toBe('已关联财务记录 1 笔；后台处理步骤 2 项。')
  expect(recoverySummary(undefined, null)).toBe('已关联财务记录 0 笔；后台处理步骤 0 项。')
})
