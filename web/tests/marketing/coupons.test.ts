// The coupons page: its rules as tables, and the page's state against the stand-in.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { configureApiClient } from '../../core/api/client'
import { couponsApi } from '../../marketing/api'
import CatalogRemoteSelect from '../../marketing/components/CatalogRemoteSelect.vue'
import { dialogProblem, estimateText, giftDistributionKey, windowDistribution, windowPackageIssue } from '../../marketing/coupons/distribution'
import {
  batchActionModel, batchBody, batchFormFromValues, batchFormOf, batchProblem, emptyBatchForm, giftBody, giftFormOf, giftProblem, newPackageItem, packageBody, packageFormOf,
  packageProblem, switchedDiscount, type BatchForm,
} from '../../marketing/coupons/forms'
import {
  applicableIDs, batchDetailPayload, batchRow, customerLabel, customerOrScope, dateTimeText, descriptionText, exportText, giftRow, issuedCouponRow, listPlan, packageRow,
  recordRow, rowActions, ruleText, statusColour, statusLabel, typeLabel,
} from '../../marketing/coupons/rules'
import { useCouponPage } from '../../marketing/coupons/useCouponPage'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled, waitUntil } from '../helpers/wait'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

const UUID = '3f2b8c1e-9a4d-4e6f-8b2a-1c3d5e7f9a0b'

describe('coupon rows and labels', () => {
  test('a batch: ids, numbers, dates, rules, applicable ids in order without repeats', () => {
    const row = batchRow({
      batch_id: 'b1', name: '满减', type: 'fixed', total_count: '10', claimed_count: 12, start_date: '2026-05-01T00:00:00+08:00', end_date: '',
      applicable_products: [' p1 ', ''], applicable_routes: ['p1', 'p2'], rules: { scope: '指定线路', description: '说明', route_ids: ['p3'] },
    })
    expect(row).toMatchObject({ id: 'b1', tab: 'coupons', coupon_name: '满减', total_count: 10, available_count: 0, stock: 10, valid_period: '2026-05-01', status: 'active', scope: '指定线路', description: '说明' })
    expect(applicableIDs(row)).toEqual(['p1', 'p2', 'p3'])
  })
  test('the other kinds', () => {
    expect(issuedCouponRow({ coupon_id: 'c1', customer_id: 'u1', batch: { batch_name: '券', type: 'percentage' } })).toMatchObject({ id: 'c1', coupon_name: '券', coupon_type: 'percentage', customer_name: 'u1', status: 'available' })
    expect(giftRow({ gift_id: 'g1', name: '杯', type: 'physical', stock_count: 4, claim_end_at: '2026-06-30T00:00:00+08:00' })).toMatchObject({ id: 'g1', gift_name: '杯', stock: 4, available_count: 4, claim_end_at: '2026-06-30' })
    const pkg = packageRow({ package_id: 'k1', name: '包', max_issue_count: 0, items: [{ item_id: 'i1', item_type: 'gift', item_uuid: 'g1', item_name: '杯' }, { item_type: 'x', quantity: 3, sort_order: 2 }] })
    expect(pkg).toMatchObject({ id: 'k1', package_type: '券包', customer_limit: 1, available_count: 2 })
    expect('max_issue_count' in pkg).toBe(false)
    expect(pkg.package_items).toEqual([{ id: 'i1', item_type: 'gift', item_id: 'g1', item_name: '杯', quantity: 1, sort: 0 }, { id: '', item_type: 'coupon', item_id: '', item_name: '', quantity: 3, sort: 2 }])
    expect(packageRow({ package_id: 'k2', item_count: 5, items: [] }).available_count).toBe(5)
  })
  test.each<[string, Record<string, unknown>, 'issue-records' | 'usage-records', Record<string, unknown>]>([
    ['a gift issue', { record_id: 'r1', record_type: 'gift' }, 'issue-records', { record_type: '礼品', status: 'pending' }],
    ['a coupon issue', { record_id: 'r2', record_type: 'coupon' }, 'issue-records', { record_type: '优惠券', status: 'claimed' }],
    ['a package issue', { record_id: 'r3', record_type: 'package', status: 'cancelled' }, 'issue-records', { record_type: '券包', status: 'cancelled' }],
    ['a gift collected', { record_id: 'r4', record_type: 'GIFT' }, 'usage-records', { record_type: '礼品', status: 'redeemed' }],
    ['a coupon used', { record_id: 'r5', quantity: '2', customer_id: 'u1' }, 'usage-records', { record_type: '优惠券', status: 'used', quantity: 2, customer_name: 'u1' }],
  ])('record: %s', (_n, server, tab, out) => {
    expect(recordRow(server, tab)).toMatchObject({ tab, ...out })
  })
  test.each<[Record<string, unknown>, string]>([
    [{ coupon_type: 'PERCENT' }, '折扣券'], [{ gift_type: 'virtual' }, '虚拟礼品'], [{ package_type: '券包' }, '券包'], [{ record_type: '礼品' }, '礼品'], [{ category: 'usage' }, '使用记录'],
    [{ coupon_type: '限时券' }, '限时券'], [{}, '-'],
  ])('type label of %j is %s', (row, label) => {
    expect(typeLabel(row)).toBe(label)
  })
  test.each<[Record<string, unknown>, string, string]>([
    [{ tab: 'gifts', status: 'active' }, '可领取', ''], [{ tab: 'gifts', status: 'sold_out' }, '待补货', 'warning'], [{ tab: 'packages', status: 'active' }, '启用中', 'success'],
    [{ tab: 'packages', status: 'inactive' }, '已停用', 'info'], [{ tab: 'coupons', status: 'pending' }, '待审核', 'warning'], [{ tab: 'issue-records', status: 'cancelled' }, '已撤销', 'info'],
    [{ tab: 'usage-records', status: 'completed' }, '已核销', 'success'], [{ tab: 'coupons', status: 'odd' }, 'odd', ''], [{ tab: 'coupons' }, '-', ''],
  ])('status of %j reads %s', (row, label, colour) => {
    expect([statusLabel(row), statusColour(statusLabel(row))]).toEqual([label, colour])
  })
  test.each<[string, Record<string, unknown>, string]>([
    ['a plain description', { tab: 'gifts', description: ' 会员专享 ' }, '会员专享'],
    ['a description holding a record id, on a batch', { tab: 'coupons', description: `批次 ${UUID}`, applicable_products: ['p1'] }, '适用范围：指定线路'],
    ['the subtitle', { tab: 'gifts', subtitle: '副标题' }, '副标题'],
    ['a record id elsewhere', { tab: 'gifts', description: UUID }, '-'],
    ['a batch without one', { tab: 'coupons' }, '适用范围：全部线路'],
    ['not a version 1-5 id', { tab: 'gifts', description: '3f2b8c1e-9a4d-6e6f-8b2a-1c3d5e7f9a0b' }, '3f2b8c1e-9a4d-6e6f-8b2a-1c3d5e7f9a0b'],
  ])('description: %s', (_n, row, out) => {
    expect(descriptionText(row)).toBe(out)
  })
  test('customer or scope column', () => {
    const labels = new Map([['u1', '张三（13800000000）']])
    expect(customerOrScope({ tab: 'coupons', applicable_routes: ['p1'] }, labels)).toBe('指定线路')
    expect(customerOrScope({ tab: 'issue-records', customer_id: 'u1' }, labels)).toBe('张三（13800000000）')
    expect(customerOrScope({ tab: 'issue-records', customer_id: 'u2', claim_scene: '门店' }, labels)).toBe('门店')
    expect(customerOrScope({ tab: 'issue-records' }, labels)).toBe('-')
    expect([customerLabel({ customer_name: '李四', phone: '139' }), customerLabel({ name: '王五' }), customerLabel({})]).toEqual(['李四（139）', '王五', '未命名客户'])
  })
  test.each<[unknown, string]>([
    ['', '-'], ['2026-05-01', '2026-05-01'], ['2026-05-01T16:30:00Z', '2026-05-02 00:30:00'], ['2026-05-01 至 2026-05-31T20:00:00Z', '2026-05-01 至 2026-06-01 04:00:00'], ['不详', '不详'],
  ])('date-time %j shows %s (in Shanghai whatever the machine zone)', (v, out) => {
    expect(dateTimeText(v)).toBe(out)
  })
  test.each<[Record<string, unknown>, string]>([
    [{ coupon_type: 'percentage', discount_value: 0.85 }, '8.5 折'], [{ coupon_type: 'percentage', discount_value: 0.8 }, '8 折'], [{ coupon_type: 'fixed', discount_value: 1200 }, '￥1,200.00'],
  ])('rule text %j', (row, out) => {
    expect(ruleText(row)).toBe(out)
  })
  test('row actions by kind, state and right', () => {
    const all = () => true
    const none = () => false
    expect(rowActions(batchRow({ batch_id: 'b' }), all)).toEqual(['详情', '编辑', '发放', '删除'])
    expect(rowActions(packageRow({ package_id: 'k', status: 'active' }), all)).toEqual(['详情', '编辑', '发放', '停用', '删除'])
    expect(rowActions(packageRow({ package_id: 'k', status: 'inactive', package_status_code: 'inactive' }), (c) => c === 'coupon_package.status')).toEqual(['详情', '启用'])
    expect(rowActions(recordRow({ record_id: 'r', record_type: 'package', can_cancel: true }, 'issue-records'), none)).toEqual(['详情', '撤销'])
    expect(rowActions(recordRow({ record_id: 'r', record_type: 'package', can_cancel: false }, 'issue-records'), none)).toEqual(['详情'])
    expect(rowActions(recordRow({ record_id: 'r', coupon_id: 'c', status: 'cancelled' }, 'issue-records'), none)).toEqual(['详情'])
    expect(rowActions(recordRow({ record_id: 'r', record_type: 'gift', status: 'pending' }, 'issue-records'), none)).toEqual(['详情', '领取核销'])
    expect(rowActions(issuedCouponRow({ coupon_id: 'c' }), all)).toEqual(['详情'])
  })
})

describe('list queries per tab', () => {
  const f = (over: Partial<{ keyword: string; type: string; status: string; day: string }> = {}) => ({ keyword: ' 春 ', type: '', status: '', day: '2026-05-01', ...over })
  const base = { page: 2, per_page: 20, keyword: '春', type: '', created_date: '2026-05-01', display_search: 'true' }
  test.each<[string, Parameters<typeof listPlan>[0], ReturnType<typeof f>, string, Record<string, unknown>]>([
    ['batches', { tab: 'coupons', couponSub: 'batch', giftSub: 'catalog' }, f({ type: '满减券', status: '可发放' }), 'batches', { ...base, type: '满减券', status: 'active' }],
    ['pending coupons', { tab: 'coupons', couponSub: 'pending_coupon', giftSub: 'catalog' }, f(), 'coupons', { ...base, status: 'claimed', date: '2026-05-01' }],
    ['pending coupons with a status chosen', { tab: 'coupons', couponSub: 'pending_coupon', giftSub: 'catalog' }, f({ status: '可发放' }), 'coupons', { status: '__none__' }],
    ['used coupons', { tab: 'coupons', couponSub: 'used_coupon', giftSub: 'catalog' }, f(), 'records', { action: 'use', record_type: 'coupon', date: '2026-05-01', status: '' }],
    ['gifts', { tab: 'gifts', couponSub: 'batch', giftSub: 'catalog' }, f(), 'gifts', base],
    ['gifts to collect', { tab: 'gifts', couponSub: 'batch', giftSub: 'pending_gift' }, f(), 'records', { action: 'issue', record_type: 'gift', status: 'pending' }],
    ['gifts to collect, 待领取 chosen', { tab: 'gifts', couponSub: 'batch', giftSub: 'pending_gift' }, f({ status: '待领取' }), 'records', { status: 'pending' }],
    ['gifts to collect, another status', { tab: 'gifts', couponSub: 'batch', giftSub: 'pending_gift' }, f({ status: '已核销' }), 'records', { status: '__none__' }],
    ['gifts collected', { tab: 'gifts', couponSub: 'batch', giftSub: 'redeemed_gift' }, f(), 'records', { action: 'use', record_type: 'gift' }],
    ['packages', { tab: 'packages', couponSub: 'batch', giftSub: 'catalog' }, f({ type: '实物礼品' }), 'packages', { content_type: '实物礼品', type: '实物礼品' }],
    ['issue records', { tab: 'issue-records', couponSub: 'batch', giftSub: 'catalog' }, f({ status: '已使用' }), 'records', { action: 'issue', record_type: '', status: 'used' }],
    ['usage records', { tab: 'usage-records', couponSub: 'batch', giftSub: 'catalog' }, f(), 'records', { action: 'use', record_type: '' }],
  ])('%s', (_n, view, filters, kind, query) => {
    const plan = listPlan(view, filters, 2, 20)
    expect(plan.kind).toBe(kind)
    expect(plan.query).toMatchObject(query)
  })
})

describe('export', () => {
  test('every cell guarded and quoted, LF lines, the label the table shows else the id', () => {
    const rows = [
      recordRow({ record_id: 'r1', item_name: '=HYPERLINK("x")', customer_id: 'u1', quantity: 2, status: 'pending', record_type: 'gift', created_at: '2026-05-01T16:00:00Z', operator_name: '王"海"燕' }, 'issue-records'),
      recordRow({ record_id: 'r2', item_name: '满减券', customer_id: 'u2', created_at: '2026-05-01' }, 'usage-records'),
      batchRow({ batch_id: 'b1', name: '券', total_count: 3, start_date: '2026-05-01', end_date: '2026-05-31' }),
    ]
    const out = exportText(rows, new Map([['u1', '张三（138）']]))
    expect(out.split('\n')).toEqual([
      '\ufeff"名称","类型","客户","数量","状态","有效期/时间","负责人"',
      `"'=HYPERLINK(""x"")","礼品","张三（138）","2","待审核","2026-05-02 00:00:00","王""海""燕"`,
      '"满减券","优惠券","u2","0","已使用","2026-05-01",""',
      `"券","'-","","3","可发放","2026-05-01 至 2026-05-31",""`,
    ])
  })
})

describe('batch detail window', () => {
  test('its description', () => {
    const p = batchDetailPayload(batchRow({ batch_id: 'b1', name: '九折', type: 'percentage', discount_value: 0.9, min_order_amount: 100, total_count: 1000, claimed_count: 1, rules: { description: '会员' } }))
    expect([p.pageKey, p.title, p.pageTitle, p.recordId, p.actionLabel, p.tags, p.primaryText, p.readOnly]).toEqual(['customer-coupons', '优惠券详情', '优惠券详情 九折', 'b1', '可发放', ['折扣券', '全部线路'], '关闭', true])
    expect(p.summaryFields?.map((x) => x.value)).toEqual(['折扣券', '9 折', '999'])
    expect(p.sections.map((s) => s.fields.map((x) => x.value))).toEqual([['折扣券', '9 折', '￥100.00', '全部线路'], ['1,000', '999', '-', '可发放'], ['会员']])
  })
})

describe('forms', () => {
  const ok: BatchForm = { ...emptyBatchForm(), name: '满减', discountValue: 50, minOrderAmount: 500, stock: 10, startDate: '2026-05-01', endDate: '2026-05-31' }
  test.each<[string, Partial<BatchForm>, boolean, string | null]>([
    ['complete', {}, false, null],
    ['no name', { name: ' ' }, false, '请补齐优惠券名称、库存和有效期'],
    ['no day', { endDate: '' }, false, '请补齐优惠券名称、库存和有效期'],
    ['count 0 when creating', { stock: 0 }, false, '创建数量至少为 1'],
    ['count 0 when editing', { stock: 0 }, true, null],
    ['rate 1', { type: 'percentage', discountValue: 1 }, false, '折扣率需大于 0 且小于 1，例如 0.85 表示 8.5 折'],
    ['direct amount 0', { type: 'direct', discountValue: 0 }, false, '请输入有效的直减金额'],
    ['fixed amount 0', { discountValue: 0 }, false, '请输入有效的减免金额'],
    ['fixed threshold 0', { minOrderAmount: 0 }, false, '满减券请填写订单满额条件'],
    ['direct threshold 0', { type: 'direct', minOrderAmount: 0 }, false, null],
    // what the old input rounded or raised to 0 is refused as typed
    ['a count with a fraction', { stock: 2.5 }, false, '创建数量必须是整数'],
    ['an amount of three decimals', { discountValue: 5.555 }, false, '优惠金额最多保留 2 位小数'],
    ['a negative threshold', { type: 'direct', minOrderAmount: -1 }, false, '使用门槛不能小于 0'],
    ['start after end', { startDate: '2026-06-01' }, false, '开始日期不能晚于结束日期'],
    ['specified without routes', { scopeMode: 'specified', applicableProductIDs: [' ', ''] }, false, '请选择至少一条适用线路'],
  ])('batch check: %s', (_n, over, editing, out) => {
    expect(batchProblem({ ...ok, ...over }, editing)).toBe(out)
  })
  test('batch body: counts only when creating; routes in both lists and the rules', () => {
    const f = { ...ok, name: ' 满减 ', scopeMode: 'specified' as const, applicableProductIDs: ['p1', ' p1', 'p2'], description: ' 说明 ' }
    expect(batchBody(f, false)).toEqual({
      name: '满减', type: 'fixed', discount_value: 50, min_order_amount: 500, total_count: 10, start_date: '2026-05-01', end_date: '2026-05-31', status: 'active',
      applicable_products: ['p1', 'p2'], applicable_routes: ['p1', 'p2'], rules: { scope_mode: 'specified', scope: '指定线路', applicable_products: ['p1', 'p2'], applicable_routes: ['p1', 'p2'], description: '说明' },
    })
    expect('total_count' in batchBody(f, true)).toBe(false)
    expect(batchBody({ ...f, scopeMode: 'all' }, false)).toMatchObject({ applicable_products: [], rules: { scope: '全部线路' } })
  })
  test.each<[string, Record<string, unknown>, 'all' | 'specified', string[]]>([
    ['rules say 全部线路 with no ids', { rules: { scope: '全部线路' } }, 'all', []],
    ['rules hold route ids', { rules: { route_ids: ['r1'] } }, 'specified', ['r1']],
    ['rules say specified', { rules: { scope_mode: 'specified' } }, 'specified', []],
    ['a scope text of its own', { scope: '华东线路' }, 'specified', []],
    ['scope all', { scope: 'ALL' }, 'all', []],
  ])('editing a batch whose %s', (_n, row, mode, ids) => {
    const f = batchFormOf({ batch_id: 'b', ...row })
    expect([f.scopeMode, f.applicableProductIDs]).toEqual([mode, ids])
  })
  test.each<[string, string, number, number]>([['fixed', 'direct', 30, 30], ['fixed', 'percentage', 30, 0], ['percentage', 'direct', 0.8, 0], ['direct', 'direct', 5, 5]])(
    'switching %s to %s', (from, to, v, out) => {
      expect(switchedDiscount(from as 'fixed', to as 'fixed', v)).toBe(out)
    })
  test('batch window: only the pair of its type carries the amounts; values read back', () => {
    const row = batchRow({ batch_id: 'b1', name: '直减', type: 'direct', discount_value: 20, min_order_amount: 0, total_count: 5, start_date: '2026-05-01', end_date: '2026-05-02' })
    const model = batchActionModel(row, 'k1')
    const value = (k: string) => model.fields.find((x) => x.key === k)?.value
    expect([model.actionLabel, model.actionKind, model.recordId, model.idempotencyKey, model.title]).toEqual(['编辑优惠券批次', 'edit', 'b1', 'k1', '编辑优惠券'])
    expect([value('direct_discount_value'), value('fixed_discount_value'), value('percentage_discount_value'), model.fields.find((x) => x.key === 'stock')?.disabled]).toEqual([20, 0, 0, true])
    expect(batchActionModel(null, 'k2')).toMatchObject({ actionLabel: '创建优惠券批次', actionKind: 'list', title: '新增优惠券' })
    const f = batchFormFromValues({ name: '九折', type: 'percentage', percentage_discount_value: 0.9, percentage_min_order_amount: 0, fixed_discount_value: 7, stock: 3, start_date: '2026-05-01', end_date: '2026-05-01', scope_mode: 'specified', applicable_product_ids: ['p1', ' '] })
    expect([f.type, f.discountValue, f.minOrderAmount, f.stock, f.status, f.scopeMode, f.applicableProductIDs]).toEqual(['percentage', 0.9, 0, 3, 'active', 'specified', ['p1']])
    expect(batchProblem(batchFormFromValues({ name: 'x', type: 'fixed', start_date: '2026-05-01', end_date: '2026-05-01' }), false)).toBe('请补齐优惠券名称、库存和有效期')
  })
  test('gift form, check and body', () => {
    expect(giftFormOf(giftRow({ gift_id: 'g', name: '杯', type: '实体礼品', stock_count: 2, claim_end_at: '2026-06-30T00:00:00+08:00' }))).toMatchObject({ name: '杯', type: 'physical', stock: 2, endDate: '2026-06-30' })
    expect(giftFormOf({ gift_type: '虚拟礼品' }).type).toBe('virtual')
    expect(giftProblem({ name: '', type: 'physical', stock: 0, points: 0, endDate: '', status: 'active', description: '' })).toBe('请补齐礼品名称、类型和库存')
    expect(giftProblem({ name: '杯', type: 'physical', stock: 2, points: -5, endDate: '', status: 'active', description: '' })).toBe('兑换积分不能小于 0')
    expect(giftBody({ name: ' 杯 ', type: 'physical', stock: 2, points: 10, endDate: '', status: 'active', description: ' ' })).toEqual({ name: '杯', type: 'physical', stock_count: 2, points_cost: 10, status: 'active', description: '' })
  })
  test('package form: items numbered after those before, checks in order, body', () => {
    const f = packageFormOf(packageRow({ package_id: 'k', name: '包', status: 'inactive', start_date: '2026-05-01', end_date: '2026-05-31', max_issue_count: 0, customer_limit: 0, items: [{ item_uuid: 'b1', item_name: '券', quantity: 2, sort_order: 1 }] }))
    expect([f.status, f.maxIssueCount, f.customerLimit, f.items.length]).toEqual(['inactive', null, 1, 1])
    f.items.push(newPackageItem(f.items.length))
    expect(f.items[1]).toMatchObject({ item_type: 'coupon', quantity: 1, sort: 2 })
    expect(packageProblem(f)).toBe('请完整填写券包内容')
    expect(packageProblem({ ...f, startDate: '2026-06-01' })).toBe('开始日期不能晚于结束日期')
    expect(packageProblem({ ...f, items: [] })).toBe('请补齐券包名称、有效期和券包内容')
    f.items[1]!.item_id = 'g1'
    expect(packageProblem(f)).toBeNull()
    expect(packageProblem({ ...f, customerLimit: 0 })).toBe('单客户限制不能小于 1')
    expect(packageProblem({ ...f, maxIssueCount: -1 })).toBe('最大发放次数不能小于 0')
    expect(packageBody(f)).toMatchObject({ status: 'inactive', max_issue_count: null, customer_limit: 1, items: [{ item_type: 'coupon', item_uuid: 'b1', quantity: 2, sort_order: 1 }, { item_uuid: 'g1', sort_order: 2 }] })
  })
})

describe('distribution checks', () => {
  const counted = { counting: false, error: '', total: 4 }
  test.each<[string, 'all' | 'specified', typeof counted, number, unknown, string | null]>([
    ['counting', 'all', { counting: true, error: '', total: 0 }, 0, 1, '正在查询客户人数'],
    ['a failed count', 'all', { counting: false, error: '网络异常', total: 0 }, 0, 1, '网络异常'],
    ['no customers', 'all', { counting: false, error: '', total: 0 }, 0, 1, '未找到可发放的客户'],
    ['nobody chosen', 'specified', counted, 0, 1, '请选择至少一位客户'],
    ['a half quantity', 'specified', counted, 1, 1.5, '请输入有效的发放数量'],
    ['three customers twice against five', 'specified', counted, 3, 2, '可发放数量不足，当前最多可发放 5张'],
    ['within', 'all', { counting: false, error: '', total: 5 }, 0, 1, null],
  ])('dialog: %s', (_n, scope, count, chosen, q, out) => {
    expect(dialogProblem(scope, count, chosen, q, 5, '张')).toBe(out)
  })
  test('the estimate', () => {
    expect(estimateText('all', { counting: true, error: '', total: 0 }, 0, 1, '份')).toBe('正在查询客户人数')
    expect(estimateText('all', counted, 0, 2, '份')).toBe('4 位客户，8 份')
    expect(estimateText('specified', counted, 3, 2, '张')).toBe('3 位客户，6 张')
  })
  test.each<[string, Record<string, unknown>, string, boolean, boolean, string, unknown]>([
    ['no record', { scope: 'all' }, '', true, false, '', '未找到优惠券批次'],
    ['every customer for a non-administrator', { scope: 'all' }, 'b', false, false, '', '当前账号仅支持发放给指定客户'],
    ['nobody chosen', { scope: 'specified', customer_ids: [' '] }, 'b', true, false, '', '请至少选择一位客户'],
    ['no quantity', { scope: 'specified', customer_ids: ['u1'], quantity: 0 }, 'b', true, false, '', '请输入有效的发放数量'],
    ['a gift without its key', { scope: 'specified', customer_ids: ['u1'], quantity: 1 }, 'g', true, true, ' ', '礼品发放标识缺失，请重新打开窗口'],
    ['every customer: no ids sent', { scope: 'all', customer_ids: ['u1'], quantity: '2' }, 'b', true, false, '', { scope: 'all', customer_ids: [], quantity_per_customer: 2 }],
    ['a gift', { scope: 'x', customer_ids: ['u1', 'u1'], quantity: 1 }, 'g', false, true, 'k', { scope: 'specified', customer_ids: ['u1'], quantity_per_customer: 1, idempotency_key: 'k' }],
  ])('window answer: %s', (_n, values, id, allowAll, gift, key, out) => {
    expect(windowDistribution(values, id, allowAll, gift, key)).toEqual(out)
  })
  test('package window answer and the gift key', () => {
    expect(windowPackageIssue({ customer_ids: ['u1'] }, '')).toBe('请选择券包和至少一位客户')
    expect(windowPackageIssue({ customer_ids: ['u1'], remark: ' 备注 ' }, 'k')).toEqual({ customer_ids: ['u1'], remark: '备注' })
    const key = giftDistributionKey('g1')
    expect(key).toMatch(/^gift-distribution:g1:[0-9a-f-]{36}$/)
    expect(giftDistributionKey('g1')).not.toBe(key)
    // a runtime without a UUID source: the time and random base-36 characters
    vi.stubGlobal('crypto', {})
    try {
      expect(giftDistributionKey('g1')).toMatch(/^gift-distribution:g1:\d{13}-[0-9a-z]+$/)
    } finally {
      vi.unstubAllGlobals()
    }
  })
})

describe.skipIf(!standInAvailable)('the coupons page against the stand-in', { timeout: LONG_CASE_LIMIT_MS }, () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let page: ReturnType<typeof useCouponPage>
  let unmount = () => undefined as void
  const until = (check: () => boolean) => waitUntil(`the page state: ${String(check)}`, check)
  const host = () => {
    const wrapper = mount(defineComponent({ setup: () => { page = useCouponPage(); return () => h('div') } }))
    unmount = () => wrapper.unmount()
  }
  const asked = async (method: string, part: string) => (await standIn.requests()).filter((r) => r.method === method && r.path.includes(part))

  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
    host()
    await page.load()
  })
  afterEach(async () => {
    unmount()
    await standIn.clearRules()
    document.body.innerHTML = ''
  })

  test('a page past the end goes back to page 1; the shown customers get their labels', async () => {
    page.view.tab = 'issue-records'
    await until(() => !page.state.loading && page.rows.value.length > 0 && page.rows.value.every((r) => r.tab === 'issue-records'))
    await until(() => page.labels.value.size > 0)
    const first = page.rows.value.find((r) => r.customer_id)!
    expect(page.labels.value.get(String(first.customer_id))).toMatch(/（1\d{10}）$/)
    page.state.pageSize = 10
    await until(() => !page.state.loading)
    await standIn.clearRequests()
    page.state.page = Math.ceil(page.state.total / 10) + 2
    await until(() => page.state.page === 1 && !page.state.loading && page.rows.value.length > 0)
    expect((await asked('GET', '/coupon-records/page')).map((r) => r.query.page)).toEqual([String(Math.ceil(page.state.total / 10) + 2), '1'])
  })

  test('customer labels of rows no longer shown are dropped when their look-up answers late', async () => {
    await standIn.rule({ method: 'GET', path: '/api/customers', holdUntilReleased: true, times: 1 })
    page.view.tab = 'issue-records'
    await until(() => page.rows.value.length > 0 && page.rows.value.every((r) => r.tab === 'issue-records'))
    page.view.tab = 'usage-records'
    await until(() => page.rows.value.length > 0 && page.rows.value.every((r) => r.tab === 'usage-records') && page.labels.value.size > 0)
    // the first tab's look-up answers only now, late
    expect((await standIn.release()).released).toBe(1)
    await domSettled()
    await flushPromises()
    const shown = new Set(page.rows.value.map((r) => String(r.customer_id)))
    expect([...page.labels.value.keys()].filter((id) => !shown.has(id))).toEqual([])
  })

  test('a gift distribution failed once and repeated carries one key; reopening makes another; one hand-out on the stand-in', async () => {
    page.view.tab = 'gifts'
    await until(() => !page.state.loading && page.rows.value.length > 0 && page.rows.value.every((r) => r.tab === 'gifts'))
    const gift = page.rows.value.find((r) => Number(r.stock) > 2)!
    const customer = String((await couponsApi.listMarketingRecords({ per_page: 1 })).data[0]!.customer_id)
    await page.distribute(gift)
    expect(page.distribution.open).toBe(true)
    const key = page.distribution.key
    await standIn.rule({ method: 'POST', path: `/api/coupon-gifts/${gift.id}/distribute`, fail: { status: 503, body: { code: 503, message: '营销服务繁忙', data: null } }, times: 1 })
    await page.submitDistribution({ scope: 'specified', customerIDs: [customer], quantity: 1 })
    expect([page.distribution.open, page.distribution.key]).toEqual([true, key])
    await page.submitDistribution({ scope: 'specified', customerIDs: [customer], quantity: 1 })
    expect(page.distribution.open).toBe(false)
    const posts = await asked('POST', `/coupon-gifts/${gift.id}/distribute`)
    expect(posts.map((r) => (r.body as { idempotency_key: string }).idempotency_key)).toEqual([key, key])
    expect(Number((await couponsApi.getCouponGift(gift.id)).stock_count)).toBe(Number(gift.stock) - 1)
    await page.distribute(gift)
    expect(page.distribution.key).not.toBe(key)
    await until(() => document.body.textContent?.includes('营销服务繁忙') ?? false)
    await expectConsole('error', notOkAnswer('POST', `/api/coupon-gifts/${gift.id}/distribute`, 503))
  })

  test('window answers: a repeat under the same key creates one batch and distributes once', async () => {
    const values = { name: '单次批次', type: 'fixed', fixed_discount_value: 20, fixed_min_order_amount: 200, stock: 5, status: 'active', start_date: '2026-05-01', end_date: '2026-12-31', scope_mode: 'all' }
    const submission = (actionLabel: string, v: Record<string, unknown>, recordId = '', idempotencyKey = 'opening-1') =>
      ({ submissionId: crypto.randomUUID(), replyTo: 'main', values: v, dialog: { pageKey: 'customer-coupons', actionLabel, recordId, idempotencyKey } }) as never
    expect(await page.answer(submission('创建优惠券批次', { ...values, stock: 0 }))).toEqual({ success: false, message: '创建数量至少为 1' })
    for (let i = 0; i < 2; i += 1) expect(await page.answer(submission('创建优惠券批次', values))).toEqual({ success: true, message: '优惠券已创建' })
    const made = (await couponsApi.listCouponBatches({ keyword: '单次批次', per_page: 50 })).data
    expect(made).toHaveLength(1)
    const id = String(made[0]!.batch_id)
    const customers = [...new Set((await couponsApi.listMarketingRecords({ per_page: 20 })).data.map((r) => String(r.customer_id)))].slice(0, 2)
    const share = { scope: 'specified', customer_ids: customers, quantity: 1 }
    for (let i = 0; i < 2; i += 1) expect(await page.answer(submission('发放优惠券批次', share, id, 'opening-2'))).toEqual({ success: true, message: '发放成功' })
    expect(Number((await couponsApi.getCouponBatch(id)).available_count)).toBe(5 - customers.length)
    expect(await page.answer(submission('发放券包', { customer_ids: customers }))).toEqual({ success: false, message: '请选择券包和至少一位客户' })
    expect(await page.answer(submission('删除优惠券批次', {}, id))).toEqual({ success: true, message: '已删除' })
  })

  test('a non-administrator distributor: every customer refused in the answer', async () => {
    unmount()
    await signInAs('manager')
    host()
    expect(page.rights.value.allowAll).toBe(false)
    const gifts = (await couponsApi.listCouponGifts({ per_page: 1 })).data
    const answer = await page.answer({ submissionId: 's', replyTo: 'main', values: { scope: 'all', quantity: 1 }, dialog: { pageKey: 'customer-coupons', actionLabel: '发放礼品', recordId: String(gifts[0]!.gift_id), idempotencyKey: 'k' } } as never)
    expect(answer).toEqual({ success: false, message: '当前账号仅支持发放给指定客户' })
  })

  test('CatalogRemoteSelect: a bound id keeps its label first; a search pages 20 at a time; a kind change starts over', async () => {
    const wrapper = mount(CatalogRemoteSelect, { props: { kind: 'coupons', modelValue: 'missing-id', initialLabel: '旧内容' }, attachTo: document.body })
    const labels = () => [...document.querySelectorAll('.el-select-dropdown__item')].map((o) => o.textContent?.trim())
    await wrapper.find('.el-select__wrapper').trigger('click')
    await until(() => labels().length > 1)
    expect(labels()[0]).toBe('旧内容')
    const lookups = await asked('GET', '/coupon-batches')
    expect(lookups.at(-1)?.query).toMatchObject({ page: '1' })
    await wrapper.setProps({ kind: 'gifts', modelValue: '', initialLabel: '' })
    await nextTick()
    expect(labels()).toEqual([])
    wrapper.unmount()
  })
})
