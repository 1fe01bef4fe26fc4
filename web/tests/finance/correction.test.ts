// The order correction's form, checks and diff body; the record voucher, its check and print style.
import { afterEach, describe, expect, test, vi } from 'vitest'
import { correctionBody, correctionForm, correctionProblem, type CorrectionForm } from '../../finance/correction'
import { PRINT_CLASS, detailLines, printStyle, printVoucher, recordVoucher, sameRecord } from '../../finance/recordVoucher'
import type { FinanceRow } from '../../finance/rows'

const ORDER = {
  order_id: 'o1', customer_name: ' 王敏 ', contact_person: '王敏', contact_phone: '13800000000', product_name: '云南六日游', destination: '云南',
  order_date: '2026-03-01T08:00:00+08:00', departure_date: '2026-04-01', return_date: '', total_amount: 5000, cost_amount: 'x', deposit_amount: 1000,
  deposit_ticket_no: '', group_fee_ticket_no: 'T1', remark: '', paid_amount: 1000,
}
const loaded = () => correctionForm(ORDER)
const edited = (change: Partial<CorrectionForm>): CorrectionForm => ({ ...loaded(), reason: '销售录错', ...change })

describe('order correction', () => {
  test('the form from the order: texts trimmed, dates cut, amounts 0 when not finite', () => {
    expect(loaded()).toMatchObject({ customer_name: '王敏', order_date: '2026-03-01', cost_amount: 0, total_amount: 5000, reason: '' })
  })

  test.each<[string, Partial<CorrectionForm>, string]>([
    ['no reason', { reason: ' ' }, '请填写订单修正原因'],
    ['a long reason', { reason: 'x'.repeat(201) }, '修正原因不能超过 200 字'],
    ['no phone', { contact_phone: ' ' }, '客户姓名、联系电话和线路名称不能为空'],
    ['no order date', { order_date: '' }, '请选择下单日期'],
    ['a bad departure date', { departure_date: '2026/04/01' }, '团期日期格式无效'],
    ['a bad return date', { return_date: '4月' }, '返程日期格式无效'],
    ['three decimals', { cost_amount: 1.005 }, '订单金额须为非负数，最多保留两位小数'],
    ['a negative deposit', { deposit_amount: -1 }, '订单金额须为非负数，最多保留两位小数'],
    ['total 0', { total_amount: 0, deposit_amount: 0 }, '订单总金额须大于 0'],
    ['total below paid', { total_amount: 999.99, deposit_amount: 0 }, '订单总金额不能低于已确认收款金额'],
    ['deposit above total', { deposit_amount: 5000.01 }, '定金金额不能大于订单总金额'],
    ['total equal to paid', { total_amount: 1000, deposit_amount: 1000 }, ''],
  ])('%s', (_name, change, message) => expect(correctionProblem(edited(change), ORDER.paid_amount)).toBe(message))

  test('the body holds only what changed, then the reason; nothing changed gives none', () => {
    expect(correctionBody(edited({ remark: '补充备注' }), loaded())).toEqual({ remark: '补充备注', correction_reason: '销售录错' })
    expect(correctionBody(edited({ customer_name: '王敏  ', total_amount: 5000.0 }), loaded())).toBeNull()
    expect(correctionBody(edited({ total_amount: 5200, departure_date: '2026-04-02' }), loaded())).toEqual({
      departure_date: '2026-04-02', total_amount: 5200, correction_reason: '销售录错',
    })
  })
})

const RECORD = {
  record_id: 'rec-1', type: 'income', status: 'confirmed', amount: 1234.5, record_date: '2026-03-01T18:00:00Z', store_name_snapshot: '朝阳总店',
  category_name: '团费收入', payment_method: 'wechat', receiving_account: { account_alias: '企业基本户', masked_account_no: '**** 2345' },
  project_name: '云南六日游', departure_name: '3月团', departure_date: '2026-04-01', customer_name: '<b>王敏</b>', order_no: 'O1', ticket_no: '',
  description: '王敏团费', remark: '', employee_name: '张伟', operator_name: '李静', auditor_name: '', confirmed_by_name: '李静', created_at: '2026-03-01T16:30:00Z',
}

describe('record voucher', () => {
  test('income: a plus sign, the receiving account, the employee as handler; Shanghai dates', () => {
    const v = recordVoucher(RECORD)
    expect([v.number, v.amountLabel, v.amount, v.summary, v.handler, v.auditor, v.createdAt]).toEqual([
      'rec-1', '收入金额', '+￥1,234.50', '王敏团费', '张伟', '李静', '2026-03-02 00:30:00',
    ])
    const field = (label: string) => v.fields.find((f) => f.label === label)?.value
    expect(v.fields).toHaveLength(14)
    expect([field('记账日期'), field('支付方式'), field('收款账户'), field('票号'), field('客户名称')]).toEqual([
      '2026-03-02', '微信支付', '企业基本户 **** 2345', '-', '<b>王敏</b>',
    ])
  })

  test('expense: a minus sign, the paying account, the operator unless the order service booked it', () => {
    const v = recordVoucher({ ...RECORD, type: 'expense', amount: -80, status: 'odd', payment_account: { bank_name: '工行' } })
    expect([v.amountLabel, v.amount, v.handler]).toEqual(['支出金额', '-￥80.00', '李静'])
    expect(v.fields.find((f) => f.label === '付款账户')?.value).toBe('工行')
    expect(v.fields.find((f) => f.label === '状态')?.value).toBe('odd')
    expect(recordVoucher({ ...RECORD, type: 'expense', source_service: 'order-service' }).handler).toBe('张伟')
  })

  test.each<[string, Record<string, unknown> | null, boolean]>([
    ['the same record_id', { record_id: 'rec-1', id: 'other' }, true],
    ['another record_id', { record_id: 'rec-2', id: 'rec-1' }, false],
    ['an older record with id only', { id: 'rec-1' }, true],
    ['nothing', null, false],
  ])('voucher check: %s', (_name, record, ok) => expect(sameRecord(record, 'rec-1')).toBe(ok))

  test('detail lines skip empty values', () => {
    const row = { id: 'rec-1', recordKind: 'financial-record', date: '2026-03-01', title: 't', subtitle: '', amount: 1, status: 'pending', tone: 'warn', remark: '' } as FinanceRow
    expect(detailLines(row).map((l) => l.label)).toEqual(['单据编号', '业务日期', '状态'])
  })
})

describe('voucher printing', () => {
  afterEach(() => vi.unstubAllGlobals())

  test.each([
    ['a4', 'A4 landscape', '297mm', '12mm 12mm 12mm 25mm', '260mm', '182mm'],
    ['a5', 'A5 landscape', '210mm', '10mm 10mm 10mm 20mm', '180mm', '124mm'],
  ] as const)('%s: page, inset and voucher size', (paper, page, width, inset, vw, vh) => {
    const css = printStyle(paper)
    expect(css).toContain(`size: ${page}; margin: 0`)
    expect(css).toContain(`width: ${width}`)
    expect(css).toContain(inset)
    expect(css).toContain(`width: ${vw}; min-height: ${vh}`)
  })

  test('the style and class are on while the print dialog is open and gone after; a failing dialog is reported', async () => {
    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => setTimeout(cb, 0))
    let during = ''
    const ok = await printVoucher('a5', () => {
      during = `${document.body.classList.contains(PRINT_CLASS)}|${document.querySelector('style[data-finance-voucher-print]')?.textContent?.includes('A5') ?? false}`
    })
    expect([ok, during]).toEqual([true, 'true|true'])
    expect(document.body.classList.contains(PRINT_CLASS)).toBe(false)
    expect(document.querySelector('style[data-finance-voucher-print]')).toBeNull()
    expect(await printVoucher('a4', () => { throw new Error('no printer') })).toBe(false)
    expect(document.body.classList.contains(PRINT_CLASS)).toBe(false)
  })
})
