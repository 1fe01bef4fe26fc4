// Receiving accounts: the list query, the form's checks and bodies, the status table, the balance lines.
import { describe, expect, test } from 'vitest'
import { accountFields, accountProblem, accountQuery, balanceLines, createBody, emptyAccountForm, formFromValues, statusChanges, updateBody, type AccountForm } from '../../finance/accounts'
import { cellText } from '../../finance/center/rules'
import type { FinanceRow } from '../../finance/rows'

const filled = (change: Partial<AccountForm> = {}): AccountForm => ({
  ...emptyAccountForm('2026-03-01'), account_alias: '基本户', bank_name: '工行', account_holder: '青禾', account_no: ' 6222 0000 1234 ', ...change,
})

describe('receiving accounts', () => {
  test.each([
    ['all statuses, no keyword', 1, 20, ' ', 'all', { page: 1, per_page: 20 }],
    ['a keyword and a status', 2, 50, ' 工行 ', 'suspended', { page: 2, per_page: 50, keyword: '工行', status: 'suspended' }],
  ])('query: %s', (_name, page, size, keyword, status, query) => expect(accountQuery(page, size, keyword, status)).toEqual(query))

  test.each<[string, Partial<AccountForm>, boolean, string]>([
    ['a new account', {}, true, ''],
    ['a blank holder', { account_holder: ' ' }, true, '请完整填写账户基本信息'],
    ['no number', { account_no: ' ' }, true, '请填写收款账号'],
    ['an opening balance of 0', { opening_balance: 0 }, true, ''],
    ['no opening date', { opening_balance_date: '' }, true, '请填写正确的期初余额与日期'],
    ['a negative opening balance', { opening_balance: -1 }, true, '请填写正确的期初余额与日期'],
    ['an edit needs no number', { account_no: '' }, false, ''],
  ])('form: %s', (_name, change, isNew, message) => expect(accountProblem(filled(change), isNew)).toBe(message))

  test('an edit never sends the number or the opening balance; a new account sends its number once, trimmed', () => {
    expect(Object.keys(updateBody(filled())).sort()).toEqual(['account_alias', 'account_holder', 'bank_name', 'reason', 'remark'])
    expect(createBody(filled({ opening_balance: 10.005 }))).toMatchObject({ account_no: '6222 0000 1234', opening_balance: 10.01 })
    expect(accountFields(filled(), false).map((f) => f.key)).toEqual(['account_alias', 'bank_name', 'account_holder', 'remark'])
    expect(accountFields(filled(), true).find((f) => f.key === 'account_no')?.value).toBe('')
    expect(formFromValues({ opening_balance: 'x' }).opening_balance).toBeNull()
  })

  test.each([
    ['active', ['suspend', 'archive']],
    ['suspended', ['activate', 'archive']],
    ['archived', ['activate']],
  ])('%s offers %j', (status, changes) => expect(statusChanges(status)).toEqual(changes))

  test('the balance overview lines', () => {
    expect(balanceLines({ book_balance: 12345.6, confirmed_inflow: 0, confirmed_outflow: 1000, unassigned_bank_records: 2 })).toEqual([
      '账面余额：￥12,345.60', '已确认收入：￥0.00', '已确认支出：￥1,000.00', '待处理流水：2 条',
    ])
  })

  test.each([['ordinary', '普通发票'], ['vat', '增值税专用发票'], ['', '-'], ['other', 'other']])('invoice type %s shows %s', (code, label) =>
    expect(cellText({ key: 'invoiceType', label: '发票类型', width: 100 }, { invoiceType: code } as unknown as FinanceRow)).toBe(label),
  )
})
