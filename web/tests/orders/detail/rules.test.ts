// The order detail's readers: label tables, masks, account lines from objects and JSON text,
// lists as JSON text, fee packages from the items, the receipt's values and the page-print block.
import { describe, expect, test } from 'vitest'
import { businessDateTime } from '../../../core/utils/dates'
import { buildReceiptText, normalizeReceiptPrintSettings } from '../../../enterprise/receiptPrint'
import {
  accountLine,
  collectionText,
  couponFields,
  detailDate,
  detailList,
  feeFields,
  maskIdNumber,
  maskMobile,
  orderInfoFields,
  orderStatusText,
  orderTypeText,
  packageRows,
  pagePrintBlock,
  paymentMethodText,
  paymentRows,
  receiptValues,
  refundMethodText,
  refundRows,
  refundStatusText,
  relationText,
  touristRows,
  TEXT_NO_ACCOUNT,
} from '../../../orders/detail/rules'
import { inTimeZone } from '../../helpers/timeZone'

describe('labels', () => {
  test.each([
    // the order list's label where it names the code, so the detail and its header say the same
    [orderStatusText, 'pending', '预留'],
    [orderStatusText, 'PAID', '已付全款'],
    [orderStatusText, 'revoked', '已取消'],
    [orderStatusText, 'PARTIALLY_PAID', '部分收款'],
    [orderStatusText, 'canceled', '已取消'],
    [orderStatusText, 'on_hold', 'on_hold'],
    [orderStatusText, '  ', '-'],
    [paymentMethodText, 'balance_mixed', '余额 + 其他方式'],
    [paymentMethodText, 'Bank', '银行转账'],
    [refundMethodText, 'original_route', '原路退回'],
    [refundStatusText, 'approved', '待退款'],
    [relationText, 'daughter', '女儿'],
    [relationText, '家属', '家属'],
    [orderTypeText, 'RESERVATION', '预留订单'],
    [orderTypeText, 'offline', '线下补录订单'],
    [orderTypeText, '', '-'],
  ] as const)('%o(%s) is %s', (label, value, expected) => {
    expect(label(value)).toBe(expected)
  })

  test('collection reads payment_status before collection_status', () => {
    expect(collectionText({ payment_status: 'full_paid', collection_status: 'unpaid' })).toBe('已收全款')
    expect(collectionText({ collection_status: 'deposit' })).toBe('已登记定金')
    expect(collectionText({})).toBe('-')
  })
})

describe('masks', () => {
  test.each([
    ['11010519850112345X', '110105********345X'],
    ['110105850112345', '110105********2345'],
    ['11010519850112345Y', '11010519850112345Y'],
    ['', '-'],
  ])('identity %s shows %s', (value, shown) => expect(maskIdNumber(value)).toBe(shown))

  test.each([
    ['13812345678', '138****5678'],
    ['23812345678', '23812345678'],
    ['1381234567', '1381234567'],
  ])('mobile %s shows %s', (value, shown) => expect(maskMobile(value)).toBe(shown))
})

describe('account lines', () => {
  test.each([
    ['JSON text with bank and 16 digits', '{"bank_name":"招商银行","account_no":"6225880112345678"}', '', '招商银行 · 6225 **** **** 5678'],
    ['alias, holder, masked number', { alias: '基本户', holder_name: '青禾', masked_account_no: '1900****2301' }, '', '基本户 · 青禾 · 1900****2301'],
    ['account_name serves as alias and holder', { account_name: '门店', account_last4: '2301' }, '', '门店 · 门店 · 2301'],
    ['short digits unmasked', { account_number: '1234567' }, '', '1234567'],
    ['no part: the fallback id', { bank_name: ' ' }, 'acc-1', 'acc-1'],
    ['bad JSON text and no id', '{bank', '', TEXT_NO_ACCOUNT],
  ])('%s', (_, account, fallback, line) => expect(accountLine(account, fallback)).toBe(line))

  test('payments read the snapshot, then the account, then its id; refunds their own fallbacks', () => {
    const [snap, plain, idOnly] = paymentRows({
      payments: [
        { receiving_account_snapshot: '{"bank":"农行"}', receiving_account: { bank: '工行' } },
        { receiving_account: { bank: '工行' } },
        { receiving_account_id: 'ra-9' },
      ],
    })
    expect([snap!.account, plain!.account, idOnly!.account]).toEqual(['农行', '工行', 'ra-9'])
    const refunds = refundRows({ refunds: [{ payment_account_id: 'pa-1', requested_payment_account_id: 'rq-1' }, { requested_payment_account_id: 'rq-1' }, {}] })
    expect(refunds.map((r) => r.account)).toEqual(['pa-1', 'rq-1', TEXT_NO_ACCOUNT])
  })
})

describe('sections and tabs', () => {
  const order = {
    order_no: 'TO1', status: 'completed', customer_name: '王芳', contact_phone: '13812345678', departure_date: '2026-05-01T00:00:00Z',
    created_at: '2026-04-01T08:09:10.123Z', total_amount: 12800, paid_amount: '1280.5', payment_method: '',
    payments: JSON.stringify([{ payment_method: 'wechat', amount: 1280.5, payment_date: '', created_at: '2026-04-02T10:00:00Z', status: 'pending', finance_sync_status: 'synced' }, 'junk']),
    tourists: [{ name: '王芳', gender: 'female', relation: 'self', tourist_type: 'adult', id_card: '11010519850112345X', passport_no: 'E1234567', phone: '13812345678', tourist_price: 0 }],
    need_vehicle: 'true',
    coupon_code: '-',
    coupon_discount: 0,
  }

  test('the information and fee fields', () => {
    const info = Object.fromEntries(orderInfoFields(order).map((f) => [f.label, f.value]))
    expect(info).toMatchObject({ 订单状态: '已完成', 联系人: '王芳', 出行日期: '2026-05-01', 返程日期: '-', 下单时间: '2026-04-01 16:09:10', 所属门店: '-' })
    const fees = Object.fromEntries(feeFields(order).map((f) => [f.label, f.value]))
    // no method on the order: the first payment's
    expect(fees).toMatchObject({ 订单总额: '￥12,800.00', 已登记收款: '￥1,280.50', 支付方式: '微信支付', 是否派车: '是', 订单类型: '-' })
    expect(couponFields(order)[0]!.value).toBe('无')
    expect(couponFields({ coupon_discount: '5' })[0]!.value).toBe('已使用')
  })

  test('rows: only plain objects; tourists masked, passports shown; payments from JSON text', () => {
    expect(detailList('[1, null, {"a": 1}, []]')).toEqual([{ a: 1 }])
    expect(touristRows(order)[0]).toMatchObject({ gender: '女', relation: '本人', type: '成人', id_card: '110105********345X', passport: 'E1234567', phone: '138****5678', price: '￥0.00', remark: '-' })
    expect(paymentRows(order)).toEqual([
      { date: '2026-04-02 18:00:00', amount: '￥1,280.50', method: '微信支付', receipt: '-', account: TEXT_NO_ACCOUNT, status: '待财务确认', sync: '已同步', remark: '-' },
    ])
  })

  test('fee packages: the selected ones, else those of the items', () => {
    expect(packageRows({ selected_fee_packages: [{ title: '接送', unit_price: 50 }], items: [{ type: 'fee_package', name: 'x' }] })).toEqual([
      { name: '接送', content: '-', price: '￥50.00', quantity: '1', amount: '￥50.00' },
    ])
    expect(
      packageRows({
        items: [
          { type: 'tour', name: '线路', amount: 1 },
          { type: 'fee_package', name: '保险', remark: '意外险', unit_price: 20, quantity: 3, total_amount: 60 },
          { selected_fee_packages: '[{"package_name":"门票","price":"80","amount":160,"quantity":2}]' },
        ],
      }),
    ).toEqual([
      { name: '保险', content: '意外险', price: '￥20.00', quantity: '3', amount: '￥60.00' },
      { name: '门票', content: '-', price: '￥80.00', quantity: '2', amount: '￥160.00' },
    ])
  })
})

describe('the receipt', () => {
  test('values from an order and the enterprise; the name falls back when the information is missing', () => {
    const order = {
      order_no: 'TO1', status: 'paid', contact_person: '王芳', contact_phone: '138', route_name: '云南', departure_date: '2026-05-01T08:00',
      tourists: '[{},{}]', creator_name: '李', payment_status: 'partial', total_amount: 1000, paid_amount: 200, store_name_snapshot: '朝阳店',
    }
    expect(receiptValues(order, { short_name: '青禾', phone: '010', address: '北京' }, '2026-05-01 10:00:00')).toEqual({
      enterprise_name: '青禾', enterprise_phone: '010', enterprise_address: '北京', order_no: 'TO1', order_status: '已付全款',
      customer_name: '王芳', customer_phone: '138', product_name: '云南', departure_date: '2026-05-01', tourist_count: '2 位',
      sales_name: '李', collection_status: '部分收款', total_amount: '￥1,000.00', paid_amount: '￥200.00', outstanding_amount: '￥800.00',
      printed_at: '2026-05-01 10:00:00',
    })
    const bare = receiptValues({ quantity: 3, remaining_amount: '0', total_amount: 10 }, {}, '')
    expect(bare).toMatchObject({ enterprise_name: '青禾智能管理系统', enterprise_phone: '-', tourist_count: '3 位', outstanding_amount: '￥0.00', printed_at: '-' })
    expect(receiptValues({ store_name_snapshot: '朝阳店' }, {}, 'x').enterprise_name).toBe('朝阳店')
    // the values go through the layout as they are
    expect(buildReceiptText(normalizeReceiptPrintSettings({}), bare)).toContain('青禾智能管理系统')
  })

  test('the print moment is the agency\'s clock', () => {
    expect(inTimeZone('America/New_York', () => businessDateTime(new Date('2026-01-01T19:04:05Z')))).toBe('2026-01-02 03:04:05')
    // a date the service sends as an instant is the agency's date
    expect(inTimeZone('America/New_York', () => [detailDate('2026-12-16T17:30:00Z'), detailDate('2026-12-16'), detailDate('')])).toEqual(['2026-12-17', '2026-12-16', '-'])
  })

  test('the page-print block shows only what the show flags allow, with the edited labels', () => {
    const values = receiptValues({ order_no: 'TO1', total_amount: 5 }, { name: '青禾' }, '2026-01-01 00:00:00')
    const all = pagePrintBlock({}, values)
    expect(all).toMatchObject({ title: '订单收款小票', enterpriseName: '青禾', footer: '请妥善保管本小票' })
    expect(all.lines.map((l) => l.key)).toEqual([
      'order_no', 'order_status', 'customer_name', 'customer_phone', 'product_name', 'departure_date', 'tourist_count', 'sales_name',
      'collection_status', 'total_amount', 'paid_amount', 'outstanding_amount', 'enterprise_phone', 'enterprise_address', 'printed_at',
    ])
    const some = pagePrintBlock(
      { show_enterprise_name: false, show_customer_phone: false, show_printed_at: false, fields: [{ id: 'order_no', label: '单号' }] },
      values,
    )
    expect(some.enterpriseName).toBe('')
    expect(some.lines.map((l) => l.key)).not.toContain('customer_phone')
    expect(some.lines.map((l) => l.key)).not.toContain('printed_at')
    expect(some.lines[0]).toEqual({ key: 'order_no', label: '单号', value: 'TO1' })
  })
})
