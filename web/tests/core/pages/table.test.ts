import { describe, expect, test } from 'vitest'
import { checkPageTable, menuDefinition, pageTable, windowKinds, type MovedPageDefinition, type PageDefinition, type WindowKindDefinition } from '../../../core/pages'
import { hasView, provideViews } from '../../../core/pages/views'

type Row = PageDefinition | MovedPageDefinition

const page = (key: string, path: string, extra: Partial<PageDefinition> = {}): PageDefinition => ({ key, path, title: key, view: 'SomeView', ...extra })
const window = (kind: string): WindowKindDefinition => ({ kind, title: kind, view: 'SomeWindowView' })

describe('page table checks', () => {
  test('the table as it stands passes', () => {
    expect(() => checkPageTable(pageTable, windowKinds)).not.toThrow()
  })

  test.each<[string, Row[], WindowKindDefinition[], RegExp]>([
    ['a key given twice', [page('a', '/a'), page('a', '/b')], [], /page defined twice: a/],
    ['a path given twice', [page('a', '/a'), page('b', '/a')], [], /page path given twice: \/a/],
    ['a path inside the frame twins', [page('a', '/frame/a')], [], /invalid page path/],
    ['a path without its slash', [page('a', 'a')], [], /invalid page path/],
    ['a page without a view', [page('a', '/a', { view: '' })], [], /without a title or view: a/],
    ['an unknown menu group', [page('a', '/a', { menu: { group: 'nowhere' as 'tour' } })], [], /unknown menu group on a/],
    ['an old address leading nowhere', [page('a', '/a'), { key: 'b', path: '/b', movedTo: '/c' }], [], /old address leads nowhere: \/b/],
    ['an old address leading to another old one', [{ key: 'a', path: '/a', movedTo: '/b' }, { key: 'b', path: '/b', movedTo: '/a' }], [], /leads nowhere/],
    ['a moved module page without its title', [page('a', '/a'), { key: 'b', path: '/b', movedTo: '/a', section: '旅游业务' }], [], /module page without a title: b/],
    ['a window kind given twice', [], [window('x'), window('y'), window('x')], /window kind defined twice: x/],
  ])('refused: %s', (_name, rows, windows, error) => {
    expect(() => checkPageTable(rows, windows)).toThrow(error)
  })

  test('the sidebar in order: top entries, then the groups, each where its first page stands', () => {
    const outline = menuDefinition.map((item) =>
      item.kind === 'entry' ? item.entry.label : `${item.group.label}: ${item.group.entries.map((entry) => entry.label).join(' ')}`,
    )
    expect(outline).toEqual([
      '工作台',
      '消息通知',
      '客户中心: 客户列表 意向客户 公海 礼品优惠券',
      '会销活动: 活动列表 优品客户',
      '旅游业务: 旅游线路 团期计划 散客计划 供应商管理',
      '商品进销存: 商品入库 商品管理 商品供应商 库存台账 盘点调整',
      '订单管理: 旅游订单 商品订单',
      '财务中心: 收支明细 回款计划 收款账户 支付配置 微信商户开通 应付管理 对账中心 发票管理 薪资管理 订单经营统计',
      '办公管理: 考勤管理 请假配额 工作报表 审批管理',
      '企业管理: 员工管理 门店管理 角色权限 部门管理 企业设置 支持工单 操作日志',
    ])
  })
})

describe('views by name', () => {
  const loader = () => Promise.resolve({ default: {} })

  test('the file name is the view name, at either folder depth; the same file given again is no second view', () => {
    provideViews({ '../alpha/views/AlphaTestView.vue': loader, '../alpha/beta/views/BetaTestView.vue': loader })
    expect(() => provideViews({ '../alpha/views/AlphaTestView.vue': loader })).not.toThrow()
    expect([hasView('AlphaTestView'), hasView('BetaTestView'), hasView('GammaTestView')]).toEqual([true, true, false])
  })

  test('the app\'s views and the core\'s fallbacks are registered', () => {
    expect(['LoginView', 'ShellView', 'WorkbenchView', 'AccountSettingsWindowView', 'NotOpenView', 'NoAccessView'].filter((name) => !hasView(name))).toEqual([])
  })

  test.each([
    ['two subsystems', { '../orders/views/TwinTestView.vue': loader, '../customers/views/TwinTestView.vue': loader }, '../orders/views/TwinTestView.vue and ../customers/views/TwinTestView.vue'],
    ['a subsystem and one of its sub-folders', { '../shell/views/NestTestView.vue': loader, '../shell/nest/views/NestTestView.vue': loader }, '../shell/views/NestTestView.vue and ../shell/nest/views/NestTestView.vue'],
    ['a view the app has', { '../customers/views/LoginView.vue': loader }, '../shell/views/LoginView.vue and ../customers/views/LoginView.vue'],
    ['a fallback of the core', { '../customers/views/NotOpenView.vue': loader }, '../views/NotOpenView.vue and ../customers/views/NotOpenView.vue'],
  ])('a name given twice is refused, naming both files: %s', (_name, files, both) => {
    expect(() => provideViews(files)).toThrow(`defined twice: ${both}`)
  })
})
