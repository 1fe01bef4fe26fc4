import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { departmentId, employeeId, roleId, storeId, userId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'hr']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown) => svc.call(method, path, { token: tokens[user], body });
const ok = async (user: string, method: string, path: string, body?: unknown) => {
  const res = await call(user, method, path, body);
  assert.ok(res.status < 300, `${method} ${path}: ${res.status} ${res.text}`);
  return res.json?.data;
};
const signIn = (username: string, password: string) =>
  svc.call('POST', '/api/users/login', { body: { username, password, client_type: 'enterprise_desktop' } });

let phoneSeq = 0;
const body = (extra: Record<string, unknown> = {}) => ({
  name: '测试员工',
  gender: 'male',
  phone: `1391000${String(++phoneSeq).padStart(4, '0')}`,
  department_id: departmentId('sales'),
  store_ids: [storeId('haidian')],
  primary_store_id: storeId('chaoyang'),
  role_id: roleId('staff'),
  status: 'active',
  ...extra,
});

/** An employee made by the administrator, with an account when asked; answers the record and the account. */
async function employee(extra: Record<string, unknown> = {}, withAccount = false) {
  const e = await ok('admin', 'POST', '/api/employees', { ...body(extra), create_account: false });
  const account = withAccount ? await ok('admin', 'POST', `/api/employees/${e.employee_id}/create-account`, {}) : undefined;
  return { e: withAccount ? await ok('admin', 'GET', `/api/employees/${e.employee_id}`) : e, account };
}

describe('employees: writes by an administrator', () => {
  test('create puts the primary store first, names what it refers to; the account opens once and signs in', async () => {
    const { e, account } = await employee({ store_ids: [storeId('haidian'), '', storeId('haidian')] }, true);
    assert.deepEqual(e.store_ids, [storeId('chaoyang'), storeId('haidian')]);
    assert.equal(e.role_name, '员工');
    assert.ok(e.department_name && e.primary_store_name);
    assert.match(e.employee_no, /^QH\d+$/);
    assert.ok(account.password.length >= 8 && /[A-Z]/.test(account.password) && /[a-z]/.test(account.password) && /\d/.test(account.password));
    assert.equal(e.username, account.username);
    assert.equal(e.account_status, 'active');
    assert.equal((await signIn(account.username, account.password)).status, 200);
    const again = await call('admin', 'POST', `/api/employees/${e.employee_id}/create-account`, {});
    assert.equal(again.status, 400);
    // The initial password is never replayed or logged.
    const log = await svc.call('GET', '/__control/requests');
    assert.equal(log.status, 200);
    assert.ok(!log.text.includes(account.password));

    const moved = await ok('admin', 'PUT', `/api/employees/${e.employee_id}`, { ...body(), name: '改名员工', phone: e.phone });
    assert.equal(moved.name, '改名员工');
    assert.equal(moved.username, account.username, 'the account stays when the body leaves it out');
    const disabled = await ok('admin', 'PUT', `/api/employees/${e.employee_id}`, { account_status: 'disabled' });
    assert.equal(disabled.account_status, 'disabled');
    assert.equal((await signIn(account.username, account.password)).status, 403);
    await ok('admin', 'PUT', `/api/employees/${e.employee_id}`, { account_status: 'active' });

    await ok('admin', 'POST', `/api/users/${e.user_id}/reset-password`, { new_password: 'Fresh2026x' });
    assert.equal((await signIn(account.username, account.password)).status, 401, 'the old password stops working');
    assert.equal((await signIn(account.username, 'Fresh2026x')).status, 200);

    assert.equal((await call('admin', 'DELETE', `/api/employees/${e.employee_id}`)).status, 204);
    assert.equal((await call('admin', 'GET', `/api/employees/${e.employee_id}`)).status, 404);
    assert.notEqual((await signIn(account.username, 'Fresh2026x')).status, 200);
  });

  test('the reset password is checked by the service: 8-72 characters with upper, lower case and a digit', async () => {
    const { e } = await employee({}, true);
    const cases: [string, number][] = [
      ['Abcdefg1', 200], ['abcdefg1', 400], ['ABCDEFG1', 400], ['Abcdefgh', 400], ['Ab1', 400],
      [`Ab1${'x'.repeat(69)}`, 200], [`Ab1${'x'.repeat(70)}`, 400],
    ];
    for (const [password, status] of cases) {
      const res = await call('admin', 'POST', `/api/users/${e.user_id}/reset-password`, { new_password: password });
      assert.equal(res.status, status, `${password.length}: ${res.text}`);
      if (status === 400) assert.equal(res.json.message, '新密码需为 8-72 位，并包含大小写字母和数字。');
    }
  });

  test('set-admin and revoke-admin move the role there and back', async () => {
    const { e } = await employee({ role_id: roleId('finance') }, true);
    const granted = await ok('admin', 'POST', `/api/employees/${e.employee_id}/set-admin`);
    assert.equal(granted.role_code, 'admin');
    const revoked = await ok('admin', 'POST', `/api/employees/${e.employee_id}/revoke-admin`);
    assert.equal(revoked.role_id, roleId('finance'));
  });

  test('the root account is never disabled, deleted, revoked or re-roled; only the root resets its password', async () => {
    const root = employeeId('rootmanager');
    const full = await ok('admin', 'GET', `/api/employees/${root}`);
    const cases: [string, string, unknown][] = [
      ['PUT', `/api/employees/${root}`, { account_status: 'disabled' }],
      ['PUT', `/api/employees/${root}`, { ...body(), phone: full.phone, role_id: roleId('staff') }],
      ['DELETE', `/api/employees/${root}`, undefined],
      ['POST', `/api/employees/${root}/revoke-admin`, undefined],
      // The admin account is a root too, but not this one.
      ['POST', `/api/users/${userId('rootmanager')}/reset-password`, { new_password: 'Fresh2026x' }],
    ];
    for (const [method, path, b] of cases) {
      const res = await call('admin', method, path, b);
      assert.equal(res.status, 403, `${method} ${path}: ${res.text}`);
    }
    const unchanged = await ok('admin', 'GET', `/api/employees/${root}`);
    assert.equal(unchanged.role_id, full.role_id);
    assert.equal(unchanged.account_status, 'active');
    assert.equal((await signIn('rootmanager', 'Qinghe@2026')).status, 200);
    await ok('admin', 'POST', `/api/users/${userId('admin')}/reset-password`, { new_password: 'Qinghe@2026' });
  });

  test('export answers an XLSX sheet of the filtered list', async () => {
    const raw = await (await fetch(`${svc.base}/api/employees/export?status=resigned`, { headers: { authorization: `Bearer ${tokens.admin}` } })).arrayBuffer();
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(raw);
    const sheet = book.worksheets[0];
    const statuses = sheet.getColumn(8).values.slice(2);
    assert.ok(statuses.length > 0);
    assert.ok(statuses.every((s) => s === '离职'), String(statuses));
    assert.equal((await call('hr', 'GET', '/api/employees/export')).status, 200);
  });
});

describe('employees: privilege rules for a caller who is not an administrator (forged requests)', () => {
  test('hr can hand out only what it holds and cannot touch an administrator', async () => {
    const hrCodes: string[] = (await ok('admin', 'GET', `/api/roles/${roleId('hr_specialist')}`)).permissions;
    const small = await ok('admin', 'POST', '/api/roles', {
      name: '档案员', permissions: hrCodes.slice(0, 3), menus: ['/dashboard'], status: 'active', sort: 0,
    });
    const { e: plain } = await employee({ role_id: small.role_id }, true);
    const { e: adminEmployee } = await employee({ role_id: roleId('admin') }, true);

    const refused: [string, string, string, unknown][] = [
      ['create with the administrator role', 'POST', '/api/employees', body({ role_id: roleId('admin') })],
      ['create with a role beyond hr', 'POST', '/api/employees', body({ role_id: roleId('staff') })],
      ['move to the administrator role', 'PUT', `/api/employees/${plain.employee_id}`, { ...body(), phone: plain.phone, role_id: roleId('admin') }],
      ['move to a role beyond hr', 'PUT', `/api/employees/${plain.employee_id}`, { ...body(), phone: plain.phone, role_id: roleId('finance') }],
      ['set-admin', 'POST', `/api/employees/${plain.employee_id}/set-admin`, undefined],
      ['revoke-admin', 'POST', `/api/employees/${adminEmployee.employee_id}/revoke-admin`, undefined],
      ['reset an administrator password', 'POST', `/api/users/${adminEmployee.user_id}/reset-password`, { new_password: 'Fresh2026x' }],
      ['disable an administrator', 'PUT', `/api/employees/${adminEmployee.employee_id}`, { account_status: 'disabled' }],
      ['re-role an administrator', 'PUT', `/api/employees/${adminEmployee.employee_id}`, { ...body(), phone: adminEmployee.phone, role_id: small.role_id }],
      ['delete an administrator', 'DELETE', `/api/employees/${adminEmployee.employee_id}`, undefined],
      ['open an account without account.create', 'POST', `/api/employees/${employeeId('extra-0')}/create-account`, {}],
    ];
    for (const [what, method, path, b] of refused) {
      const res = await call('hr', method, path, b);
      assert.equal(res.status, 403, `${what}: ${res.status} ${res.text}`);
    }
    const after = await ok('admin', 'GET', `/api/employees/${adminEmployee.employee_id}`);
    assert.equal(after.role_code, 'admin');
    assert.equal(after.account_status, 'active');

    // Within its own codes hr may do the work.
    const made = await ok('hr', 'POST', '/api/employees', body({ role_id: small.role_id }));
    assert.equal(made.role_id, small.role_id);
    await ok('hr', 'PUT', `/api/employees/${adminEmployee.employee_id}`, { ...body({ role_id: roleId('admin') }), phone: '13912345678' });
    await ok('hr', 'PUT', `/api/employees/${plain.employee_id}`, { account_status: 'disabled' });
    await ok('hr', 'POST', `/api/users/${plain.user_id}/reset-password`, { new_password: 'Fresh2026x' });
    assert.equal((await call('hr', 'DELETE', `/api/employees/${made.employee_id}`)).status, 204);
  });
});
