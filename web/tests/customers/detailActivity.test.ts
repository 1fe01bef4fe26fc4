import { describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { clockText, isPlayable, orderedSegments, timelineItems } from '../../customers/detail/activity'
import { couponUse, distribution, frequencyText, statusText, trend, valueScore } from '../../customers/detail/profile'

describe('timelineItems', () => {
  test('follow-ups in their fields, newest first, with a recording read', () => {
    const items = timelineItems({
      owner_name: '张伟',
      follow_ups: [
        { id: 'f1', operator_name: '李静', created_at: '2026-03-01T09:30', remark: '电话回访', recording: { recordingId: 'r1', duration_seconds: -5, status: 'UPLOADED' } },
        { follow_up_id: 'f2', time: '2026-03-02 08:00:01', nextFollowDate: '2026-03-09' },
        { created_at: 'yesterday' },
      ],
    })
    expect(items).toEqual([
      { id: 'follow-2', actor: '张伟', createdAt: 'yesterday', content: '-', nextFollowDate: '' },
      { id: 'f2', actor: '张伟', createdAt: '2026-03-02 08:00:01', content: '-', nextFollowDate: '2026-03-09' },
      { id: 'f1', actor: '李静', createdAt: '2026-03-01 09:30:00', content: '电话回访', nextFollowDate: '', recording: { id: 'r1', durationSeconds: 0, status: 'UPLOADED' } },
    ])
    expect(isPlayable(items[2]!.recording)).toBe(true)
  })

  test.each<[string, Record<string, unknown>, string[]]>([
    ['no follow-ups but a next action: one item with it', { customer_id: 'c1', custom_fields: { next_action: '下次跟进：2026-04-01' } }, ['下次跟进：2026-04-01']],
    ['no follow-ups, nothing noted: empty', { customer_id: 'c1' }, []],
    [
      'a coupon issue whose text a follow-up already holds (blanks aside) is not added twice',
      { follow_ups: [{ content: '发放优惠券 「春季券」 2张', created_at: '2026-03-01 10:00' }], coupon_acquisition_records: [{ coupon_name: '春季券', quantity: 2, issued_at: '2026-03-01 09:00' }, { coupon_name: '夏季券', quantity: 0, issued_at: '2026-03-02 09:00' }, { quantity: 1 }] },
      ['发放优惠券「夏季券」1张', '发放优惠券 「春季券」 2张'],
    ],
  ])('%s', (_name, customer, contents) => {
    expect(timelineItems(customer).map((i) => i.content)).toEqual(contents)
  })

  test.each<[string, boolean]>([
    ['uploaded', true],
    [' Uploaded ', true],
    ['uploading', false],
    ['', false],
  ])('recording status %j playable: %s', (status, playable) => expect(isPlayable({ id: 'r', durationSeconds: 0, status: status.trim() })).toBe(playable))

  test.each<[number, string]>([
    [0, ''],
    [-3, ''],
    [5, '0:05'],
    [125.9, '2:05'],
  ])('clock %d reads %j', (seconds, text) => expect(clockText(seconds)).toBe(text))
})

describe('orderedSegments', () => {
  test('sorted by sequence; no URL and non-http addresses dropped; relative ones resolved against the API', () => {
    configureApiClient({ baseUrl: 'http://127.0.0.1:9/api', origin: 'http://127.0.0.1:9' })
    expect(
      orderedSegments({
        segments: [
          { sequence: 3, url: 'http://files.test/3.mp3' },
          { sequence: 1, url: 'recordings/1.mp3' },
          { sequence: '2', url: 'https://files.test/2.mp3' },
          { sequence: 0 },
          { sequence: 4, url: 'javascript:alert(1)' },
          { sequence: 5, url: 'file:///etc/passwd' },
        ],
      }),
    ).toEqual([
      { sequence: 1, url: 'http://127.0.0.1:9/api/recordings/1.mp3' },
      { sequence: 2, url: 'https://files.test/2.mp3' },
      { sequence: 3, url: 'http://files.test/3.mp3' },
    ])
    expect(orderedSegments(null)).toEqual([])
  })
})

describe('profile', () => {
  test('missing percentages come from the counts', () => {
    expect(distribution([{ label: '周边游', count: 1 }, { label: '出境游', count: 3 }, { label: '', count: 9 }]).map((e) => e.percentage)).toEqual([25, 75])
    expect(distribution([{ label: 'a', count: 1, percentage: 10 }, { label: 'b', count: 0 }]).map((e) => e.percentage)).toEqual([10, 0])
  })

  test.each<[string, Record<string, unknown>, number]>([
    ['the server score when given', { rfm_score: 88, total_spent: 70000 }, 88],
    ['70,000 and active: 28 + 20 + 12', { total_spent: 70000, status: 'active' }, 60],
    ['nothing spent and sleeping', { total_spent: 0, status: 'sleeping' }, 3],
    ['a large total is capped', { total_spent: 900000, status: 'pending' }, 88],
    ['150 spent and pending: 0 + 5 + 8', { total_spent: 150, status: 'pending' }, 13],
  ])('score: %s', (_name, profile, score) => expect(valueScore(profile)).toBe(score))

  test.each<[Record<string, unknown>, string]>([
    [{ purchase_frequency_text: '季度复购' }, '季度复购'],
    [{ order_count: 0 }, '暂无消费'],
    [{ order_count: 1 }, '低频消费'],
    [{ order_count: 3 }, '稳定复购'],
    [{ order_count: 4 }, '高频复购'],
  ])('frequency of %j', (profile, text) => expect(frequencyText(profile)).toBe(text))

  test('status text and trend bars', () => {
    expect([statusText({ status_text: '高价值' }), statusText({ status: 'pending' }), statusText({ status: 'x' })]).toEqual(['高价值', '待跟进客户', '客户状态'])
    expect(trend([{ month: '2026-01', total_spent: 1000 }, { label: '2月', total_spent: 10 }, { month: '2026-03', total_spent: 500, order_count: 2 }])).toMatchObject([
      { month: '01', height: 100 },
      { month: '2月', height: 4 },
      { month: '03', height: 50, orders: 2 },
    ])
  })

  test('coupon use falls back to the detail rows', () => {
    expect(couponUse({}, 2, 3)).toEqual({ total: 5, used: 2, unused: 3, expired: 0, discount: 0 })
    expect(couponUse({ coupon_acquisition_records: [{}, {}, {}, {}, {}, {}], used_coupon_count: 1 }, 2, 3)).toMatchObject({ total: 6, used: 1, unused: 3 })
    expect(couponUse({ coupon_count: 9, expired_coupon_count: '2', total_discount_amount: 300 }, 0, 0)).toEqual({ total: 9, used: 0, unused: 0, expired: 2, discount: 300 })
  })
})
