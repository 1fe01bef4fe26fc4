// Every field an enterprise form lets the user edit reaches the body its save
// sends: the fields are read from each form's own template.
import { describe, expect, test } from 'vitest'
import receiptSource from '../../enterprise/components/ReceiptPrintSettingsTab.vue?raw'
import salesTaskSource from '../../enterprise/components/SalesTaskDialog.vue?raw'
import { departmentWriteBody, type DepartmentForm } from '../../enterprise/departments/departmentRules'
import { employeeWriteBody, type EmployeeForm } from '../../enterprise/employees/employeeForm'
import { taskWriteBody, type TaskForm } from '../../enterprise/employees/salesTasks'
import { basicSaveBody, configSaveBody, enterpriseSettings } from '../../enterprise/settings/settingsRules'
import roleFormSource from '../../enterprise/roles/RoleFormDialog.vue?raw'
import { roleSaveBody } from '../../enterprise/roles/rules'
import { storeWriteBody, type StoreForm } from '../../enterprise/stores/storeRules'
import { submitBody } from '../../enterprise/tickets/ticketRules'
import ticketPageSource from '../../enterprise/views/TicketManagementView.vue?raw'
import settingsSource from '../../enterprise/views/EnterpriseSettingsView.vue?raw'
import departmentSource from '../../enterprise/views/DepartmentManagementView.vue?raw'
import employeeSource from '../../enterprise/views/EmployeeManagementView.vue?raw'
import storeSource from '../../enterprise/views/StoreManagementView.vue?raw'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const employee = (): EmployeeForm => ({
  avatar: 'data:image/png;base64,AA', name: '张伟', gender: 'male', phone: '13800000000', email: 'z@x.cn', birthday: '1990-01-01', id_card: '110101199001011234',
  department_id: 'd1', store_ids: ['s1'], primary_store_id: 's1', role_id: 'r1', status: 'active', entry_date: '2020-01-01', education: '本科',
  address: '一路', emergency_contact: '李', emergency_phone: '13900000000', username: 'zhangwei', account_status: 'active',
})

const settings = () => ({ ...enterpriseSettings({ name: '青禾旅行', short_name: '青禾', contact_phone: '010', contact_email: 'a@b.cn', address: '一路', description: '' }) })

describe('enterprise forms: every editable field reaches the body', () => {
  test.each([
    {
      form: '员工 (employeeWriteBody, with the account fields)',
      source: employeeSource,
      model: 'editor.form',
      draft: employee() as unknown as Record<string, unknown>,
      body: (f: Record<string, unknown>) => employeeWriteBody(f as unknown as EmployeeForm, true),
      vary: { gender: 'female', status: 'inactive', account_status: 'disabled' },
    },
    {
      form: '门店 (storeWriteBody, creating)',
      source: storeSource,
      model: 'editor.form',
      draft: { name: '一店', code: 'S1', status: 'active', sort: 1, is_primary: false, phone: '010', address: '一路' } satisfies StoreForm as Record<string, unknown>,
      body: (f: Record<string, unknown>) => storeWriteBody(f as unknown as StoreForm, true),
      vary: { status: 'inactive' },
    },
    {
      form: '部门 (departmentWriteBody)',
      source: departmentSource,
      model: 'editor.form',
      draft: { name: '销售部', parent_id: 'd0', leader_id: 'e1', status: 'active', sort: 1, description: '' } satisfies DepartmentForm as Record<string, unknown>,
      body: (f: Record<string, unknown>) => departmentWriteBody(f as unknown as DepartmentForm),
      vary: { status: 'inactive' },
    },
    {
      form: '销售任务 (taskWriteBody)',
      source: salesTaskSource,
      model: 'dialog.form',
      draft: { task_id: '', task_name: '三月', target_type: 'product_order_count', target_value: 3, product_id: 'p1', start_date: '2026-03-01', end_date: '2026-03-31' } satisfies TaskForm as Record<string, unknown>,
      body: (f: Record<string, unknown>) => taskWriteBody(f as unknown as TaskForm, [{ id: 'p1', name: '海岛' }, { id: 'p17', name: '古城' }]),
      vary: { target_type: 'amount', product_id: 'p17' },
    },
    {
      // the basic tab and the configuration tab's switch, each with its own save
      form: '企业信息 (basicSaveBody, configSaveBody)',
      source: settingsSource,
      model: 'settings',
      draft: settings() as unknown as Record<string, unknown>,
      body: (f: Record<string, unknown>) => ({ basic: basicSaveBody(f as never), config: configSaveBody(f as never) }),
      vary: {},
    },
    {
      form: '小票打印 (the receipt settings of basicSaveBody)',
      source: receiptSource,
      model: 's',
      draft: settings().receipt_print_settings as unknown as Record<string, unknown>,
      body: (f: Record<string, unknown>) => basicSaveBody({ ...settings(), receipt_print_settings: f } as never).receipt_print_settings,
      vary: { font_mode: 'compact', title_align: 'left', line_width: 48, copies: 2 },
    },
    {
      form: '角色 (roleSaveBody)',
      source: roleFormSource,
      model: 'state',
      draft: { name: '订单专员', description: '', status: 'active', permissionCodes: ['employee.view'] },
      body: (f: Record<string, unknown>) => roleSaveBody(f as never, null),
      vary: { status: 'inactive' },
    },
  ])('$form', async ({ source, model, draft, body, vary }) => {
    expect(await fieldsMissingFromBody(editableFields(source, model), draft, () => body(draft), vary)).toEqual([])
  })
})

describe('ticket submission: every field the dialog shows reaches the body', () => {
  test('工单 (submitBody)', async () => {
    const d = { title: '打印失败', type: 'technical', priority: 'medium', content: '小票打印机无响应' }
    expect(await fieldsMissingFromBody(editableFields(ticketPageSource, 'dialog.draft'), d, () => submitBody(d), { type: 'feature', priority: 'high' })).toEqual([])
  })
})
