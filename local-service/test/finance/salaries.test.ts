import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['finance', 'staff', 'admin']);
const parts = { base_salary: 5000, performance_salary: 1000, group_tour_allowance: 0, operation_fee: 0, social_security: 800, deduction: 200 };

async function salaries(query = 'per_page=100') {
  return (await data('finance', 'GET', `/api/salaries?${query}`)) as { data: any[]; total: number };
}
/** A free employee and month for a new record. */
async function newSalary(month = '2030-01', extra: Record<string, unknown> = {}) {
  const { employees, departments } = await data('finance', 'GET', '/api/salary-scope-options');
  return data('finance', 'POST', '/api/salaries', {
    employee_id: employees[0].value, employee_name: employees[0].label, department_id: departments[0].value, department_name: departments[0].label,
    salary_month: month, ...parts, actual_amount: 5000, registered_amount: 5000, status: 'pending', remark: '试算', ...extra,
  });
}

describe('salary register', () => {
  test('scope options and the seeded register: this month pending, paid and payroll-run records among the rest', async () => {
    const scope = await data('finance', 'GET', '/api/salary-scope-options');
    assert.ok(scope.employees.length > 3 && scope.departments.length > 0);
    assert.ok(scope.employees.every((o: any) => typeof o.value === 'string' && o.label));
    const all = (await salaries()).data;
    assert.ok(all.some((s) => s.status === 'paid'));
    assert.ok(all.some((s) => s.payroll_run_id));
    assert.ok(all.every((s) => s.salary_id === s.id && /^\d{4}-\d{2}$/.test(s.salary_month)));
  });

  test('filters: month, status, keyword, employee, department and the amount range', async () => {
    const all = (await salaries()).data;
    const s = all[0];
    const cases: [string, (r: any) => boolean][] = [
      [`salary_month=${s.salary_month}`, (r) => r.salary_month === s.salary_month],
      ['status=paid', (r) => r.status === 'paid'],
      [`keyword=${encodeURIComponent(s.employee_name)}`, (r) => r.employee_name.includes(s.employee_name)],
      [`employee_id=${s.employee_id}`, (r) => r.employee_id === s.employee_id],
      [`department_id=${s.department_id}`, (r) => r.department_id === s.department_id],
      ['min_salary=5000&max_salary=6000', (r) => r.actual_amount >= 5000 && r.actual_amount <= 6000],
    ];
    for (const [query, keep] of cases) {
      const got = (await salaries(`per_page=100&${query}`)).data;
      assert.deepEqual(got.map((r) => r.salary_id).sort(), all.filter(keep).map((r) => r.salary_id).sort(), query);
    }
    assert.equal((await salaries('per_page=2')).data.length, 2);
  });

  test('creation keeps the cents and starts pending; a second record for the same employee and month, a bad month, an unknown employee or an amount beyond cents is refused', async () => {
    const made = await newSalary('2030-01', { base_salary: 5000.5 });
    assert.deepEqual([made.status, made.base_salary, made.actual_amount, made.payroll_run_id], ['pending', 5000.5, 5000, null]);
    assert.equal((await call('finance', 'POST', '/api/salaries', { ...made, salary_id: undefined, id: undefined })).status, 409);
    for (const body of [{ salary_month: '2030-13' }, { salary_month: '2030-1' }, { employee_id: 'nobody' }, { base_salary: -1 }, { base_salary: 5000.004 }]) {
      const res = await call('finance', 'POST', '/api/salaries', { employee_id: made.employee_id, salary_month: '2030-02', ...parts, actual_amount: 1, ...body });
      assert.equal(res.status, 400, JSON.stringify(body));
    }
  });

  test('an update changes only the amounts, department and remark; employee and month stay', async () => {
    const made = await newSalary();
    const updated = await data('finance', 'PUT', `/api/salaries/${made.salary_id}`, { base_salary: 6000, actual_amount: 6000, remark: '调整', employee_id: 'x', salary_month: '2031-01' });
    assert.deepEqual([updated.base_salary, updated.actual_amount, updated.remark, updated.employee_id, updated.salary_month, updated.performance_salary], [6000, 6000, '调整', made.employee_id, '2030-01', 1000]);
  });

  test('paying books one confirmed expense once; a paid or payroll-run record refuses update, pay and delete', async () => {
    const made = await newSalary();
    const paid = await data('finance', 'POST', `/api/salaries/${made.salary_id}/pay`, {});
    assert.equal(paid.status, 'paid');
    const ledger = (await data('finance', 'GET', '/api/financial-records?per_page=100&type=expense')).data as any[];
    const booked = ledger.filter((r) => r.salary_id === made.salary_id);
    assert.equal(booked.length, 1);
    assert.deepEqual([booked[0].amount, booked[0].status, booked[0].record_id], [5000, 'confirmed', paid.financial_record_id]);
    const run = (await salaries()).data.find((s) => s.payroll_run_id && s.status === 'pending');
    for (const id of [made.salary_id, run.salary_id]) {
      assert.equal((await call('finance', 'POST', `/api/salaries/${id}/pay`, {})).status, 409);
      assert.equal((await call('finance', 'PUT', `/api/salaries/${id}`, { remark: 'x' })).status, 409);
      assert.equal((await call('admin', 'DELETE', `/api/salaries/${id}`)).status, 409);
    }
    const after = (await data('finance', 'GET', '/api/financial-records?per_page=100&type=expense')).data as any[];
    assert.equal(after.filter((r) => r.salary_id === made.salary_id).length, 1);
  });

  test('a pending record is deleted; the export follows the filters as CSV', async () => {
    const made = await newSalary();
    const res = await service().call('GET', '/api/salaries/export?salary_month=2030-01', { token: tokens.finance });
    assert.equal(res.status, 200);
    const lines = res.text.replace(/^\ufeff/, '').split('\r\n');
    assert.match(lines[0], /^薪资月份,员工,部门,基本工资/);
    assert.equal(lines.length, 2);
    assert.ok(lines[1].startsWith(`2030-01,${made.employee_name},`));
    assert.equal((await call('admin', 'DELETE', `/api/salaries/${made.salary_id}`)).status, 204);
    assert.equal((await call('admin', 'GET', `/api/salaries/${made.salary_id}`)).status, 404);
  });

  test('every operation needs its salary right', async () => {
    const made = await newSalary();
    const cases: [string, string, string, unknown?][] = [
      ['staff', 'GET', '/api/salaries'],
      ['staff', 'GET', '/api/salary-scope-options'],
      ['staff', 'GET', '/api/salaries/export'],
      ['staff', 'POST', '/api/salaries', { employee_id: made.employee_id, salary_month: '2030-03' }],
      ['staff', 'PUT', `/api/salaries/${made.salary_id}`, { remark: 'x' }],
      ['staff', 'POST', `/api/salaries/${made.salary_id}/pay`, {}],
      ['finance', 'DELETE', `/api/salaries/${made.salary_id}`],
    ];
    for (const [user, method, path, body] of cases) assert.equal((await call(user, method, path, body)).status, 403, `${user} ${method} ${path}`);
    assert.equal((await data('finance', 'GET', `/api/salaries/${made.salary_id}`)).status, 'pending');
  });
});
