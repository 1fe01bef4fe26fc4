// The product detail's values and the share link.
import { beforeAll, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { detailFacts, detailHeadLine, itineraryEntries, packageRows, shareLink } from '../../products/detail/rules'
import { DEFAULT_TOUR_TYPES } from '../../products/rules'
import { useProductStore } from '../../products/store'
import { readTourProductWindowPayload } from '../../products/windows'
import { signInAs } from '../helpers/signIn'
import { currentStandInUrl, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe('product detail', () => {
  test('head line and facts', () => {
    const record = { product_id: 'P9', tour_type: 'domestic', line_type: 'long', departure_city: '昆明', duration_days: 5, owner: '李', share_view_count: 7 }
    expect(detailHeadLine(record, DEFAULT_TOUR_TYPES)).toBe('P9 · 国内游 · 长线')
    expect(detailHeadLine({ id: 'P1' }, DEFAULT_TOUR_TYPES)).toBe('P1 · - · -')
    expect(detailFacts(record, 3).map((f) => f.value)).toEqual(['昆明', '-', '5 天', '李', '3', '7 次'])
    expect(detailFacts({}, 0)[3]?.value).toBe('未指定')
  })

  test('itinerary days: numbered, parts joined by an ideographic space, "-" for empty ones', () => {
    expect(itineraryEntries({ itineraries: [{ day_number: 2, title: '古城', transportation: '大巴', meals: '早' }, '自由活动'] })).toEqual([
      { key: 'day-0', heading: '第 2 天 古城', description: '-', line: '交通：大巴\u3000住宿：-\u3000餐饮：早\u3000景点：-' },
      { key: 'day-1', heading: '第 2 天 自由活动', description: '-', line: '交通：-\u3000住宿：-\u3000餐饮：-\u3000景点：-' },
    ])
    expect(itineraryEntries({})).toEqual([])
  })

  test('packages read either field name', () => {
    expect(packageRows({ optional_fee_packages: [{ id: 'k', name: '温泉', service_content: '一次', price: '120', cost_price: 80 }] })).toEqual([
      { key: 'k', name: '温泉', content: '一次', price: 120, settlement_price: 80 },
    ])
  })

  test.each<[string, unknown, string]>([
    ['a path on the server origin', '/share/abc', 'http://svc.test:9000/share/abc'],
    ['an absolute https link', 'https://m.example.cn/s/1', 'https://m.example.cn/s/1'],
    ['a script scheme', 'javascript:alert(1)', ''],
    ['a data address', 'data:text/html,x', ''],
    ['a protocol-relative one', '//evil.test/x', ''],
    ['a bare word', 'share/abc', ''],
    ['nothing', undefined, ''],
  ])('share link from %s', (_, value, link) => {
    configureApiClient({ baseUrl: 'http://svc.test:9000/api', origin: 'http://svc.test:9000' })
    expect(shareLink(value)).toBe(link)
  })
})

describe('tour-product window payload', () => {
  test.each<[string, unknown, string | null]>([
    ['a form without record (new)', { mode: 'form' }, 'form'],
    ['a detail with its record', { mode: 'detail', record: { product_id: 'P1' } }, 'detail'],
    ['a detail without record', { mode: 'detail' }, null],
    ['a share without record', { mode: 'share' }, null],
    ['type settings', { mode: 'type-settings', tourTypes: [{ id: '1', name: 'A', code: 'a', sort: 2 }] }, 'type-settings'],
    ['an unknown mode', { mode: 'print' }, null],
    ['no object', 'x', null],
  ])('%s', (_, payload, mode) => {
    expect(readTourProductWindowPayload(payload).mode).toBe(mode)
  })

  test('base-cost rights hold only when exactly true', () => {
    const read = readTourProductWindowPayload({ mode: 'detail', record: { id: 'P' }, canOpenBaseCost: 'true', canManageBaseCost: true, departuresCount: 4 })
    expect([read.canOpenBaseCost, read.canManageBaseCost, read.departuresCount]).toEqual([false, true, 4])
  })
})

describe.skipIf(!standInAvailable)('the share link of a listed product', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())

  test('is made for a row the store holds (a reactive row) and lands on the server origin', async () => {
    await signInAs('admin')
    const store = useProductStore()
    const row = (await store.loadTourProducts({ page: 1, per_page: 5, status: 'active' }))[0]!
    const shared = await store.createTourProductShareAPI(row.id)
    expect(shareLink(shared.share_url)).toBe(`${currentStandInUrl()}${shared.share_url}`)
    expect(shared.price_options).toEqual(row.price_options)
  })
})
