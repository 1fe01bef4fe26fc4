import { isUuid } from '../../core/utils/ids'
import { describe, expect, test } from 'vitest'
import { CATEGORY_KEYS, STORE_KEYS, TAG_KEYS, customerFollowUp, customerRecord, customerSourceLabel, customerTypesFromFields, customerUpdateBody, localMinuteText, ownersFrom, referenceOptions } from '../../customers/rules'

describe('customerRecord', () => {
  test.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['an unknown status reads active', { status: 'deleted' }, { status: 'active', status_code: 'active' }],
    ['status_code wins over status', { status_code: 'sleeping', status: 'active' }, { status: 'sleeping', status_code: 'sleeping' }],
    ['a source code in capitals', { source: 'WEBSITE' }, { source: '官网' }],
    ['an unknown source stays as sent', { source: '朋友圈活动' }, { source: '朋友圈活动' }],
    ['no source reads 其他', {}, { source: '其他', customer_type: 'individual', category_name: '未分级', owner_name: '未分配', balance_available: '0.00' }],
    ['phone from contact_phone, birthday from birthday_text', { contact_phone: ' 13800000000 ', birthday_text: '1990-01-02' }, { phone: '13800000000', birthday: '1990-01-02' }],
    ['store name: the snapshot first', { store_name_snapshot: '海淀门店', store_name: '朝阳总店' }, { store_name: '海淀门店' }],
    ['numbers as text fields, other values empty', { customer_name: 12, wechat: { a: 1 }, remark: true }, { customer_name: '12' }],
    ['non-finite figures become 0', { total_spent: 'abc', order_count: Infinity }, { total_spent: 0, order_count: 0 }],
    ['is_in_pool only when exactly true', { is_in_pool: 'true' }, { is_in_pool: false }],
  ])('%s', (_name, server, expected) => {
    expect(customerRecord(server)).toMatchObject(expected)
  })

  test('absent optional texts stay absent', () => {
    const record = customerRecord({ customer_id: 'c1', wechat: { a: 1 }, remark: '  ' })
    expect('wechat' in record).toBe(false)
    expect('remark' in record).toBe(false)
  })

  test.each<[string, unknown, Record<string, unknown>]>([
    ['a JSON text holding an object', '{"tag_ids":["t1"],"tag_names":["高净值"],"wanted_destination":" 三亚 "}', { tag_ids: ['t1'], tag_names: ['高净值'], wanted_destination: '三亚' }],
    ['a text that is not JSON', 'not json', { tag_ids: [], tag_names: [] }],
    ['a JSON list', '[1,2]', { tag_ids: [], tag_names: [] }],
    ['the selected tags when tag_ids is empty', { tag_ids: [], selected_tag_ids: ['t2'], selected_tag_labels: ['亲子'] }, { tag_ids: ['t2'], tag_names: ['亲子'] }],
    ['other keys are kept', { hobby: '摄影', extra_fields: [{ name: '饮食', value: '素食' }, 'x'] }, { hobby: '摄影', extra_fields: [{ name: '饮食', value: '素食' }] }],
  ])('custom_fields from %s', (_name, value, expected) => {
    expect(customerRecord({ custom_fields: value }).custom_fields).toEqual(expect.objectContaining(expected))
  })

  test('travel fields from the custom fields', () => {
    const record = customerRecord({ custom_fields: { visited_destinations: ['丽江', '', ' 拉萨 '], wanted_destination: '三亚', last_travel_date: '2026-01-02' } })
    expect([record.visited_destinations, record.latest_destination, record.last_travel_date]).toEqual([['丽江', '拉萨'], '三亚', '2026-01-02'])
    expect(customerRecord({ custom_fields: { latest_destination: '敦煌', wanted_destination: '三亚' } }).latest_destination).toBe('敦煌')
  })

  test.each([
    ['referral', '转介绍'],
    ['Walk_In', '上门'],
    ['excel_import', 'Excel 导入'],
    ['', '其他'],
  ])('source %s reads %s', (code, label) => {
    expect(customerSourceLabel(code)).toBe(label)
  })
})

describe('update body and identifier test', () => {
  test.each<[string, boolean]>([
    ['0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f', true],
    ['0F3A5C2E-1B2D-5C3E-BF9A-0A1B2C3D4E5F', true],
    ['0f3a5c2e-1b2d-6c3e-8f9a-0a1b2c3d4e5f', false],
    ['0f3a5c2e-1b2d-4c3e-7f9a-0a1b2c3d4e5f', false],
    ['../customers', false],
    ['', false],
  ])('%s is well formed: %s', (id, ok) => {
    expect(isUuid(id)).toBe(ok)
  })

  test('every field of the body, the level only with a well-formed id', () => {
    const record = customerRecord({
      customer_id: 'c1', customer_name: '王芳', phone: '139', status_code: 'pending', source: 'phone', category_id: 'not-an-id',
      custom_fields: { tag_ids: ['t1'], hobby: 'x' },
    })
    expect(customerUpdateBody(record)).toEqual({
      customer_name: '王芳', phone: '139', wechat: '', gender: '', id_card: '', passport: '', source: '电话', customer_type: 'individual', contact_email: '', address: '',
      remark: '', status: 'pending', tag_ids: ['t1'], custom_fields: { hobby: 'x', tag_ids: ['t1'], tag_names: [] },
    })
    const withLevel = customerUpdateBody({ ...record, birthday: '1990-01-01', category_id: '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f' })
    expect([withLevel.birthday, withLevel.category_id]).toEqual(['1990-01-01', '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f'])
  })
})

describe('reference options and customer types', () => {
  test('options by keys; colours only as #rgb or #rrggbb', () => {
    expect(
      referenceOptions(
        [
          { tag_id: 't1', name: '高净值', color: '#E6A23C' },
          { id: 't2', tag_name: '亲子', tag_color: '#909' },
          { tag_id: 't3', label: '海岛', color: 'teal' },
          { tag_id: 't4', name: '注入', color: 'red;background:url(x)' },
          { name: '无编号' },
          { tag_id: 't6' },
          {},
          'x',
        ],
        TAG_KEYS,
      ),
    ).toEqual([
      { value: 't1', label: '高净值', color: '#E6A23C' },
      { value: 't2', label: '亲子', color: '#909' },
      { value: 't3', label: '海岛' },
      { value: 't4', label: '注入' },
      { value: '无编号', label: '无编号' },
      { value: 't6', label: 't6' },
    ])
    expect(referenceOptions([{ category_id: 'c1', category_name: '金卡' }], CATEGORY_KEYS)).toEqual([{ value: 'c1', label: '金卡' }])
    expect(referenceOptions([{ id: 's1', store_code: 'HD' }], STORE_KEYS)).toEqual([{ value: 's1', label: 'HD' }])
    expect(referenceOptions(null, TAG_KEYS)).toEqual([])
  })

  const names = (list: Array<{ value: string; label: string }>) => list.map((t) => `${t.value}:${t.label}`)

  test.each<[string, unknown, string[]]>([
    ['a field named 客户类型 with a plain text of three names', [{ field_name: '客户类型', option_values: '个人，企业|团体' }], ['个人:个人', '企业:企业', '团体:团体']],
    ['a key customer_type with object options', [{ field_key: 'CUSTOMER_TYPE', options: [{ value: 'vip', label: '贵宾' }, { code: 'gov', text: '政企' }] }], ['vip:贵宾', 'gov:政企']],
    ['options as a JSON text', [{ key: 'type', options: '["甲","乙"]' }], ['甲:甲', '乙:乙']],
    ['options inside an object', [{ label: '客户类型', options: { items: ['丙'] } }], ['丙:丙']],
    ['the later option of one value wins', [{ field_key: 'type', options: ['a'] }, { field_key: 'customer_type', options: [{ value: 'a', label: '后者' }, 'b'] }], ['a:后者', 'b:b']],
    ['no customer-type field', [{ field_key: 'hobby', options: ['x'] }], ['individual:个人客户', 'enterprise:企业客户']],
    ['a field without options', [{ field_key: 'type', options: '' }], ['individual:个人客户', 'enterprise:企业客户']],
    ['not a list', null, ['individual:个人客户', 'enterprise:企业客户']],
  ])('%s', (_name, fields, expected) => {
    expect(names(customerTypesFromFields(fields))).toEqual(expected)
  })
})

describe('owners and follow-ups', () => {
  test('owners: id and name by their keys; one id keeps its first place and the last name', () => {
    expect(
      ownersFrom(
        [{ user_id: 'u1', name: '王海燕' }, { employee_id: 'e2', employee_no: 'QH2001' }, { id: '', name: '无编号' }, { user_id: 'u3' }],
        [{ user_id: 'u1', real_name: '王海燕（店长）' }, { id: 'u4', username: 'staff' }],
      ),
    ).toEqual([
      { id: 'u1', name: '王海燕（店长）' },
      { id: 'e2', name: 'QH2001' },
      { id: 'u4', name: 'staff' },
    ])
  })

  test('a follow-up without time takes date and time from one clock', () => {
    // 23:30 in Shanghai on the last day of a month, still 15:30 in UTC: the agency's clock for both
    const at = new Date('2026-01-31T15:30:00Z')
    expect(localMinuteText(at)).toBe('2026-01-31 23:30')
    expect(customerFollowUp({ id: 'f1', content: '回访', next_follow_up_at: '2026-02-03', follow_up_type: 'phone' }, () => at)).toEqual({
      follow_up_id: 'f1', actor_name: '当前操作人', created_at: '2026-01-31 23:30', content: '回访', next_follow_date: '2026-02-03', channel: 'phone',
    })
    expect(customerFollowUp({ user_name: '张伟', actor_name: 'x', created_at: '2026-01-01 10:00' }).actor_name).toBe('张伟')
  })
})
