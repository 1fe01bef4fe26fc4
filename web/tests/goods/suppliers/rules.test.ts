// Goods suppliers: the form's rules as tables, then saves against the stand-in: a repeated
// creation replaying its key, the account synchronisation in its order, a save repeated after
// a partial synchronisation going on where it stopped, and an environment without accounts.
import { beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { goodsInventory } from '../../../goods/api'
import {
  accountFromServer, accountUpdateBody, accountsOffError, emptySupplierForm, newAccountBody, normaliseSupplier, supplierFromForm, supplierFromServer,
  supplierListQuery, supplierProblem, supplierStatusLabel, supplierTime, typedAccountNo, withDefault, withNewAccount, withoutAccount, withoutAccountNumbers,
  type SupplierAccount, type SupplierForm,
} from '../../../goods/suppliers/rules'
import { newSupplierMemory, saveGoodsSupplier, type SaveContext } from '../../../goods/suppliers/save'
import { expectConsole, notOkAnswer } from '../../helpers/console'
import { inTimeZone } from '../../helpers/timeZone'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'

const card = (over: Partial<SupplierAccount> = {}): SupplierAccount => ({
  ...withNewAccount([])[0]!, account_holder: '山川用品有限公司', bank_name: '中国银行', account_no: '6222020012345678', ...over,
})
const form = (over: Partial<SupplierForm> = {}): SupplierForm => ({ ...emptySupplierForm(), name: '山川用品', ...over })

describe('supplier rules', () => {
  test.each<[string, SupplierAccount[], boolean, string]>([
    ['no accounts', [], true, ''],
    ['no accounts where accounts are off', [], false, ''],
    ['one default', [card({ is_default: true }), card({ is_default: false, account_no: '6222020087654321' })], true, ''],
    ['two defaults', [card({ is_default: true }), card({ is_default: true, account_no: '6222020087654321' })], true, '请为商品供应商指定一个默认收款账户'],
    ['no default', [card({ is_default: false })], true, '请为商品供应商指定一个默认收款账户'],
    ['a blank holder', [card({ is_default: true, account_holder: '  ' })], true, '请完整填写收款账户的别名、开户名称和开户行'],
    ['a blank alias', [card({ is_default: true, account_alias: '' })], true, '请完整填写收款账户的别名、开户名称和开户行'],
    ['a number in groups', [card({ is_default: true, account_no: '6222 0200-1234 5678' })], true, ''],
    ['seven digits', [card({ is_default: true, account_no: '1234567' })], true, '银行账号需为 8–32 位数字'],
    ['33 digits', [card({ is_default: true, account_no: '1'.repeat(33) })], true, '银行账号需为 8–32 位数字'],
    ['a letter', [card({ is_default: true, account_no: '6222a0201234' })], true, '银行账号需为 8–32 位数字'],
    ['one number twice', [card({ is_default: true }), card({ is_default: false, account_no: '6222-0200-1234-5678' })], true, '同一商品供应商不能重复填写银行账号'],
    ['a stored account without number', [card({ is_default: true, account_id: 'a1', account_no: '', masked_account_no: '6222****5678' })], true, ''],
    ['an account where accounts are off', [card({ is_default: true })], false, '当前环境未启用商品供应商收款账户'],
  ])('%s', (_, accounts, enabled, problem) => {
    expect(supplierProblem(form({ bank_accounts: accounts }), enabled)).toBe(problem)
  })

  test('a form without a name is refused first', () => {
    expect(supplierProblem(form({ name: '   ', bank_accounts: [card({ is_default: false })] }), true)).toBe('请输入商品供应商名称')
  })

  test('the editor keeps exactly one default: new cards, deleting the default, checking another', () => {
    const one = withNewAccount([])
    const two = withNewAccount(one)
    expect(two.map((a) => [a.account_alias, a.is_default, a.account_type, a.status])).toEqual([['账户1', true, 'corporate', 'active'], ['账户2', false, 'corporate', 'active']])
    expect(new Set(two.map((a) => a.idempotency_key)).size).toBe(2)
    expect(two[0]!.idempotency_key).toBe(one[0]!.idempotency_key)
    const moved = withDefault(two, 1, true)
    expect(moved.map((a) => a.is_default)).toEqual([false, true])
    expect(withDefault(moved, 1, false).map((a) => a.is_default)).toEqual([false, false])
    expect(withoutAccount(moved, 1).map((a) => [a.account_alias, a.is_default])).toEqual([['账户1', true]])
    expect(withoutAccount(moved, 0).map((a) => [a.account_alias, a.is_default])).toEqual([['账户2', true]])
    expect(withoutAccount(one, 0)).toEqual([])
    expect(two[0]!.is_default, 'the list handed in stays as it was').toBe(true)
  })

  test.each<[string, string]>([
    ['6222 0200-1234', '6222 0200-1234'],
    ['62a2b2，0２0', '622200'],
    ['+86 (010) 1234', '86 010 1234'],
    ['', ''],
  ])('typing %j keeps %j', (typed, kept) => {
    expect(typedAccountNo(typed)).toBe(kept)
  })

  test('server records map into the form; a stored number is never read back', () => {
    expect(accountFromServer({ bank_account_id: 'b1', account_type: 'joint', account_name: '某公司', account_no: '6222020012345678', account_no_last4: '5678', is_default: true, version: 3 })).toMatchObject({
      account_id: 'b1', account_type: 'corporate', account_holder: '某公司', account_no: '', masked_account_no: '****5678', is_default: true, version: 3,
    })
    expect(accountFromServer({ id: 'b2', account_type: 'personal', masked_account_no: '6222****5678', is_default: 'true' })).toMatchObject({ account_id: 'b2', account_type: 'personal', masked_account_no: '6222****5678', is_default: false, version: 0 })
    expect(supplierFromServer({ id: 's1', name: '甲' })).toMatchObject({ supplier_id: 's1', status: 'active', bank_accounts: [] })
    // a submission: a new card keeps its number and key, a stored one never carries a number
    const handed = supplierFromForm({ name: '甲', idempotency_key: 'k', bank_accounts: [{ account_no: '62220200', idempotency_key: 'c1' }, { account_id: 'b1', account_no: '6222020012345678' }] })
    expect(handed.bank_accounts.map((a) => [a.account_id, a.account_no, a.idempotency_key])).toEqual([['', '62220200', 'c1'], ['b1', '', '']])
    expect(handed.idempotency_key).toBe('k')
  })

  test('normalising trims, defaults the status, strips numbers; the window leaves out an empty id; a saved form keeps no number', () => {
    const raw = form({ name: ' 甲 ', status: '', remark: ' 备 ', bank_accounts: [card({ account_alias: ' 基本户 ', bank_branch: ' 支行 ', account_no: '6222 0200-1234 5678' })] })
    const out = normaliseSupplier(raw, true)
    expect([out.name, out.status, out.remark, 'supplier_id' in out]).toEqual(['甲', 'active', '备', false])
    expect(out.bank_accounts[0]).toMatchObject({ account_alias: '基本户', bank_branch: '支行', account_no: '6222020012345678' })
    expect('supplier_id' in normaliseSupplier(raw)).toBe(true)
    expect(withoutAccountNumbers(out).bank_accounts.map((a) => a.account_no)).toEqual([''])
  })

  test('bodies: a new account with its number, a stored one without, version 0 when unknown', () => {
    const a = card({ account_no: '6222-0200-1234-5678', remark: ' 备 ' })
    expect(newAccountBody(a)).toEqual({ account_alias: '账户1', account_type: 'corporate', account_holder: '山川用品有限公司', bank_name: '中国银行', bank_branch: '', account_no: '6222020012345678', is_default: true, remark: '备' })
    expect(accountUpdateBody({ ...a, account_id: 'b1' })).toEqual({ account_alias: '账户1', account_type: 'corporate', account_holder: '山川用品有限公司', bank_name: '中国银行', bank_branch: '', remark: '备', version: 0 })
    expect(accountUpdateBody({ ...a, version: 4 }).version).toBe(4)
  })

  test.each<[unknown, string]>([
    // the agency's clock, whatever the computer's
    ['2026-12-16T15:05:09Z', '2026-12-16 23:05'],
    ['2026-13-45T10:00:00', '2026-13-45 10:00'],
    ['', '-'],
  ])('updated %j shows %j, also in New York', (value, shown) => {
    expect(inTimeZone('America/New_York', () => supplierTime(value))).toBe(shown)
  })

  test('labels and the list query', () => {
    expect([supplierStatusLabel('active'), supplierStatusLabel('inactive'), supplierStatusLabel('frozen'), supplierStatusLabel('')]).toEqual(['启用', '停用', 'frozen', '-'])
    expect(supplierListQuery({ keyword: '  山川 ', status: '' }, 2, 50)).toEqual({ page: 2, per_page: 50, keyword: '山川' })
    expect(supplierListQuery({ keyword: ' ', status: 'inactive' }, 1, 20)).toEqual({ page: 1, per_page: 20, status: 'inactive' })
  })
})

describe.skipIf(!standInAvailable)('supplier saves against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const all = () => true
  const context = (over: Partial<SaveContext> = {}): SaveContext => ({ can: all, accountsEnabled: true, memory: newSupplierMemory(), ...over })
  const accountsOf = async (id: string) => ((await goodsInventory.listGoodsSupplierBankAccounts(id)) as unknown[]).map(accountFromServer)
  const named = async (name: string) => ((await goodsInventory.listGoodsSuppliers({ keyword: name, per_page: 100 })).data ?? []) as { supplier_id: string }[]
  const writes = async (id: string) =>
    (await standIn.requests())
      .filter((r) => r.path.startsWith(`/api/goods-suppliers/${id}`))
      .map((r) => `${r.method} ${r.path.slice(`/api/goods-suppliers/${id}`.length) || '/'}`.replace(/[0-9a-f-]{36}/g, ':id'))
  /** A stored supplier as the page opens it for editing. */
  const opened = async (id: string) => supplierFromServer(await goodsInventory.getGoodsSupplier(id), (await goodsInventory.listGoodsSupplierBankAccounts(id)) as unknown[])

  beforeAll(async () => {
    await standIn.reset()
  })
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRules()
  })

  test('a creation saved twice (its answer lost) makes one supplier with its two accounts', async () => {
    const twice = form({ name: '重复保存供应商', bank_accounts: withDefault([card(), card({ account_alias: '一般户', account_no: '6222020087654321' })], 1, true) })
    const memory = newSupplierMemory()
    expect(await saveGoodsSupplier(twice, context({ memory }))).toBe('商品供应商添加成功')
    expect(await saveGoodsSupplier(twice, context({ memory }))).toBe('商品供应商添加成功')
    const [made, ...more] = await named('重复保存供应商')
    expect(more).toEqual([])
    const accounts = await accountsOf(made!.supplier_id)
    expect(accounts.map((a) => [a.account_alias, a.is_default, a.masked_account_no])).toEqual([['一般户', true, '6222****4321'], ['账户1', false, '6222****5678']])
  })

  test('an edit: disable what left, then update and create in the form order, the default set only when it moved', async () => {
    await saveGoodsSupplier(form({ name: '同步顺序供应商', bank_accounts: [card({ account_alias: '甲' }), card({ account_alias: '乙', is_default: false, account_no: '6222020011112222' })] }), context())
    const id = (await named('同步顺序供应商'))[0]!.supplier_id
    const first = await opened(id)
    const [a, b] = first.bank_accounts
    expect([a!.account_alias, b!.account_alias]).toEqual(['甲', '乙'])
    await standIn.clearRequests()
    // 甲 removed, 乙 renamed, 丙 new and the default: its creation makes it so
    const next = { ...first, bank_accounts: [{ ...b!, account_alias: '乙二', is_default: false }, { ...card({ account_alias: '丙', account_no: '6222020033334444' }), is_default: true }] }
    expect(await saveGoodsSupplier(next, context())).toBe('商品供应商更新成功')
    expect(await writes(id)).toEqual(['PUT /', 'GET /bank-accounts', 'POST /bank-accounts/:id/disable', 'PUT /bank-accounts/:id', 'POST /bank-accounts'])
    const after = await opened(id)
    expect(after.bank_accounts.map((x) => [x.account_alias, x.is_default])).toEqual([['丙', true], ['乙二', false]])
    // back to 乙二 as the default: a stored account, so set-default
    await standIn.clearRequests()
    await saveGoodsSupplier({ ...after, bank_accounts: withDefault(after.bank_accounts, 1, true) }, context())
    expect((await writes(id)).slice(-2)).toEqual(['PUT /bank-accounts/:id', 'POST /bank-accounts/:id/set-default'])
    expect((await accountsOf(id)).map((x) => [x.account_alias, x.is_default])).toEqual([['乙二', true], ['丙', false]])
  })

  test('a save repeated after a partial synchronisation creates nothing twice and meets no conflict of its own', async () => {
    await saveGoodsSupplier(form({ name: '部分同步供应商', bank_accounts: [card({ account_alias: '甲' }), card({ account_alias: '乙', is_default: false, account_no: '6222020011112222' })] }), context())
    const id = (await named('部分同步供应商'))[0]!.supplier_id
    const stored = await opened(id)
    const [a, b] = stored.bank_accounts
    const edit = { ...stored, bank_accounts: [{ ...a!, account_alias: '甲二', is_default: false }, card({ account_alias: '丁', is_default: false, account_no: '6222020055556666' }), { ...b!, is_default: true }] }
    await standIn.rule({ method: 'POST', path: `/api/goods-suppliers/${id}/bank-accounts/${b!.account_id}/set-default`, fail: { status: 500 }, times: 1 })
    const memory = newSupplierMemory()
    await expect(saveGoodsSupplier(edit, context({ memory }))).rejects.toThrow(/^商品供应商资料已保存，收款账户未全部保存：.+。再次保存将从中断处继续$/)
    await expectConsole('error', notOkAnswer('POST', `/api/goods-suppliers/${id}/bank-accounts/${b!.account_id}/set-default`, 500))
    // the same form again, as the window resubmits it
    expect(await saveGoodsSupplier(edit, context({ memory }))).toBe('商品供应商更新成功')
    const after = await accountsOf(id)
    expect(after.map((x) => [x.account_alias, x.is_default, x.status])).toEqual([['乙', true, 'active'], ['甲二', false, 'active'], ['丁', false, 'active']])
    const all = (await goodsInventory.listGoodsSupplierBankAccounts(id, true)) as unknown[]
    expect(all).toHaveLength(3)
  })

  test('rights, and an environment without supplier accounts', async () => {
    const [luggage] = await named('北京行者箱包厂')
    const stored = await opened(luggage!.supplier_id)
    await expect(saveGoodsSupplier(stored, context({ can: (code) => code !== 'goods.supplier.update' }))).rejects.toThrow('暂无编辑商品供应商权限')
    await expect(saveGoodsSupplier(form(), context({ can: (code) => code !== 'goods.supplier.create' }))).rejects.toThrow('暂无新增商品供应商权限')
    await standIn.family('goods', 'bank-accounts', { enabled: false })
    try {
      const error = await goodsInventory.listGoodsSupplierBankAccounts(luggage!.supplier_id).catch((e: unknown) => e)
      await expectConsole('error', /\/bank-accounts 503 /)
      expect(accountsOffError(error)).toBe(true)
      await expect(saveGoodsSupplier(form({ bank_accounts: [card()] }), context({ accountsEnabled: false }))).rejects.toThrow('当前环境未启用商品供应商收款账户')
      await standIn.clearRequests()
      expect(await saveGoodsSupplier({ ...stored, bank_accounts: [], remark: '只改资料' }, context({ accountsEnabled: false }))).toBe('商品供应商更新成功')
      expect(await writes(luggage!.supplier_id)).toEqual(['PUT /'])
      expect(await saveGoodsSupplier(form({ name: '无账户供应商' }), context({ accountsEnabled: false }))).toBe('商品供应商添加成功')
      const created = (await standIn.requests()).find((r) => r.method === 'POST' && r.path === '/api/goods-suppliers')
      expect(created?.body).toEqual({ name: '无账户供应商', contact_name: '', contact_phone: '', address: '', status: 'active', remark: '' })
    } finally {
      await standIn.family('goods', 'bank-accounts', { enabled: true })
    }
  })
})
