// Suppliers: the checks, labels and write bodies, and the store's saves
// against the stand-in (the account calls in their order, from its log).
import { beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { GroundAgentPartialSave, TEXT_NO_ACCOUNT_MANAGE, useGroundAgentStore } from '../../products/groundAgents/groundAgentWindowBridge'
import {
  accountProblem, contractPeriod, existingAccountBody, groundAgentRecord, newAccountBody, newBankAccount, newGroundAgent, ratingText, supplierBankAccount,
  supplierProblem, supplierTypeLabel, type SupplierBankAccount,
} from '../../products/groundAgents/rules'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const account = (over: Partial<SupplierBankAccount>): SupplierBankAccount => ({
  ...newBankAccount(), account_alias: '基本户', account_holder: '某公司', bank_name: '工行', account_no: '6222000011112222', ...over,
})

describe('supplier rules', () => {
  test.each<[string, SupplierBankAccount[], string]>([
    ['two defaults', [account({ is_default: true }), account({ is_default: true, account_no: '12345678' })], '只能指定一个默认收款账户'],
    ['no default at all', [account({}), account({ account_no: '12345678' })], ''],
    ['a missing holder', [account({ account_holder: ' ' })], '请完整填写收款账户信息'],
    ['an unknown type', [account({ account_type: 'joint' as never })], '请选择正确的账户类型'],
    ['a new account without number', [account({ account_no: '' })], '请填写银行账号'],
    ['16 digits in groups with a blank and a hyphen', [account({ account_no: '6222 0000-1111 2222' })], ''],
    ['7 digits', [account({ account_no: '1234567' })], '银行账号须为8到32位数字'],
    ['33 digits', [account({ account_no: '1'.repeat(33) })], '银行账号须为8到32位数字'],
    ['the same number twice', [account({}), account({ account_no: '6222-0000-1111-2222' })], '同一供应商不能重复填写相同银行账号'],
    ['a new number equal to a saved account (not checked)', [account({ account_id: 'a1', account_no: '', masked_account_no: '**** 2222' }), account({})], ''],
    ['a disabled account as the default', [account({ account_id: 'a1', account_no: '', status: 'inactive', is_default: true })], '已停用的收款账户不能设为默认'],
    ['a disabled account with gaps, not the default (read-only, not checked)', [account({ account_id: 'a1', account_no: '', status: 'inactive', account_holder: '' }), account({ is_default: true })], ''],
  ])('accounts: %s', (_, accounts, problem) => {
    expect(accountProblem(accounts)).toBe(problem)
  })

  test.each<[string, string]>([
    ['13800001111', ''], ['02188886666', ''], ['1380000111', ''], ['021-88886666', '请输入正确的联系电话'], ['123456', '请输入正确的联系电话'], ['', '请输入联系电话'],
  ])('phone %j', (phone, problem) => {
    expect(supplierProblem({ ...newGroundAgent(), name: '某酒店', contact_person: '王', contact_phone: phone }, true)).toBe(problem)
  })

  test('accounts in a form whose saved accounts were unread are refused; a new supplier or an empty list is not', () => {
    const base = { ...newGroundAgent(), name: '某酒店', contact_person: '王', contact_phone: '13800001111' }
    const unread = '收款账户暂时无法读取，本次不能保存收款账户，请稍后重新打开后再维护'
    expect(supplierProblem({ ...base, agent_id: 'g', accountsUnavailable: true, bank_accounts: [account({})] }, true)).toBe(unread)
    expect(supplierProblem({ ...base, agent_id: 'g', accountsUnavailable: true, bank_accounts: [] }, true)).toBe('')
    expect(supplierProblem({ ...base, agent_id: 'g', bank_accounts: [account({})] }, true)).toBe('')
  })

  test('reading: defaults, a number never read back, labels', () => {
    const read = groundAgentRecord({ agent_id: 'g', name: ' 甲 ', status: 'INACTIVE', cooperation_type: 'x', settlement_cycle: 'weekly', rating: '4.5' })
    expect([read.name, read.status, read.cooperation_type, read.settlement_cycle, read.rating, read.supplier_type]).toEqual(['甲', 'inactive', 'exclusive', 'after_trip', 4.5, 'ground_agent'])
    expect(newGroundAgent().cooperation_type).toBe('non-exclusive')
    expect(supplierBankAccount({ account_id: 'a', account_no: '6222000011112222', masked_account_no: '**** 2222', is_default: 'true', version: 3 })).toMatchObject({ account_no: '', is_default: false, version: 3 })
    expect([supplierTypeLabel('hotel'), supplierTypeLabel('yacht'), supplierTypeLabel('')]).toEqual(['酒店', 'yacht', '-'])
    expect([contractPeriod('2026-01-01', ''), contractPeriod('', ''), ratingText(0), ratingText(4)]).toEqual(['2026-01-01 至 -', '-', '-', '4.0'])
  })

  test('write bodies: a new account sends its digits, a saved one neither number nor default', () => {
    expect(newAccountBody(account({ account_no: '6222 0000-1111 2222', is_default: true }))).toMatchObject({ account_no: '6222000011112222', is_default: true })
    const saved = existingAccountBody(account({ account_id: 'a', version: 2, is_default: true }))
    expect(Object.keys(saved).sort()).toEqual(['account_alias', 'account_holder', 'account_type', 'bank_branch', 'bank_name', 'remark', 'version'])
  })
})

describe.skipIf(!standInAvailable)('the ground-agent store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => signInAs('planner'))

  const calls = async (agentId: string) =>
    (await standIn.requests())
      .filter((r) => r.path.startsWith(`/api/ground-agents/${agentId}`) && r.method !== 'GET')
      .map((r) => `${r.method} ${r.path.slice(`/api/ground-agents/${agentId}`.length) || '/'}`.replace(/[0-9a-f-]{36}/g, ':id'))

  test('an edit updates the supplier, writes the accounts in order, disables the removed one, then sets the saved default', async () => {
    const store = useGroundAgentStore()
    const made = await store.save({ ...newGroundAgent(), name: `同步 ${Date.now()}`, contact_person: '王', contact_phone: '13800001111', bank_accounts: [account({ account_alias: '甲', is_default: true }), account({ account_alias: '乙', account_no: '87654321' })] })
    expect(made.bank_accounts.map((a) => [a.account_alias, a.is_default, a.account_no])).toEqual([['甲', true, ''], ['乙', false, '']])
    const [first, second] = made.bank_accounts
    await standIn.clearRequests()
    await store.save({ ...made, bank_accounts: [{ ...second!, is_default: true }, account({ account_alias: '丙', account_no: '11223344' })] })
    expect(await calls(made.agent_id)).toEqual([
      'PUT /', 'PUT /bank-accounts/:id', 'POST /bank-accounts', 'POST /bank-accounts/:id/disable', 'POST /bank-accounts/:id/set-default',
    ])
    const after = await store.loadDetail(made.agent_id)
    expect(after.bank_accounts.map((a) => [a.account_alias, a.status, a.is_default])).toEqual([['甲', 'inactive', false], ['乙', 'active', true], ['丙', 'active', false]])
    expect(after.bank_accounts.find((a) => a.account_id === first!.account_id)?.status).toBe('inactive')
  })

  test('accounts unread at opening (503) are left alone by the save, even once they can be read again; a sync at 503 fails only with accounts in the form', async () => {
    const store = useGroundAgentStore()
    const made = await store.save({ ...newGroundAgent(), name: `停用 ${Date.now()}`, contact_person: '王', contact_phone: '13800001111', bank_accounts: [account({})] })
    const unavailable = (on: boolean) => standIn.family('ground-agents', 'accounts-unavailable', { on })
    await unavailable(true)
    try {
      const opened = await store.loadDetail(made.agent_id)
      expect([opened.accountsUnavailable, opened.bank_accounts]).toEqual([true, []])
      await unavailable(false)
      await standIn.clearRequests()
      await store.save({ ...opened, remark: '只改资料' })
      expect(await calls(made.agent_id)).toEqual(['PUT /'])
      await unavailable(true)
      await expect(store.syncBankAccounts(made.agent_id, [account({ account_no: '99887766' })])).rejects.toMatchObject({ status: 503 })
      await expect(store.syncBankAccounts(made.agent_id, [])).resolves.toBeUndefined()
      await expectConsole('error', /\/bank-accounts 503 /)
    } finally {
      await unavailable(false)
    }
    expect((await store.loadDetail(made.agent_id)).bank_accounts.map((a) => a.status)).toEqual(['active'])
  })

  test('what would fail half-way writes nothing: a new account while the saved ones were unread, a disabled account as the default', async () => {
    const store = useGroundAgentStore()
    const made = await store.save({ ...newGroundAgent(), name: `半存 ${Date.now()}`, contact_person: '王', contact_phone: '13800001111', bank_accounts: [account({ account_alias: '甲' }), account({ account_alias: '乙', account_no: '87654321', is_default: true })] })
    await store.save({ ...made, bank_accounts: made.bank_accounts.filter((a) => a.account_alias === '乙') })
    const opened = await store.loadDetail(made.agent_id)
    // the disabled account comes back read as disabled
    expect(opened.bank_accounts.map((a) => [a.account_alias, a.status])).toEqual([['甲', 'inactive'], ['乙', 'active']])
    await standIn.clearRequests()
    const disabledDefault = { ...opened, remark: '改了', bank_accounts: opened.bank_accounts.map((a) => ({ ...a, is_default: a.account_alias === '甲' })) }
    await expect(store.save(disabledDefault)).rejects.toThrow('已停用的收款账户不能设为默认')
    const unread = { ...opened, accountsUnavailable: true, bank_accounts: [account({ account_alias: '丙', account_no: '11223344' })] }
    await expect(store.save(unread)).rejects.toThrow('收款账户暂时无法读取，本次不能保存收款账户，请稍后重新打开后再维护')
    expect(await calls(made.agent_id)).toEqual([])
    expect((await store.loadDetail(made.agent_id)).remark).toBe('')
  })

  test('without the right to maintain accounts the supplier is saved and its accounts left as the service holds them; a new supplier with accounts is refused before writing', async () => {
    const store = useGroundAgentStore()
    const made = await store.save({ ...newGroundAgent(), name: `只看账户 ${Date.now()}`, contact_person: '王', contact_phone: '13800001111', bank_accounts: [account({ account_alias: '甲' })] })
    await standIn.clearRequests()
    const changed = { ...made, remark: '只改资料', bank_accounts: [{ ...made.bank_accounts[0]!, account_alias: '改名' }, account({ account_alias: '新增', account_no: '11223344' })] }
    await store.save(changed, { canManageAccounts: false })
    expect(await calls(made.agent_id)).toEqual(['PUT /'])
    const after = await store.loadDetail(made.agent_id)
    expect([after.remark, after.bank_accounts.map((a) => a.account_alias)]).toEqual(['只改资料', ['甲']])
    await standIn.clearRequests()
    const fresh = { ...newGroundAgent(), name: `新供应商 ${Date.now()}`, contact_person: '李', contact_phone: '13800002222' }
    await expect(store.save({ ...fresh, bank_accounts: [account({})] }, { canManageAccounts: false })).rejects.toThrow(TEXT_NO_ACCOUNT_MANAGE)
    expect((await standIn.requests()).filter((r) => r.method === 'POST').length).toBe(0)
    expect((await store.save(fresh, { canManageAccounts: false })).agent_id).not.toBe('')
  })

  test('accounts failing after the supplier was written say so: the supplier saved, the accounts not', async () => {
    const store = useGroundAgentStore()
    const made = await store.save({ ...newGroundAgent(), name: `账户失败 ${Date.now()}`, contact_person: '王', contact_phone: '13800001111' })
    await standIn.rule({ method: 'POST', path: `/api/ground-agents/${made.agent_id}/bank-accounts`, fail: { status: 500, body: { code: 500, message: '账户服务维护中', data: null } }, times: 1 })
    const failed = store.save({ ...made, contact_person: '李', bank_accounts: [account({ account_alias: '丁' })] })
    await expect(failed).rejects.toBeInstanceOf(GroundAgentPartialSave)
    await expect(failed).rejects.toThrow('供应商资料已保存，收款账户未全部保存：账户服务维护中。请核对当前保存的收款账户后再试')
    await expectConsole('error', /\/bank-accounts 500 /)
    const now = await store.loadDetail(made.agent_id)
    expect([now.contact_person, now.bank_accounts]).toEqual(['李', []])

    // all written, only the read-back fails: still a save, held without the typed number
    await standIn.rule({ method: 'GET', path: `/api/ground-agents/${made.agent_id}`, fail: { status: 500, body: { code: 500, message: '读取失败', data: null } }, times: 1 })
    const saved = await store.save({ ...now, contact_person: '赵', bank_accounts: [account({ account_alias: '戊' })] })
    await expectConsole('error', new RegExp(`/ground-agents/${made.agent_id} 500 `))
    expect([saved.contact_person, saved.bank_accounts, saved.accountsUnavailable]).toEqual(['赵', [], true])
    expect((await store.loadDetail(made.agent_id)).bank_accounts.map((a) => a.account_alias)).toEqual(['戊'])

    // created with an account, only the read-back fails: a creation too, made once
    await standIn.rule({ method: 'GET', path: '/api/ground-agents/*', fail: { status: 500, body: { code: 500, message: '读取失败', data: null } }, times: 1 })
    const name = `读回失败 ${Date.now()}`
    const created = await store.save({ ...newGroundAgent(), name, contact_person: '钱', contact_phone: '13800002222', bank_accounts: [account({ account_alias: '己' })] }, { formKey: 'ground-agent-form-readback' })
    await expectConsole('error', /\/ground-agents\/\S+ 500 /)
    expect([created.name, created.accountsUnavailable]).toEqual([name, true])
    expect((await store.loadDetail(created.agent_id)).bank_accounts.map((a) => a.account_alias)).toEqual(['己'])
  })
})
