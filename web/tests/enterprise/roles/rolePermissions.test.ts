// The permission catalogue and the role editor's rules: counts and order,
// view codes, C step by step, M, preserved codes and the administrator role.
import { describe, expect, test } from 'vitest'
import { allPermissionCodes as serviceCodes, menusFor as serviceMenus, permissionGroups as serviceGroups } from '../../../../local-service/src/catalogue'
import { hasPermission } from '../../../core/permissions'
import {
  allPermissionCodes,
  completeSelection,
  draftPermissionCodes,
  footnoteText,
  groupViewCode,
  menuCodes,
  menusForSelection,
  menusToSave,
  openRoleEditor,
  overviewText,
  permissionGroups,
  permissionLabel,
  toggleCodes,
} from '../../../enterprise/roles/rolePermissions'

describe('catalogue', () => {
  test('39 menus, 39 groups, 281 codes each once, in group order', () => {
    expect(menuCodes).toHaveLength(39)
    expect(new Set(menuCodes.map((m) => m.code)).size).toBe(39)
    expect(permissionGroups).toHaveLength(39)
    expect(allPermissionCodes).toHaveLength(281)
    expect(allPermissionCodes).toEqual(permissionGroups.flatMap((g) => g.permissions.map((p) => p.code)))
    expect(permissionGroups.map((g) => g.key).slice(0, 5)).toEqual(['dashboard', 'message', 'employee', 'store', 'customer'])
    expect(permissionGroups.at(-1)?.key).toBe('operation-log')
    // every group's menu is a listed menu; no group opens the three rule-only menus
    const menus = new Set(menuCodes.map((m) => m.code))
    for (const g of permissionGroups) expect(menus.has(g.menu)).toBe(true)
    expect(permissionGroups.filter((g) => ['/goods/stocktakes', '/finance/payables', '/finance/reconciliation'].includes(g.menu))).toEqual([])
  })

  test('the stand-in holds the same catalogue', () => {
    expect(serviceGroups.map((g) => [g.key, g.label, g.menu, g.codes])).toEqual(
      permissionGroups.map((g) => [g.key, g.label, g.menu, g.permissions.map((p) => p.code)]),
    )
    expect(serviceCodes).toEqual(allPermissionCodes)
    for (const s of [['goods.inventory.adjust'], ['coupon_package.issue', 'coupon.view', 'dashboard.view'], [], allPermissionCodes]) {
      expect(serviceMenus(s)).toEqual(menusForSelection(s))
    }
  })

  test.each([
    ['dashboard', 'dashboard.view'],
    ['coupon', 'coupon.view'],
    ['goods-order', 'goods_order.view'],
    ['cost-claim', 'tour_cost_claim.view'],
    ['receivable-plan', 'receivable_plan.view'],
    ['operation-log', 'operation_log.view'],
  ])('view code of %s is %s', (key, view) => {
    expect(groupViewCode(permissionGroups.find((g) => g.key === key)!)).toBe(view)
  })

  test.each([
    ['dashboard.view', '查看'],
    ['employee.import', '导入'],
    ['message.sms.record.sensitive.view', '查看短信敏感内容'],
    ['finance.product_base_cost.manage', '新建草稿、编辑草稿和确认分摊'],
    ['salary.source.view', '查看本人计薪来源（历史）'],
    ['not.in.catalogue', 'not.in.catalogue'],
  ])('label of %s is %s', (code, label) => expect(permissionLabel(code)).toBe(label))
})

describe('C: implied codes', () => {
  test.each<[string, string[], string[]]>([
    ['empty stays empty', [], []],
    ['trims, drops unknown and repeats', [' order.create ', 'order.create', '', 'customer.assign'], ['order.create', 'order.view', 'dashboard.view']],
    ['a gift code adds the coupon view code', ['gift.create'], ['gift.create', 'coupon.view', 'dashboard.view']],
    ['the cost-claim audit adds its group view', ['finance.payable.audit'], ['finance.payable.audit', 'tour_cost_claim.view', 'dashboard.view']],
    ['the file rule comes after the group rule', ['tour_departure.create'], ['tour_departure.create', 'tour_departure.view', 'file.view', 'file.create', 'dashboard.view']],
    ['a view code alone adds only the workbench', ['order.view'], ['order.view', 'dashboard.view']],
  ])('%s', (_name, selection, completed) => expect(completeSelection(selection)).toEqual(completed))

  test('a code added by the file rule completes its group at the next change', () => {
    const once = completeSelection(['tour_departure.create'])
    expect(once).not.toContain('product.view')
    expect(completeSelection(once)).toContain('product.view')
    // saving applies C again
    expect(draftPermissionCodes({ selection: once, preserved: [], administrator: false })).toContain('product.view')
  })

  test('unchecking a view code while another code of its group stays has no effect', () => {
    const selected = completeSelection(['order.create'])
    expect(toggleCodes(selected, ['order.view'], false).sort()).toEqual([...selected].sort())
    expect(toggleCodes(selected, ['order.create', 'order.view'], false)).toEqual(['dashboard.view'])
  })
})

describe('M: derived menus', () => {
  test.each<[string, string[], string[]]>([
    ['nothing selected', [], []],
    ['a coupon package issue', completeSelection(['coupon_package.issue']), ['/dashboard', '/coupons']],
    ['the stocktake rule', completeSelection(['goods.inventory.adjust']), ['/dashboard', '/goods/inventory', '/goods/stocktakes']],
    ['two groups share one menu', ['customer.view', 'customer_balance.view'], ['/customers', '/dashboard']],
    ['catalogue order, not selection order', ['role.view', 'message.view'], ['/messages', '/roles', '/dashboard']],
  ])('%s', (_name, selection, menus) => expect(menusForSelection(selection)).toEqual(menus))

  test('saving keeps the stored menus this client cannot derive', () => {
    expect(menusToSave(['finance.view'], ['/finance', '/finance/payables', '/finance/reconciliation', '/legacy/page', '/orders'])).toEqual([
      '/finance', '/dashboard', '/finance/payables', '/finance/reconciliation', '/legacy/page',
    ])
    expect(menusToSave([], ['/orders'])).toEqual([])
  })
})

describe('the editor', () => {
  test('opening a role splits preserved codes and opens at the first selected group', () => {
    const state = openRoleEditor({ code: 'custom_1', name: '前台', status: 'INACTIVE', permissions: [' legacy.code ', 'order.create', 'legacy.code', ''] })
    expect(state).toMatchObject({ name: '前台', status: 'inactive', preserved: ['legacy.code'], administrator: false, group: 'dashboard' })
    expect(state.selection).toEqual(['order.create', 'order.view', 'dashboard.view'])
    expect(footnoteText(state)).toBe('另有 1 项非桌面菜单权限已保留，保存时不会删除。')
    expect(overviewText(state)).toEqual({ count: '已选择 4 项权限', menus: '覆盖 2 个菜单' })
    expect(draftPermissionCodes(state)).toEqual(['order.create', 'order.view', 'dashboard.view', 'legacy.code'])
    expect(openRoleEditor({ permissions: ['role.update'] }).group).toBe('dashboard')
    expect(openRoleEditor({ permissions: ['role.view'], status: 'whatever' })).toMatchObject({ group: 'dashboard', status: 'active' })
    expect(openRoleEditor(null)).toMatchObject({ name: '', description: '', selection: [], group: 'dashboard' })
  })

  test('the footnote names the first four selected codes', () => {
    expect(footnoteText({ selection: ['order.view', 'order.create', 'order.update', 'order.delete', 'dashboard.view'], preserved: [] })).toBe('当前包含：查看、创建、编辑、删除等')
    expect(footnoteText({ selection: ['order.view'], preserved: [] })).toBe('当前包含：查看')
    expect(footnoteText({ selection: [], preserved: [] })).toBe('')
  })

  test('the administrator role saves every catalogue code whatever was shown', () => {
    const state = openRoleEditor({ code: 'Admin', permissions: ['order.view', 'kept.outside'] })
    expect(state.administrator).toBe(true)
    expect(overviewText(state)).toEqual({ count: '已选择 282 项权限', menus: '全部菜单可访问' })
    const codes = draftPermissionCodes({ ...state, selection: [] })
    expect(codes.slice(0, 281).sort()).toEqual([...allPermissionCodes].sort())
    expect(codes.at(-1)).toBe('kept.outside')
  })

  test('every catalogue code still fails customer.assign; an administrator passes it', () => {
    const codes = completeSelection(allPermissionCodes)
    expect(hasPermission({ role_code: 'custom', permission_codes: codes }, 'customer.assign')).toBe(false)
    expect(hasPermission({ role_code: 'admin', permission_codes: [] }, 'customer.assign')).toBe(true)
  })
})
