import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { employeeId, roleId, storeId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'hr', 'staff']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const HEADER = ['工号', '姓名', '性别', '手机号', '部门', '主门店', '角色', '入职日期'];

async function sheet(rows: string[][], header = HEADER): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  const ws = book.addWorksheet('员工');
  ws.addRow(header);
  for (const r of rows) ws.addRow(r);
  return new Uint8Array(await book.xlsx.writeBuffer());
}

function form(content: Uint8Array, fields: Record<string, string> = {}, name = '员工导入.xlsx'): FormData {
  const f = new FormData();
  for (const [k, v] of Object.entries(fields)) f.append(k, v);
  f.append('file', new Blob([content as BlobPart], { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }), name);
  return f;
}

const post = (user: string, path: string, data: FormData, headers: Record<string, string> = {}) =>
  svc.call('POST', `/api/employees/import${path}`, { token: tokens[user], form: data, headers });
const HAIDIAN = { default_primary_store_id: storeId('haidian'), default_store_ids: storeId('haidian') };

describe('employee import', () => {
  test('the preview checks every row, names the store used and writes nothing', async () => {
    const admin = (await svc.call('GET', `/api/employees/${employeeId('admin')}`, { token: tokens.admin })).json.data;
    const file = await sheet([
      ['', '导入甲', '男', '13912340001', '销售部', '朝阳总店', '员工', '2024-03-01'],
      ['', '导入乙', '女', '13912340002', '销售部', '', '员工', ''],
      ['', '', '未知', '139', '不存在部', '通州门店', '无此角色', '2024-02-30'],
      ['', '导入丁', '男', '13912340001', '销售部', '朝阳总店', '员工', ''],
      ['QH0000', '导入戊', '男', '13912340005', '销售部', '朝阳总店', '员工', ''],
      [admin.employee_no, '系统管理员', '男', admin.phone, '总经办', '朝阳总店', '员工', ''],
      [],
    ]);
    const before = (await svc.call('GET', '/api/employees?per_page=1', { token: tokens.admin })).json.data.total;
    const res = await post('admin', '/preview', form(file, HAIDIAN));
    assert.equal(res.status, 200, res.text);
    const p = res.json.data;
    assert.deepEqual([p.total, p.valid, p.errors], [6, 2, 4]);
    const byRow = Object.fromEntries(p.rows.map((r: { row: number }) => [r.row, r]));
    assert.equal(byRow[2].valid, true);
    assert.equal(byRow[3].primary_store_name, '海淀门店');
    assert.deepEqual(p.issues.filter((i: { row: number }) => i.row === 3).map((i: { field: string }) => i.field), ['主门店']);
    const bad = byRow[4].errors.join('|');
    for (const part of ['姓名不能为空', '性别', '手机号需为 11 位', '部门“不存在部”', '门店“通州门店”', '角色“无此角色”', '入职日期']) {
      assert.ok(bad.includes(part), `${part} in ${bad}`);
    }
    assert.match(byRow[5].errors.join(), /第 2 行重复/);
    assert.match(byRow[6].errors.join(), /工号“QH0000”不存在/);
    // An existing employee's row is an update (the root's role change is refused by the rules).
    assert.match(byRow[7].errors.join(), /根账号/);
    const after = (await svc.call('GET', '/api/employees?per_page=1', { token: tokens.admin })).json.data.total;
    assert.equal(after, before);
  });

  test('a store-level importer files employees into its own stores only', async () => {
    const role = (await svc.call('GET', `/api/roles/${roleId('store_manager')}`, { token: tokens.admin })).json.data;
    const saved = await svc.call('PUT', `/api/roles/${role.role_id}`, {
      token: tokens.admin,
      body: { name: role.name, code: role.code, description: role.description ?? '', menus: role.menus, sort: role.sort ?? 0, status: 'active', permissions: [...new Set([...role.permissions, 'employee.view', 'employee.create', 'employee.import'])] },
    });
    assert.equal(saved.status, 200, saved.text);
    const manager = await svc.login('manager');
    const file = await sheet([
      ['', '店内甲', '男', '13912360001', '销售部', '海淀门店', '员工', ''],
      ['', '店外乙', '男', '13912360002', '销售部', '朝阳总店', '员工', ''],
    ]);
    const res = await svc.call('POST', '/api/employees/import/preview', { token: manager, form: form(file, HAIDIAN) });
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.json.data.rows.map((r: { valid: boolean; errors: string[] }) => [r.valid, r.errors.includes('权限不足，只能维护本人所属门店的数据')]), [[true, false], [false, true]]);
  });

  test('the import writes all rows or none; without a default store a row with no store fails', async () => {
    const rows = [
      ['', '批量甲', '男', '13912350001', '销售部', '朝阳总店', '员工', '2024-03-01'],
      ['', '批量乙', '女', '13912350002', '计调部', '', '员工', ''],
    ];
    const refused = await post('admin', '', form(await sheet(rows)));
    assert.equal(refused.status, 400);
    assert.match(refused.json.message, /1 行未通过校验/);
    const preview = (await post('admin', '/preview', form(await sheet(rows)))).json.data;
    assert.match(preview.rows[1].errors.join(), /未选择默认导入门店/);
    const res = await post('admin', '', form(await sheet(rows), HAIDIAN));
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.json.data, { imported: 2 });
    const list = (await svc.call('GET', '/api/employees?keyword=批量', { token: tokens.admin })).json.data.data;
    const b = list.find((e: { name: string }) => e.name === '批量乙');
    assert.equal(b.primary_store_id, storeId('haidian'));
    assert.equal(b.department_name, '计调部');
    assert.match(b.employee_no, /^QH\d+$/);
    // The same file again, by number: an update, counted as such.
    const again = rows.map((r, i) => [list.find((e: { name: string }) => e.name === r[1]).employee_no, ...r.slice(1, 4), i ? '财务部' : r[4], ...r.slice(5)]);
    const updated = await post('admin', '', form(await sheet(again), HAIDIAN));
    assert.deepEqual(updated.json.data, { imported: 2, message: '员工导入完成：新增 0 名，更新 2 名' });
    const moved = (await svc.call('GET', `/api/employees/${b.employee_id}`, { token: tokens.admin })).json.data;
    assert.equal(moved.department_name, '财务部');
  });

  test('a keyed import sent again is answered with the first answer and writes once; the key with another file is refused', async () => {
    const file = await sheet([['', '重发甲', '男', '13912370001', '销售部', '朝阳总店', '员工', '']]);
    const key = { 'x-idempotency-key': 'employee-import:retry-1' };
    const first = await post('admin', '', form(file, HAIDIAN), key);
    assert.equal(first.status, 200, first.text);
    const again = await post('admin', '', form(file, HAIDIAN), key);
    assert.equal(again.status, 200, again.text);
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    assert.deepEqual(again.json.data, first.json.data);
    const list = (await svc.call('GET', '/api/employees?keyword=重发甲', { token: tokens.admin })).json.data.data;
    assert.equal(list.length, 1);
    const other = await post('admin', '', form(await sheet([['', '重发乙', '女', '13912370002', '销售部', '朝阳总店', '员工', '']]), HAIDIAN), key);
    assert.equal(other.status, 409, other.text);
  });

  test('a keyed import whose answer cannot be kept writes nothing, so its retry imports once', async () => {
    // the service fails at the moment it keeps the answer, as a killed one would
    const db = svc.running.db;
    const prepare = db.prepare.bind(db);
    let broken = true;
    db.prepare = ((sql: string) => {
      if (broken && /INTO idempotency/.test(sql)) {
        broken = false;
        throw new Error('disk gone');
      }
      return prepare(sql);
    }) as typeof db.prepare;
    try {
      const file = await sheet([['', '断电甲', '男', '13912370003', '销售部', '朝阳总店', '员工', '']]);
      const key = { 'x-idempotency-key': 'employee-import:crash-1' };
      const named = async () => (await svc.call('GET', '/api/employees?keyword=断电甲', { token: tokens.admin })).json.data.data.length;
      assert.equal((await post('admin', '', form(file, HAIDIAN), key)).status, 500);
      assert.equal(await named(), 0, 'the rows went with the lost answer');
      const retry = await post('admin', '', form(file, HAIDIAN), key);
      assert.deepEqual([retry.status, retry.headers.get('idempotent-replayed'), retry.json?.data], [200, null, { imported: 1 }]);
      assert.equal(await named(), 1);
    } finally {
      db.prepare = prepare;
    }
  });

  test('refusals: rights, privilege rules, template, file and size', async () => {
    const cases: { name: string; user: string; data: () => Promise<FormData>; status: number; check?: (json: any) => void }[] = [
      { name: 'no import right', user: 'staff', data: async () => form(await sheet([])), status: 403 },
      {
        name: 'a caller who is no administrator cannot hand out the administrator role',
        user: 'hr',
        data: async () => form(await sheet([['', '越权', '男', '13912360001', '销售部', '朝阳总店', '管理员', '']])),
        status: 200,
        check: (json) => assert.match(json.data.rows[0].errors.join(), /无权分配角色“管理员”/),
      },
      {
        name: 'a header without required columns marks every row',
        user: 'admin',
        data: async () => form(await sheet([['张三', '男']], ['姓名', '性别', '备注'])),
        status: 200,
        check: (json) => {
          assert.match(json.data.rows[0].errors.join(), /模板缺少必填列：手机号、部门、角色/);
          assert.ok(json.data.issues.some((i: { field: string; message: string }) => i.field === '备注' && /未识别/.test(i.message)));
        },
      },
      { name: 'not an XLSX file', user: 'admin', data: async () => form(new TextEncoder().encode('a,b,c')), status: 400 },
      { name: 'above 10 MiB', user: 'admin', data: async () => form(new Uint8Array(10 * 1024 * 1024 + 1)), status: 413 },
    ];
    for (const c of cases) {
      const res = await post(c.user, '/preview', await c.data());
      assert.equal(res.status, c.status, `${c.name}: ${res.text}`);
      c.check?.(res.json);
    }
    // The forged import of a refused row is refused as a whole.
    const forged = await post('hr', '', form(await sheet([['', '越权', '男', '13912360001', '销售部', '朝阳总店', '管理员', '']])));
    assert.equal(forged.status, 400);
  });
});
