import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { leadFollowUp, leadsApi } from '../../customers/leads/leadState'
import {
  TOO_MANY_OWNERS,
  emptyLeadForm,
  intentCustomerRecord,
  intentCustomerWriteBody,
  leadFormFrom,
  leadNumbersProblem,
  leadStatusCode,
  leadStatusLabel,
  leadTime,
  ownerKeywordQuery,
  readLeadImport,
} from '../../customers/leads/rules'
import { useCustomerStore } from '../../customers/store'

describe('lead status and times', () => {
  test.each([
    ['新线索', 'pending', '新线索'], ['pending', 'pending', '新线索'], ['跟进中', 'following', '跟进中'], ['已转客户', 'converted', '已转客户'],
    ['invalid', 'invalid', '无效线索'], ['流失', 'lost', '流失'], ['', 'pending', '新线索'], ['待定', '待定', '待定'],
  ])('%s -> code %s, label %s', (value, code, label) => {
    expect([leadStatusCode(value), leadStatusLabel(value)]).toEqual([code, label])
  })

  test.each([
    // an instant reads on the agency's clock (UTC+8)
    ['2026-12-01T08:30:00.123Z', '2026-12-01 16:30:00'],
    ['2026-12-01T08:30:00.5+08:00', '2026-12-01 08:30:00'],
    ['2026-12-01T17:30:00Z', '2026-12-02 01:30:00'],
    ['2026-12-01 08:30:00', '2026-12-01 08:30:00'],
    ['', ''],
  ])('time %s', (value, shown) => {
    expect(leadFollowUp({ created_at: value, next_follow_at: value })).toMatchObject({ created_at: shown, next_follow_date: shown.slice(0, 10) })
    expect(leadTime(value)).toBe(shown)
  })

  test('the record: owner name from the owners, else 已分配 or 未分配; tabs and tones', () => {
    const owners = [{ id: 'u1', name: '张伟' }]
    const a = intentCustomerRecord({ intent_customer_id: 'l1', customer_name: '陆明轩', phone: '137', source: '', intended_destination: '三亚', owner_id: 'u1', status: 'lost', budget: '3000', travel_date: '2027-01-02T00:00:00Z' }, owners)
    expect([a.owner_name, a.subtitle, a.lead_source, a.tab, a.tone, a.budget, a.travel_date]).toEqual(['张伟', '137 · 想了解三亚', '其他', 'invalid', 'danger', 3000, '2027-01-02'])
    // a travel date sent as Shanghai's midnight in UTC is still that day
    expect(intentCustomerRecord({ intent_customer_id: 'l4', travel_date: '2027-01-01T16:00:00Z' }).travel_date).toBe('2027-01-02')
    expect(intentCustomerRecord({ intent_customer_id: 'l2', owner_id: 'u9', status: 'converted' }, owners)).toMatchObject({ owner_name: '已分配', tab: 'converted', tags: ['已转化'] })
    expect(intentCustomerRecord({ intent_customer_id: 'l3' })).toMatchObject({ owner_name: '未分配', status: '新线索', tab: 'new', tone: 'warn' })
  })

  test('the write body: trimmed, dates and budgets null when empty, a converted status never sent, the store kept on update', () => {
    const form = { ...emptyLeadForm(), customerName: ' 王芳 ', phone: ' 13700000000 ', travelerCount: 2.7, budget: null, status: '已转客户' }
    const lead = intentCustomerRecord({ intent_customer_id: 'l1', status: 'following', store_id: 's1' })
    expect(intentCustomerWriteBody(form, lead)).toMatchObject({ customer_name: '王芳', phone: '13700000000', travel_date: null, traveler_count: 2, budget: null, status: 'following', store_id: 's1' })
    expect(intentCustomerWriteBody({ ...form, travelerCount: -3, status: '' })).toMatchObject({ traveler_count: 0, status: 'pending' })
    expect(leadFormFrom(intentCustomerRecord({ intent_customer_id: 'l', status: 'converted', budget: 0 }))).toMatchObject({ status: '新线索', budget: null })
  })

  test.each<[number | null, number | null, string | null]>([
    [2, null, null],
    [null, 5000, null],
    [-3, null, '出行人数不能小于 0'],
    [2.5, null, '出行人数必须是整数'],
    [2, -1, '预算不能小于 0'],
    // the service takes money to the cent
    [2, 12.345, '预算最多保留 2 位小数'],
  ])('the save refuses a count %s or budget %s as typed (the body would make it 0)', (travelerCount, budget, refusal) => {
    expect(leadNumbersProblem({ travelerCount: travelerCount as number, budget })).toBe(refusal)
  })
})

describe('owner keyword', () => {
  const owners = [{ id: 'u1', name: '张伟' }, { id: 'u2', name: '张丽' }, { id: 'u3', name: '李娜' }]
  test.each([
    ['张', 'u1,u2', '', ''],
    ['已分', '', 'u1,u2,u3', ''],
    ['客户 李', '', '', '[["u3","李娜"]]'],
  ])('"%s"', (keyword, ids, known, labels) => {
    const got = ownerKeywordQuery(keyword, owners)
    expect(got.ok && [got.query.keyword_owner_ids, got.query.keyword_known_owner_ids, got.query.keyword_owner_labels]).toEqual([ids, known, labels])
  })

  test('more than 500 owners by name, or a query too long to send, is refused', () => {
    const many = Array.from({ length: 501 }, (_, i) => ({ id: `u-${i}`, name: `王${i}` }))
    expect(ownerKeywordQuery('王', many)).toEqual({ ok: false, message: TOO_MANY_OWNERS })
    expect(ownerKeywordQuery('王', many.slice(0, 500)).ok).toBe(true)
    const long = Array.from({ length: 300 }, (_, i) => ({ id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, name: `王${i}` }))
    expect(ownerKeywordQuery('王', long)).toEqual({ ok: false, message: TOO_MANY_OWNERS })
  })
})

describe('lead import file', () => {
  test('exact headers, rows numbered from 2, records without name and phone dropped', () => {
    const read = readLeadImport('\ufeff客户姓名,手机号码,人数,预算,备注\n王芳,13700000000,,5000, 想去海边 \n,,,,\n李娜,13700000001,3,,\n')
    expect(read).toEqual({
      ok: true,
      items: [
        { source_row_no: 2, customer_name: '王芳', phone: '13700000000', source: '', intended_destination: '', travel_date: null, traveler_count: 0, budget: 5000, remark: '想去海边' },
        { source_row_no: 3, customer_name: '李娜', phone: '13700000001', source: '', intended_destination: '', travel_date: null, traveler_count: 3, budget: null, remark: '' },
      ],
    })
    expect(readLeadImport('姓名\n王芳\n')).toEqual({ ok: false, message: '导入文件必须包含“姓名”和“手机号”列' })
  })
})

describe('loading leads', () => {
  beforeEach(() => setActivePinia(createPinia()))
  afterEach(() => vi.restoreAllMocks())

  test('a superseded answer is dropped; the summary counts come with a reset', async () => {
    const held: Array<(v: unknown) => void> = []
    vi.spyOn(leadsApi, 'listLeads').mockImplementation((query) => {
      if (query.per_page === 1) return Promise.resolve({ data: [], total: query.status === 'pending' ? 3 : query.status ? 1 : 9, page: 1, per_page: 1 })
      return new Promise((resolve) => held.push(resolve as (v: unknown) => void)) as never
    })
    const store = useCustomerStore()
    const older = store.loadLeads(true, { keyword: '旧' })
    const newer = store.loadLeads(true, { keyword: '新' })
    held[1]!({ data: [{ intent_customer_id: 'new', customer_name: '新' }], total: 1 })
    await newer
    held[0]!({ data: [{ intent_customer_id: 'old', customer_name: '旧' }], total: 1 })
    await older
    expect(store.leadItems.map((l) => l.id)).toEqual(['new'])
    expect(store.leadSummary).toEqual({ total: 9, pending: 3, following: 1, converted: 1 })
    expect(store.leadLoading).toBe(false)
    // an invalid query loads nothing until a new query comes
    store.invalidateLeadQuery()
    await store.loadLeads()
    expect(held.length).toBe(2)
  })

  test("a reload after a write that a newer load overtakes and that then fails says nothing and leaves the newer list", async () => {
    const held: Array<{ resolve: (v: unknown) => void; reject: (e: unknown) => void }> = []
    vi.spyOn(leadsApi, 'listLeads').mockImplementation((query) => {
      if (query.per_page === 1) return Promise.resolve({ data: [], total: 0, page: 1, per_page: 1 })
      return new Promise((resolve, reject) => held.push({ resolve, reject })) as never
    })
    const store = useCustomerStore()
    const suffix = store.reloadLeadsAfterWrite()
    const newer = store.loadLeads(true, { keyword: '新' })
    held[1]!.resolve({ data: [{ intent_customer_id: 'new', customer_name: '新' }], total: 1 })
    await newer
    held[0]!.reject(new Error('网络中断'))
    expect(await suffix).toBe('')
    expect([store.leadItemsLoaded, store.leadItems.map((l) => l.id)]).toEqual([true, ['new']])
  })

  test('a write on a lead converted meanwhile is refused before any write', async () => {
    vi.spyOn(leadsApi, 'getLead').mockResolvedValue({ intent_customer_id: 'l1', status: 'converted' })
    const update = vi.spyOn(leadsApi, 'updateLead')
    const store = useCustomerStore()
    expect(await store.updateLead('l1', { ...emptyLeadForm(), customerName: '王芳', phone: '137' })).toEqual({ success: false, message: '已转化意向客户不能编辑' })
    expect(update).not.toHaveBeenCalled()
  })

  test.each([
    [{ assigned_count: 2 }, '已分配 2 名意向客户'],
    // no count: not reported as "0" or as all of them
    [{}, '批量分配已提交，服务端未返回分配数量，请在列表中核对结果'],
    [null, '批量分配已提交，服务端未返回分配数量，请在列表中核对结果'],
  ])('batch assignment answered %o', async (answer, message) => {
    vi.spyOn(leadsApi, 'assignLeads').mockResolvedValue(answer as never)
    vi.spyOn(leadsApi, 'listLeads').mockResolvedValue({ data: [], total: 0, page: 1, per_page: 20 })
    expect(await useCustomerStore().assignManyLeads(['l1', 'l2'], 'u1')).toEqual({ success: true, message })
  })

  test("a follow-up and a source are written under the opened form's key", async () => {
    vi.spyOn(leadsApi, 'getLead').mockResolvedValue({ intent_customer_id: 'l1', status: 'following' })
    vi.spyOn(leadsApi, 'listLeadFollowUps').mockResolvedValue({ data: [], total: 0 } as never)
    vi.spyOn(leadsApi, 'listLeads').mockResolvedValue({ data: [], total: 0 } as never)
    const follow = vi.spyOn(leadsApi, 'createLeadFollowUp').mockResolvedValue({ id: 'f1', content: '回访' })
    const source = vi.spyOn(leadsApi, 'createLeadSource').mockResolvedValue({ name: '展会' })
    const store = useCustomerStore()
    await store.followLead('l1', { content: ' 回访 ' }, 'intent-customer-follow-up:1')
    await store.addLeadSource('展会', 'intent-customer-sources:1')
    expect([follow.mock.calls[0]?.[2], source.mock.calls[0]?.[1]]).toEqual(['intent-customer-follow-up:1', 'intent-customer-sources:1'])
  })

  test.each([
    ['源'.repeat(51), false, '来源名称不能超过 50 个字符'],
    ['  ', false, '请输入来源名称'],
    ['源'.repeat(50), true, '客户来源已新增'],
  ])('source %#', async (name, success, message) => {
    vi.spyOn(leadsApi, 'createLeadSource').mockResolvedValue({ name })
    expect(await useCustomerStore().addLeadSource(name)).toEqual({ success, message })
  })
})
