// Batch orders: CSV cells, spreadsheet files (a real workbook written with
// exceljs), the header row by score, customer matching, the request body,
// and which rows a retry sends with which keys.
import ExcelJS from 'exceljs'
import { describe, expect, test } from 'vitest'
import { batchBody, mergeResults, rowIdempotencyKey, rowsToSend, TEXT_NO_REASON, TEXT_PACKAGES_CHANGED, type BatchCommon, type BatchContext, type BatchRow, type BatchTourist, type TouristType } from '../../orders/batch/body'
import { findHeader, importItems, importSummary, matchItem, matchItems, normaliseHeader, TEXT_NO_IDENTITY_COLUMN, TEXT_NO_NAME_COLUMN, type ImportItem } from '../../orders/batch/importing'
import { batchPackages, batchPriceOptions, priceBatchTourist, retypeBatchTourist } from '../../orders/batch/pricing'
import { parseCsv, readSpreadsheet, TEXT_NO_ROWS, TEXT_OLD_XLS, TEXT_TEMP_FILE, TEXT_UNSUPPORTED } from '../../core/utils/sheet'

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- request bodies read loosely in assertions
type Doc = Record<string, any>

const file = (name: string, bytes: ArrayBuffer | Uint8Array | string) => ({
  name,
  arrayBuffer: async () => (typeof bytes === 'string' ? new TextEncoder().encode(bytes).buffer : bytes instanceof Uint8Array ? bytes.slice().buffer : bytes),
})

describe('reading spreadsheets', () => {
  test.each([
    ['a,b\r\nc,d', [['a', 'b'], ['c', 'd']]],
    ['\ufeff"x, y","say ""hi"""\n"two\nlines",z\n', [['x, y', 'say "hi"'], ['two\nlines', 'z']]],
    ['a\rb\r\n\r\nc', [['a'], ['b'], [''], ['c']]],
    ['a,,', [['a', '', '']]],
  ])('csv %j', (text, rows) => {
    expect(parseCsv(text)).toEqual(rows)
  })

  test.each([
    ['~$名单.xlsx', TEXT_TEMP_FILE],
    ['名单.xls', TEXT_OLD_XLS],
    ['名单.txt', TEXT_UNSUPPORTED],
    ['空.csv', TEXT_NO_ROWS],
  ])('%s is refused', async (name, message) => {
    await expect(readSpreadsheet(file(name, name === '空.csv' ? ' , \n,\n' : 'x'))).rejects.toThrow(message)
  })

  test('the first sheet of a workbook: text cells, dates as ISO dates, empty rows dropped', async () => {
    const book = new ExcelJS.Workbook()
    const sheet = book.addWorksheet('名单')
    sheet.addRow(['姓名', '身份证号', '出生日期', '人数'])
    sheet.addRow([])
    sheet.addRow([' 张三 ', '110101199003071234', new Date(Date.UTC(1990, 2, 7)), 2])
    book.addWorksheet('其它').addRow(['不读'])
    const bytes = new Uint8Array(await book.xlsx.writeBuffer())
    expect(await readSpreadsheet(file('名单.XLSX', bytes))).toEqual([
      ['姓名', '身份证号', '出生日期', '人数'],
      ['张三', '110101199003071234', '1990-03-07', '2'],
    ])
  })
})

describe('importing customers', () => {
  test.each([
    ['\ufeff 身份证号（必填）', '身份证号'],
    ['*客户姓名：', '客户姓名'],
    ['手机 [选填]', '手机'],
    ['证件号【护照亦可】', '证件号'],
  ])('header %j reads %s', (cell, key) => {
    expect(normaliseHeader(cell)).toBe(key)
  })

  test('a title line above the headers: the second row wins; missing columns are named', () => {
    const rows = [['2026 春季团报名表'], ['姓名', '身份证号(必填)', '手机'], ['李四', '110101199001011234', '+86 139-0000-1234']]
    expect(findHeader(rows)).toEqual({ index: 1, columns: { name: 0, identity: 1, phone: 2 } })
    expect(importItems(rows)).toEqual([{ name: '李四', identity: '110101199001011234', phone: '13900001234', remark: '' }])
    expect(() => importItems([['手机', '身份证']])).toThrow(TEXT_NO_NAME_COLUMN)
    expect(() => importItems([['姓名', '手机']])).toThrow(TEXT_NO_IDENTITY_COLUMN)
  })

  const item = (over: Partial<ImportItem>): ImportItem => ({ name: '王五', identity: '', phone: '', remark: '', ...over })
  const a = { customer_id: 'a', name: '王五', phone: '13900000001', id_card: '110101199001011111' }
  const b = { customer_id: 'b', name: '王五', phone: '13900000002', id_card: '' }
  const c = { customer_id: 'c', name: '赵六', phone: '13900000002', passport: 'E1234567' }
  test.each([
    ['identity wins over another phone', item({ identity: '110101-19900101-1111', phone: '13900000002' }), [a, b, c], 'matched', 'a', '按证件号匹配'],
    ['passport, upper-cased', item({ name: '赵六', identity: 'e1234567' }), [c], 'matched', 'c', '按证件号匹配'],
    ['two with the identity', item({ identity: '110101199001011111' }), [a, { ...b, id_card: '110101199001011111' }], 'conflict', null, '证件号匹配到多位客户，请手动选择'],
    ['one phone, no identity', item({ phone: '13900000001' }), [a], 'matched', 'a', '按手机号匹配'],
    ['one phone, another identity', item({ phone: '13900000001', identity: '110101199009099999' }), [a], 'new', null, '手机号相同但证件号不一致，按新客户处理'],
    ['phone shared: the name decides', item({ name: '赵六', phone: '13900000002' }), [b, c], 'matched', 'c', '按客户名匹配'],
    ['one name, another identity', item({ identity: '110101199009099999' }), [a], 'new', null, '客户名相同但证件号不一致，按新客户处理'],
    ['two names', item({}), [a, b], 'conflict', null, '客户名匹配到多位客户，请手动选择'],
    ['nobody', item({ name: '新人' }), [], 'new', null, '未匹配到已有客户'],
  ])('%s', (_, it, found, kind, id, reason) => {
    const match = matchItem(it, found)
    expect([match.kind, match.customer?.customer_id ?? null, match.reason]).toEqual([kind, id, reason])
  })

  test('each field and value is asked once per import; the summary counts', async () => {
    const asked: string[] = []
    const matches = await matchItems([item({ phone: '13900000001' }), item({ phone: '13900000001' }), item({ name: '新人' })], async (field, value) => {
      asked.push(`${field}:${value}`)
      return field === 'phone' && value === '13900000001' ? [a] : []
    })
    expect(asked).toEqual(['phone:13900000001', 'name:王五', 'name:新人'])
    expect(importSummary(matches)).toMatchObject({ total: 3, matched: 2, created: 1, conflicts: 0, message: '已导入 3 行，匹配已有 2 行，新客户 1 行' })
    expect(importSummary([...matches, matchItem(item({}), [a, b])]).message).toBe('已导入 4 行，其中 1 行需要人工确认客户')
  })
})

describe('the batch request', () => {
  const tourist = (name: string, type: BatchTourist['type'], price: number, option: string, label: string): BatchTourist => ({
    tourist_key: `t-${name}`, name, phone: '', id_card: '', type, tourist_price_option_id: option, tourist_price_label: label, tourist_price: price, tourist_cost_price: price / 2,
  })
  const row = (key: string, over: Partial<BatchRow> = {}): BatchRow => ({
    row_key: key, customer_mode: 'new', customer_id: '', customer_name: `客户${key}`, contact_phone: '13900000000', identity_no: '110101199001011234',
    needs_customer_confirmation: false, remark: '', custom_settlement_amount: 0, deposit_amount: 0, deposit_ticket_no: '', group_fee_ticket_no: '',
    coupon_code: '', selected_fee_package_ids: [], tourists: [tourist('甲', 'adult', 1999.995, 'departure-adult', '成人团期价 ￥2,000.00')], ...over,
  })
  const common: BatchCommon = {
    order_type: 'confirmed', product_id: 'p1', departure_id: 'd1', product_name: '', destination: '', departure_date: '', order_date: '2026-12-16',
    collection_status: 'full', payment_method: 'wechat', handler_id: 'h1',
  }
  const context: BatchContext = {
    route: { title: '大理双飞', destination: '云南' },
    departure: { departureDate: '2027-01-10', returnDate: '2027-01-15', productName: '大理双飞 6 日' },
    options: [
      { value: 'departure-adult', label: '成人团期价 ￥2,000.00', price: 2000, settlement: 1000, source: 'departure', touristType: 'adult', backendPriceOptionID: '' },
      { value: 'po-1', label: '儿童占床', price: 800, settlement: 400, source: 'product', touristType: 'child', backendPriceOptionID: 'po-1' },
    ],
    packages: [{ id: 'pk', name: '温泉', price: 168 }],
    coupons: (id) => (id === 'c1' ? [{ coupon_code: 'Q1', coupon_type: 'fixed', discount_value: 100, min_order_amount: 1000 }] : []),
  }

  test('three tourists with a package: listed on the first line only, counted once; coupon off; full collection pays the total', () => {
    const r = row('r1', {
      customer_mode: 'existing', customer_id: 'c1', coupon_code: 'Q1', selected_fee_package_ids: ['pk'],
      tourists: [tourist('甲', 'adult', 2000, 'departure-adult', '成人团期价 ￥2,000.00'), tourist('乙', 'child', 800, 'po-1', '儿童占床'), tourist('丙', 'adult', 2000, 'departure-adult', '成人团期价 ￥2,000.00')],
    })
    const body = batchBody(common, [{ row: r, position: 3 }], context)
    expect(body.common).toEqual({
      order_date: '2026-12-16', departure_date: '2027-01-10', return_date: '2027-01-15', handler_id: 'h1', product_id: 'p1', departure_id: 'd1',
      product_name: '大理双飞 6 日', destination: '云南', order_type: 'confirmed', status: 'pending', payment_method: 'wechat',
    })
    const [sent] = body.rows as Doc[]
    expect(sent).toMatchObject({
      client_row_no: 3, idempotency_key: 'desktop-batch-order:r1', customer_id: 'c1', total_amount: 4868, coupon_code: 'Q1', coupon_discount: 100,
      paid_amount: 4868, deposit_amount: 0, adult_count: 2, child_count: 1, baby_count: 0,
    })
    expect(sent!.items.map((i: Doc) => i.selected_fee_packages.length)).toEqual([1, 0, 0])
    expect(sent!.items[1]).toMatchObject({ name: '大理双飞 6 日（儿童占床）', product_id: 'p1', price_option_id: 'po-1', price_option_snapshot: { source: 'product', tourist_type: 'child', price: 800, settlement_price: 400 } })
    expect(sent!.items[0]).not.toHaveProperty('price_option_id')
    expect(sent!.tourists.map((t: Doc) => t.relation)).toEqual(['self', 'other', 'other'])
  })

  test('money by m(x); offline rows have no route, coupon or product id; a package no longer offered stops it', () => {
    const offline: BatchCommon = { ...common, order_type: 'offline_adjustment', product_name: ' 自组团 ', destination: '桂林', departure_date: '2027-02-01', collection_status: 'deposit' }
    const body = batchBody(offline, [{ row: row('r2', { deposit_amount: 300.005, custom_settlement_amount: 1200.004, coupon_code: 'Q1' }), position: 1 }], context)
    expect(body.common).toEqual({ order_date: '2026-12-16', departure_date: '2027-02-01', handler_id: 'h1', product_name: '自组团', destination: '桂林', order_type: 'offline_adjustment', status: 'pending', payment_method: 'wechat' })
    expect(body.rows).toMatchObject([{ total_amount: 2000, paid_amount: 300.01, deposit_amount: 300.01, cost_amount: 1200, coupon_code: '', coupon_discount: 0 }])
    expect((body.rows as Doc[])[0]!.items[0]).not.toHaveProperty('product_id')
    expect(() => batchBody(common, [{ row: row('r3', { selected_fee_package_ids: ['gone'] }), position: 1 }], context)).toThrow(TEXT_PACKAGES_CHANGED)
  })

  test('after a partial failure a retry sends only the failed rows with their keys; a full submission sends no succeeded row', () => {
    const rows = [row('a'), row('b'), row('c')]
    const first = rowsToSend(rows, [], false)
    expect(first.map((x) => [x.row.row_key, x.position])).toEqual([['a', 1], ['b', 2], ['c', 3]])
    const answer = { rows: [{ client_row_no: 1, success: true, order_id: 'o1', order_no: 'TO1' }, { client_row_no: 2, success: false, error_message: '团期余位不足' }, 'junk'] }
    const results = mergeResults([], first, answer)
    expect(results.map((r) => [r.row_key, r.success, r.error_message])).toEqual([['a', true, ''], ['b', false, '团期余位不足'], ['c', false, TEXT_NO_REASON]])
    const retry = rowsToSend(rows, results, true)
    expect(retry.map((x) => rowIdempotencyKey(x.row))).toEqual(['desktop-batch-order:b', 'desktop-batch-order:c'])
    expect(rowsToSend(rows, results, false).map((x) => x.row.row_key)).toEqual(['b', 'c'])
    const again = mergeResults(results, retry, { rows: [{ client_row_no: 2, success: true, order_id: 'o2', order_no: 'TO2' }, { client_row_no: 3, success: true, order_id: 'o3', order_no: 'TO3' }] })
    expect(again.map((r) => r.order_no)).toEqual(['TO1', 'TO2', 'TO3'])
    expect(rowsToSend(rows, again, true)).toEqual([])
  })
})

describe('batch prices', () => {
  const t = (type: TouristType, over: Partial<BatchTourist> = {}): BatchTourist => ({
    tourist_key: 'k', name: 'x', phone: '', id_card: '', type, tourist_price_option_id: '', tourist_price_label: '', tourist_price: 0, tourist_cost_price: 0, ...over,
  })
  const route = {
    adult_price: 3000,
    price_options: [{ price_option_id: 'po-c', description: '儿童不占床', price: 900, settlement_price: 500 }, { description: '无编号', price: 1 }],
    optional_fee_packages: [{ package_id: 'pk', name: '温泉', price: 168 }, { name: '自费', price: 0 }, { name: '坏的', price: -1 }, { id: 'x', name: '无价' }],
  }
  const departure = { tradePriceAdult: 0, adult_price: 2999.5, costAdultPrice: 2000, childPrice: 1500, baby_price: 0 }

  test('departure prices per type, then the route options with real ids, then 手动输入; offline only 手动输入', () => {
    expect(batchPriceOptions(route, departure, false).map((o) => [o.value, o.label, o.price, o.settlement, o.source, o.backendPriceOptionID])).toEqual([
      ['departure-adult', '成人团期价 ￥2,999.50', 2999.5, 2000, 'departure', ''],
      ['departure-child', '儿童团期价 ￥1,500.00', 1500, 0, 'departure', ''],
      ['departure-baby', '婴儿团期价 ￥0.00', 0, 0, 'departure', ''],
      ['po-c', '儿童不占床 ￥900.00', 900, 500, 'product', 'po-c'],
      ['manual', '手动输入', 0, 0, 'manual', ''],
    ])
    expect(batchPriceOptions(route, departure, true).map((o) => o.value)).toEqual(['manual'])
    expect(batchPackages(route)).toEqual([{ id: 'pk', name: '温泉', price: 168, label: '温泉 ￥168.00' }, { id: '自费', name: '自费', price: 0, label: '自费 ￥0.00' }])
  })

  test.each([
    ['adult takes its type', t('adult'), 'departure-adult', 2999.5, 2000],
    ['a child keeps a route option', t('child', { tourist_price_option_id: 'po-c' }), 'po-c', 900, 500],
    ['an adult on a child option moves to its type', t('adult', { tourist_price_option_id: 'departure-child' }), 'departure-adult', 2999.5, 2000],
    ['manual keeps its typed price', t('adult', { tourist_price_option_id: 'manual', tourist_price: 1234.567 }), 'manual', 1234.57, 0],
  ])('%s', (_, tourist, option, price, cost) => {
    const priced = priceBatchTourist(tourist, batchPriceOptions(route, departure, false))
    expect([priced.tourist_price_option_id, priced.tourist_price, priced.tourist_cost_price]).toEqual([option, price, cost])
  })

  test('without a departure price for the type: a route option named for it, else 手动输入; retyping a manual tourist keeps it manual', () => {
    const options = batchPriceOptions(route, { adult_price: 2000 }, false)
    expect(priceBatchTourist(t('child'), options).tourist_price_option_id).toBe('po-c')
    expect(priceBatchTourist(t('baby'), options).tourist_price_option_id).toBe('manual')
    const manual = t('adult', { tourist_price_option_id: 'manual', tourist_price: 10 })
    expect(retypeBatchTourist(manual, 'child', options)).toMatchObject({ type: 'child', tourist_price_option_id: 'manual', tourist_price: 10 })
    expect(retypeBatchTourist(priceBatchTourist(t('adult'), options), 'child', options).tourist_price_option_id).toBe('po-c')
  })
})
