// The enterprise rows, the e-mail rule, the logo refusals and both save
// bodies of the settings page; the departments answer rule against the stand-in.
import { setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test } from 'vitest'
import { createApp } from 'vue'
import { clearAuthToken, configureApiClient } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { createStoreContainer } from '../../core/stores/container'
import { isEmailAddress, isShowableLogo, logoFileRefusal, LOGO_MAX_BYTES } from '../../enterprise/rules'
import { receiptPrintDefaults } from '../../enterprise/receiptPrint'
import { basicSaveBody, basicSaveRefusal, configSaveBody, enterpriseSettings } from '../../enterprise/settings/settingsRules'
import { departmentRow, employeeRow, useEnterpriseStore } from '../../enterprise/store'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const png = `data:image/png;base64,${btoa(String.fromCharCode(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0))}`

describe('enterprise rows', () => {
  test('employee and department rows', () => {
    expect(employeeRow({ employee_id: 'e1', name: '张伟', role_code: 'staff', department_name: '门店销售组', is_root: true })).toMatchObject({
      id: 'e1', title: '张伟', employee_name: '张伟', role: '员工', subtitle: '员工', department: '门店销售组', store: '', is_root: 'true', status: 'active', tone: 'success',
    })
    expect(employeeRow({ employee_id: 'e2', status: 'resigned' })).toMatchObject({ is_root: 'false', tone: 'info', status: 'resigned' })
    expect(departmentRow({ id: 9, department_name: '财务部', status: 'inactive' } as never)).toMatchObject({ id: '9', department_id: '9', title: '财务部', tone: 'info' })
    expect(departmentRow({}).title).toBe('未命名部门')
  })
})

describe('settings rules', () => {
  test.each([
    ['a@b.cn', true],
    ['first.last@mail.example.com', true],
    ['a@b', false],
    ['a b@c.cn', false],
    ['a@@b.cn', false],
    ['@b.cn', false],
    ['a@.cn', false],
    ['a@b.c.d', true],
    ['a@b.', false],
  ])('%j is an address: %s', (value, ok) => expect(isEmailAddress(value)).toBe(ok))

  test.each([
    [{ type: 'image/png', size: LOGO_MAX_BYTES }, null],
    [{ type: 'image/webp', size: 10 }, null],
    [{ type: 'image/png', size: LOGO_MAX_BYTES + 1 }, '图片大小不能超过 2MB'],
    [{ type: 'text/plain', size: 10 }, '只能上传图片文件'],
    [{ type: 'image/gif', size: 10 }, '只能上传图片文件'],
    [{ type: '', size: 10 }, '只能上传图片文件'],
  ])('logo file %j: %j', (file, refusal) => expect(logoFileRefusal(file)).toBe(refusal))

  test('a logo is shown only as a data URL whose first bytes fit its type, or a plain address', () => {
    expect(isShowableLogo(png)).toBe(true)
    expect(isShowableLogo(png.replace('image/png', 'image/jpeg'))).toBe(false)
    expect(isShowableLogo(`data:image/svg+xml;base64,${btoa('<svg/>')}`)).toBe(false)
    expect(isShowableLogo('javascript:alert(1)')).toBe(false)
    expect(['/uploads/a/logo.png', 'https://cdn.example/logo.png', '//evil.example/x.png', ''].map(isShowableLogo)).toEqual([true, true, false, false])
  })

  test('the page copy, its refusals and both save bodies', () => {
    const copy = enterpriseSettings({ enterprise_name: '青禾', short_name: ' 青禾 ', logo: png, contact_email: '' })
    expect([copy.name, copy.departure_capacity_manual_confirmation]).toEqual(['青禾', true])
    expect(enterpriseSettings({ departure_capacity_manual_confirmation: false }).departure_capacity_manual_confirmation).toBe(false)
    expect(basicSaveRefusal(copy, false)).toBe('当前账号暂无保存企业设置权限')
    expect(basicSaveRefusal({ ...copy, name: '  ' }, true)).toBe('请输入企业名称')
    expect(basicSaveRefusal({ ...copy, contact_email: 'x@y' }, true)).toBe('请输入正确的邮箱地址')
    expect(basicSaveRefusal(copy, true)).toBeNull()
    // device parameters and field orders typed out of range are refused, not replaced by defaults
    const receipt = (change: Record<string, unknown>) => ({ ...copy, receipt_print_settings: { ...copy.receipt_print_settings, ...change } })
    expect(basicSaveRefusal(receipt({ copies: 9 }), true)).toBe('打印份数必须在 1 至 5 之间')
    expect(basicSaveRefusal(receipt({ line_spacing: null }), true)).toBe('请输入行距')
    expect(basicSaveRefusal(receipt({ feed_lines: 2.5 }), true)).toBe('走纸行数必须是整数')
    const [first, ...rest] = copy.receipt_print_settings.fields
    expect(basicSaveRefusal(receipt({ fields: [{ ...first!, sort: 0 }, ...rest] }), true)).toBe(`「${first!.label}」的排序必须在 1 至 999 之间`)
    expect(basicSaveBody(copy)).toEqual({
      name: '青禾', short_name: '青禾', contact_phone: '', contact_email: '', address: '', description: '', logo: png,
      receipt_print_settings: receiptPrintDefaults(),
    })
    expect(configSaveBody({ ...copy, departure_capacity_manual_confirmation: false })).toEqual({ departure_capacity_manual_confirmation: false })
  })
})

describe.skipIf(!standInAvailable)('enterprise store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    clearAuthToken()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    await useSessionStore().login('admin', DEMO_PASSWORD)
  })

  test('employees and departments into their lists; a null departments answer is empty, an object refused', async () => {
    const store = useEnterpriseStore()
    expect(store.rows('enterprise-employees')).toEqual([])
    expect((await store.loadEmployees()).length).toBe(29)
    const departments = await store.loadDepartments()
    expect(departments.some((d) => d.title === '市场推广组')).toBe(true)
    const body = (data: unknown) => ({ fail: { status: 200, body: { code: 0, message: 'ok', data, errors: null } }, times: 1 })
    await standIn.rule({ path: '/api/departments', ...body(null) })
    expect(await store.loadDepartments()).toEqual([])
    await standIn.rule({ path: '/api/departments', ...body({ list: [] }) })
    await expect(store.loadDepartments()).rejects.toThrow('服务器返回的部门列表格式异常，请稍后重试')
    await standIn.rule({ path: '/api/employees', fail: { status: 500 }, times: 1 })
    await expect(store.loadEmployees()).rejects.toBeTruthy()
    await expectConsole('error', notOkAnswer('GET', '/api/employees?page=1&per_page=500', 500))
    expect(store.rows('enterprise-employees')).toHaveLength(29)
  })

  test('roles read every page when total says there are more', async () => {
    const store = useEnterpriseStore()
    const first = { fail: { status: 200, body: { code: 0, message: 'ok', data: { data: [{ role_id: 'r1', code: 'x', name: 'X' }], total: 2, current_page: 1, per_page: 1 }, errors: null } }, times: 1 }
    await standIn.rule({ path: '/api/roles', ...first })
    await standIn.clearRequests()
    const rows = await store.loadRoles()
    expect((await standIn.requests()).filter((r) => r.path === '/api/roles').map((r) => r.query.page)).toEqual(['1', '2'])
    expect(rows[0]!.id).toBe('r1')
  })
})
