import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { customersApi } from '../../customers/api'
import {
  RELATION_GROUPS,
  customerRelative,
  provisionalRelativeId,
  readRelation,
  relationLabel,
  relativeProblem,
  relativeRows,
  relativeWriteBody,
} from '../../customers/relations'
import { deleteCustomerRelative, saveCustomerRelative } from '../../customers/relativeWrites'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe('relation codes', () => {
  test('four groups in order; self is not offered', () => {
    expect(RELATION_GROUPS.map((g) => [g.label, g.options.length])).toEqual([
      ['配偶与直系亲属', 9],
      ['兄弟姐妹与祖孙', 13],
      ['姻亲与旁系亲属', 18],
      ['社交与其他关系', 8],
    ])
    expect(RELATION_GROUPS.flatMap((g) => g.options).some((o) => o.value === 'self')).toBe(false)
  })

  test.each([
    ['父母', 'parent'],
    ['子女', 'child'],
    ['兄弟姐妹', 'sibling'],
    ['本人', 'self'],
    [' spouse ', 'spouse'],
    ['外祖母', 'maternal_grandmother'],
    ['父母（未区分）', 'parent'],
    ['表哥', 'other'],
    ['', 'other'],
  ])('reading %j gives %s', (text, code) => {
    expect(readRelation(text)).toBe(code)
  })

  test.each([
    ['self', '本人'],
    ['travel_companion', '同行人'],
    ['干爹', '干爹'],
    ['', '-'],
  ])('label of %j is %s', (code, label) => {
    expect(relationLabel(code)).toBe(label)
  })
})

describe('relative record, body and checks', () => {
  test('a server relative: relation_code first, fields the answer lacks from the submitted relative', () => {
    expect(customerRelative({ id: 'r1', relative_name: '李秀英', relation_code: '父母', relation: 'spouse', gender: 'unknown', mobile: '13500000000' })).toEqual({
      relative_id: 'r1', name: '李秀英', relation: 'parent', birthday: '', id_card: '', passport: '', phone: '13500000000', remark: '',
    })
    expect(customerRelative({ relative_id: 'r2' }, { name: '王小明', relation: 'son', gender: 'male', remark: '同行' })).toMatchObject({
      relative_id: 'r2', name: '王小明', relation: 'son', gender: 'male', remark: '同行',
    })
  })

  test('the write body: trimmed texts, empty gender and birthday as "" and null', () => {
    expect(relativeWriteBody({ name: ' 王小明 ', relation: 'son', birthday: '', phone: ' 13800001111 ' })).toEqual({
      name: '王小明', relation: 'son', gender: '', birthday: null, id_card: '', passport: '', phone: '13800001111', remark: '',
    })
  })

  test.each<[string, Record<string, string>, string | null]>([
    ['an empty name', { name: ' ', relation: 'son' }, '请输入关系人姓名'],
    ['no relation', { name: '王', relation: '' }, '请选择关系'],
    ['a phone of ten digits', { name: '王', relation: 'son', phone: '1380000111' }, '请输入正确的 11 位手机号'],
    ['a phone starting 12', { name: '王', relation: 'son', phone: '12800001111' }, '请输入正确的 11 位手机号'],
    ['an empty phone', { name: '王', relation: 'son', phone: '' }, null],
    ['a mobile number', { name: '王', relation: 'son', phone: '13800001111' }, null],
  ])('%s', (_name, relative, problem) => {
    expect(relativeProblem(relative)).toBe(problem)
  })

  test('provisional id and tab rows', () => {
    expect(provisionalRelativeId(1_700_000_000_000)).toBe(`REL-${(1_700_000_000_000).toString(36).toUpperCase()}`)
    expect(relativeRows({ relations: [{ id: 'r1', relative_name: '甲', relationship: 'wife', gender: 'female', mobile: '1', birthday: '1990-01-02T00:00:00Z' }] })).toEqual([
      expect.objectContaining({ id: 'r1', name: '甲', relation: '妻子', gender: '女', phone: '1', birthday: '1990-01-02' }),
    ])
    expect(relativeRows({})).toEqual([])
  })
})

describe.skipIf(!standInAvailable)('relative writes against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => signInAs('manager'))
  afterEach(() => standIn.clearRules())

  test('add, edit and delete a relative with the body of the dialog', async () => {
    const customer = (await customersApi.listCustomers({ per_page: 1 })).data[0]!
    const id = String(customer.customer_id)
    const added = await saveCustomerRelative(id, { relative_id: provisionalRelativeId(), name: ' 王小明 ', relation: 'son', birthday: '', id_card: '', passport: '', phone: '', remark: '' }, false)
    expect(added.message).toBe('关系人已添加')
    expect(added.relative).toMatchObject({ name: '王小明', relation: 'son' })
    expect(added.relative.relative_id).not.toMatch(/^REL-/)

    const edited = await saveCustomerRelative(id, { ...added.relative, relation: 'travel_companion', phone: '13800001111' }, true)
    expect(edited).toMatchObject({ message: '关系人资料已保存', relative: { relation: 'travel_companion', phone: '13800001111' } })
    const body = (await standIn.requests()).filter((r) => r.method === 'PUT').at(-1)!.body
    // (the stand-in's log hides fields named like passwords, passport among them)
    expect(body).toEqual({ name: '王小明', relation: 'travel_companion', gender: '', birthday: null, id_card: '', passport: '***', phone: '13800001111', remark: '' })

    expect(await deleteCustomerRelative(id, added.relative.relative_id)).toBe('关系人已删除')
    expect((await customersApi.listCustomerRelatives(id)).some((r) => r.relative_id === added.relative.relative_id)).toBe(false)
  })
})
