import { describe, expect, test } from 'vitest'
import { framePathOf, shellPages } from '../../core/pages'
import { unreadBadgeText } from '../../shell/bell'
import { effectivePermissionCodes, entryActive, groupOfPath, MENU, visibleMenu, type MenuItem, type MenuUser } from '../../shell/menu'
import { rangeText } from '../../shell/pageChrome'
import { shellPageFor } from '../../shell/shellPage'

function labels(items: MenuItem[]): string[] {
  return items.flatMap((item) =>
    item.kind === 'entry' ? [item.entry.label] : [`[${item.group.label}]`, ...item.group.entries.map((e) => e.label)],
  )
}

const user = (fields: Partial<MenuUser>): MenuUser => ({ is_root: false, role_code: 'staff', permission_codes: [], menu_codes: [], ...fields })

describe('menu', () => {
  test('every menu route is a shell route', () => {
    const paths = new Set(shellPages.map((page) => page.path))
    const routes = MENU.flatMap((item) => (item.kind === 'entry' ? [item.entry.route] : item.group.entries.map((e) => e.route)))
    expect(routes.filter((route) => !paths.has(route))).toEqual([])
  })

  test.each([
    [
      'goods permissions without /goods menus: no goods group, orders without the goods entry',
      user({ permission_codes: ['goods.view', 'goods_order.view', 'goods.purchase.view', 'order.view'], menu_codes: [] }),
      ['[订单管理]', '旅游订单'],
    ],
    [
      'a goods menu code with its permission shows just that entry',
      user({ permission_codes: ['goods.view', 'goods_order.view'], menu_codes: ['/goods/products'] }),
      ['[商品进销存]', '商品管理'],
    ],
    [
      'store manager labels',
      user({ role_code: ' Store_Manager ', permission_codes: ['dashboard.view', 'employee.view', 'store.view', 'role.view'] }),
      ['本店工作台', '[本店管理]', '本店团队', '本店资料与经营', '角色权限'],
    ],
    [
      'a root store manager is an administrator with headquarters labels',
      user({ role_code: 'store_manager', is_root: true }),
      expect.arrayContaining(['工作台', '[总部组织管理]', '员工管理', '门店管理', '微信商户开通', '薪资管理']),
    ],
    [
      'any one code of an any-of route',
      user({ permission_codes: ['gift.view'] }),
      ['[客户中心]', '礼品优惠券'],
    ],
  ])('%s', (_name, subject, expected) => {
    expect(labels(visibleMenu(subject, []))).toEqual(expected)
  })

  test('a user without own codes sees the menu of the role record', () => {
    const subject = user({ role_id: 'r-1', permission_codes: [] })
    const roles = [
      { id: 'r-0', permission_codes: ['finance.view'] },
      { id: 'r-1', permission_codes: ['customer.view', 'message.view'] },
    ]
    const fallback = effectivePermissionCodes(subject, roles)
    expect(fallback).toEqual(['customer.view', 'message.view'])
    expect(labels(visibleMenu(subject, fallback))).toEqual(['消息通知', '[客户中心]', '客户列表'])
    expect(effectivePermissionCodes(user({ role_id: 'r-9' }), roles)).toEqual([])
    expect(effectivePermissionCodes(user({ role_id: 'r-1', permission_codes: ['order.view'] }), roles)).toEqual(['order.view'])
  })

  test('active entries, the workbench entry on every workbench path, and the group of a path', () => {
    const items = visibleMenu(user({ is_root: true }), [])
    const workbench = (items[0] as { entry: { route: string; label: string; icon: 'workbench' } }).entry
    expect(['/workbench', '/workbench/store', '/workbench/admin'].map((p) => entryActive(workbench, p))).toEqual([true, true, true])
    expect(entryActive(workbench, '/orders')).toBe(false)
    expect(groupOfPath(items, '/finance/records')).toBe('finance')
    expect(groupOfPath(items, '/orders')).toBe('orders')
    expect(groupOfPath(items, '/workbench/admin')).toBeNull()
  })
})

describe('shell page switch', () => {
  test.each([
    ['workbench', '/frame/workbench', 'WorkbenchView', { type: 'employee' }, false],
    ['workbench-finance', '/frame/workbench/finance', 'WorkbenchView', { type: 'finance' }, false],
    ['workbench-admin', '/frame/workbench/admin', 'WorkbenchView', { type: 'admin' }, false],
    ['premium-customers', '/frame/marketing/premium-customers', 'CustomerListView', { premiumOnly: true }, false],
    ['customers', '/frame/customers', 'CustomerListView', {}, false],
    ['goods-inventory', '/frame/goods/inventory', 'GoodsCenterView', { pageKey: 'goods-inventory' }, false],
    ['finance-salaries', '/frame/finance/salaries', 'FinanceCenterView', { pageKey: 'finance-salaries' }, true],
    ['payment-configurations', '/frame/finance/payment-configurations', 'PaymentConfigurationView', {}, true],
    ['office-leave-quotas', '/frame/office/leave-quotas', 'LeaveQuotaManagementView', {}, true],
    ['enterprise-logs', '/frame/enterprise/logs', 'OperationLogView', { pageKey: 'enterprise-logs' }, true],
    ['orders', '/frame/orders', 'ModulePageView', { pageKey: 'orders' }, false],
    ['messages', '/frame/messages', 'MessageCenterView', { pageKey: 'messages' }, false],
  ])('%s shows %s', (name, framePath, view, props, documentScroll) => {
    expect(shellPageFor(framePath), name).toEqual({ view, props, documentScroll })
  })

  test('every shell route shows the page the route table names; an unknown route shows nothing', () => {
    for (const page of shellPages) expect(shellPageFor(framePathOf(page.path))?.view, page.path).toBe(page.view)
    expect(shellPageFor('/frame/nothing')).toBeNull()
    expect(shellPageFor(undefined)?.view).toBe('WorkbenchView')
  })
})

describe('range text and badge', () => {
  test.each([
    [1, 20, 20, 45, '显示 1-20 条，共 45 条'],
    [3, 20, 5, 45, '显示 41-45 条，共 45 条'],
    [2, 10, 10, 15, '显示 11-15 条，共 15 条'],
    [1, 20, 0, 0, '显示 0-0 条，共 0 条'],
  ])('page %i size %i rows %i total %i', (page, size, rows, total, text) => {
    expect(rangeText(page, size, rows, total)).toBe(text)
  })

  test.each([
    [0, ''],
    [-3, ''],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('%i unread reads "%s"', (count, text) => {
    expect(unreadBadgeText(count)).toBe(text)
  })
})
