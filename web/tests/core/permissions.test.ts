import { describe, expect, test } from 'vitest'
import {
  canAccessRoute,
  findRole,
  hasAnyPermission,
  hasPermission,
  isAdmin,
  roleLabel,
  routeAnyPermissions,
  routePermission,
  roleWorkbenchPath,
} from '../../core/permissions'

const staff = { role_code: 'staff', permission_codes: ['customer.view', 'goods.view'], menu_codes: [] as string[] }

describe('roles and administrators', () => {
  test.each([
    [{ is_root: true, permission_codes: [] }, true],
    [{ role_code: '  Admin ' }, true],
    [{ role_code: 'administrator' }, false],
    [{ is_root: false, role_code: 'finance' }, false],
  ])('isAdmin(%j) = %s', (user, expected) => expect(isAdmin(user)).toBe(expected))

  test.each([
    ['finance', '', '财务'],
    [' STORE_MANAGER ', '', '店长'],
    ['travel_lead', '  线路主管 ', '线路主管'],
    ['travel_lead', '', '自定义角色'],
  ])('roleLabel(%s, %s)', (code, fallback, label) => expect(roleLabel(code, fallback)).toBe(label))

  test('findRole is trimmed and case-insensitive', () => {
    expect(findRole(' Planner ')?.label).toBe('计调')
    expect(findRole('custom')).toBeUndefined()
  })

  test.each([
    [{ is_root: true }, '/workbench/admin'],
    [{ role_code: 'admin' }, '/workbench/admin'],
    [{ role_code: 'store_manager' }, '/workbench/store'],
    [{ role_code: ' Finance ' }, '/workbench/finance'],
    [{ role_code: 'planner' }, '/workbench'],
    [{ role_code: 'custom_x' }, '/workbench'],
  ])('roleWorkbenchPath(%j)', (user, path) => expect(roleWorkbenchPath(user)).toBe(path))
})

describe('permission codes', () => {
  test('a root user with an empty list passes every check', () => {
    expect(hasPermission({ is_root: true, permission_codes: [] }, 'anything.view')).toBe(true)
  })
  test('codes are compared exactly', () => {
    expect(hasPermission(staff, 'customer.view')).toBe(true)
    expect(hasPermission(staff, 'Customer.view')).toBe(false)
  })
  test('the fallback list counts only when the own list is absent or empty', () => {
    expect(hasPermission({ permission_codes: [] }, 'a.view', ['a.view'])).toBe(true)
    expect(hasPermission({}, 'a.view', ['a.view'])).toBe(true)
    expect(hasPermission({ permission_codes: ['b.view'] }, 'a.view', ['a.view'])).toBe(false)
  })
  test('hasAnyPermission needs one of the codes', () => {
    expect(hasAnyPermission({ permission_codes: ['gift.view'] }, ['coupon.view', 'gift.view'])).toBe(true)
    expect(hasAnyPermission({ permission_codes: ['x'] }, ['coupon.view', 'gift.view'])).toBe(false)
  })
})

describe('route permissions', () => {
  test.each([
    ['/enterprise/logs', 'operation_log.view'],
    ['/frame/enterprise/logs', 'operation_log.view'],
    ['/frame', 'dashboard.view'],
    ['/workbench/store', 'store.statistics.view'],
    ['/customer-coupons', ''],
    ['/', ''],
  ])('routePermission(%s)', (path, code) => expect(routePermission(path)).toBe(code))

  test('any-of lists', () => {
    expect(routeAnyPermissions('/customer-coupons')).toEqual(['coupon.view', 'gift.view', 'coupon_package.view'])
    expect(routeAnyPermissions('/frame/finance/payment-configurations')).toEqual([
      'payment.channel.view',
      'payment.transaction.view',
      'payment.callback.view',
    ])
    expect(routeAnyPermissions('/orders')).toEqual([])
  })

  test('goods pages also need their path among the menu codes', () => {
    expect(canAccessRoute(staff, '/goods/products')).toBe(false)
    expect(canAccessRoute(staff, '/frame/goods/products')).toBe(false)
    expect(canAccessRoute({ ...staff, menu_codes: ['/goods/products'] }, '/frame/goods/products')).toBe(true)
  })
})
