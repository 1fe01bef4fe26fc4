// Employee import from the XLSX template: a preview that checks every row, and the import,
// which checks again and writes all rows or none. A row is matched to an existing employee by
// its 工号; without one it creates an employee. The privilege rules of single writes hold here too.
import { isCalendarDate } from '../../http/validate.ts';
import ExcelJS from 'exceljs';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { allRecords, type Doc, type StoredRecord } from '../../records.ts';
import { actingStores, TEXT_OTHER_STORE, type AuthUser } from '../../users.ts';
import { checkRoleAssignable, checkTargetChange } from './rules.ts';

export const IMPORT_MAX_BYTES = 10 * 1024 * 1024;
export const IMPORT_MAX_ROWS = 2000;
export const TEXT_IMPORT_TOO_LARGE = '导入文件不能超过 10MB';
export const TEXT_IMPORT_UNREADABLE = '无法读取导入文件，请使用员工导入模板生成的 XLSX 文件';

/** The template's columns; `required` columns must be present in the header row. */
export const IMPORT_COLUMNS = [
  { header: '工号', key: 'employee_no', required: false },
  { header: '姓名', key: 'name', required: true },
  { header: '性别', key: 'gender', required: true },
  { header: '手机号', key: 'phone', required: true },
  { header: '部门', key: 'department', required: true },
  { header: '主门店', key: 'primary_store', required: false },
  { header: '角色', key: 'role', required: true },
  { header: '入职日期', key: 'entry_date', required: false },
  { header: '身份证号', key: 'id_card', required: false },
] as const;
type ColumnKey = (typeof IMPORT_COLUMNS)[number]['key'];

export interface ImportDefaults {
  primaryStoreId: string;
  storeIds: string[];
}

export interface PreviewRow {
  row: number;
  employee_no: string;
  name: string;
  primary_store_name: string;
  valid: boolean;
  errors: string[];
}

export interface Issue {
  row: number;
  field: string;
  message: string;
}

interface PlannedRow {
  existing?: StoredRecord;
  input: Doc;
}

export interface ImportPlan {
  total: number;
  valid: number;
  errors: number;
  rows: PreviewRow[];
  issues: Issue[];
  planned: PlannedRow[];
}

const GENDERS: Record<string, string> = { 男: 'male', 女: 'female', male: 'male', female: 'female' };
const INACTIVE_STORE = ['inactive', '停用', 'merged', '已合并'];

function cellText(value: ExcelJS.CellValue): string {
  if (value === null || value === undefined) return '';
  if (value instanceof Date) return value.toISOString().slice(0, 10);
  if (typeof value === 'object') {
    if ('richText' in value) return value.richText.map((r) => r.text).join('').trim();
    if ('text' in value) return String(value.text).trim();
    if ('result' in value) return cellText(value.result as ExcelJS.CellValue);
    return '';
  }
  return String(value).trim();
}

async function readSheet(content: Buffer): Promise<ExcelJS.Worksheet> {
  const book = new ExcelJS.Workbook();
  try {
    await book.xlsx.load(content as unknown as ArrayBuffer);
  } catch {
    throw new ApiError(400, TEXT_IMPORT_UNREADABLE);
  }
  const sheet = book.worksheets[0];
  if (!sheet) throw new ApiError(400, TEXT_IMPORT_UNREADABLE);
  return sheet;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

/** Reads and checks the file; nothing is written. */
export async function planImport(db: DB, user: AuthUser, content: Buffer, defaults: ImportDefaults): Promise<ImportPlan> {
  if (content.length > IMPORT_MAX_BYTES) throw new ApiError(413, TEXT_IMPORT_TOO_LARGE);
  const sheet = await readSheet(content);
  const issues: Issue[] = [];

  const columns = new Map<ColumnKey, number>();
  sheet.getRow(1).eachCell((cell, col) => {
    const header = cellText(cell.value);
    const known = IMPORT_COLUMNS.find((c) => c.header === header);
    if (known && !columns.has(known.key)) columns.set(known.key, col);
    else if (header) issues.push({ row: 1, field: header, message: '未识别的列，已忽略' });
  });
  const missing = IMPORT_COLUMNS.filter((c) => c.required && !columns.has(c.key)).map((c) => c.header);
  for (const header of missing) issues.push({ row: 1, field: header, message: '缺少必填列' });

  const stores = allRecords(db, 'stores');
  const activeStores = stores.filter((s) => !INACTIVE_STORE.includes(text(s.data.status)));
  const departments = allRecords(db, 'departments').filter((d) => text(d.data.status) !== 'inactive');
  const roles = allRecords(db, 'roles');
  const employees = allRecords(db, 'employees');
  const defaultStore = activeStores.find((s) => s.id === defaults.primaryStoreId);
  // an employee is filed into a store the importing user acts for only
  const acting = actingStores(db, user);
  const mayWrite = (id: string) => acting === null || acting.includes(id);
  if (defaults.primaryStoreId && !defaultStore) {
    issues.push({ row: 0, field: '默认导入门店', message: '默认门店不存在或已停用，未填写门店的行无法导入' });
  }

  const rows: PreviewRow[] = [];
  const planned: PlannedRow[] = [];
  const phonesSeen = new Map<string, number>();
  const numbersSeen = new Map<string, number>();

  for (let r = 2; r <= sheet.rowCount; r++) {
    const source = sheet.getRow(r);
    const get = (key: ColumnKey) => {
      const col = columns.get(key);
      return col ? cellText(source.getCell(col).value) : '';
    };
    const values = Object.fromEntries(IMPORT_COLUMNS.map((c) => [c.key, get(c.key)])) as Record<ColumnKey, string>;
    if (Object.values(values).every((v) => !v)) continue;
    if (rows.length >= IMPORT_MAX_ROWS) throw new ApiError(400, `单次最多导入 ${IMPORT_MAX_ROWS} 名员工，请拆分文件`);

    const errors: string[] = [];
    if (missing.length) errors.push(`模板缺少必填列：${missing.join('、')}`);
    if (!values.name) errors.push('姓名不能为空');
    else if ([...values.name].length > 50) errors.push('姓名不能超过 50 个字符');
    const gender = GENDERS[values.gender];
    if (!gender) errors.push('性别需填写“男”或“女”');
    if (!/^1\d{10}$/.test(values.phone)) errors.push('手机号需为 11 位数字');

    let existing: StoredRecord | undefined;
    if (values.employee_no) {
      existing = employees.find((e) => text(e.data.employee_no) === values.employee_no);
      if (!existing) errors.push(`工号“${values.employee_no}”不存在，新员工请留空工号`);
      const earlier = numbersSeen.get(values.employee_no);
      if (earlier) errors.push(`工号与第 ${earlier} 行重复`);
      else numbersSeen.set(values.employee_no, r);
    }
    if (values.phone) {
      const earlier = phonesSeen.get(values.phone);
      if (earlier) errors.push(`手机号与第 ${earlier} 行重复`);
      else phonesSeen.set(values.phone, r);
      const owner = employees.find((e) => text(e.data.phone) === values.phone);
      if (owner && owner.id !== existing?.id) errors.push('手机号已被其他员工使用');
    }

    const department = departments.find((d) => text(d.data.name) === values.department);
    if (values.department && !department) errors.push(`部门“${values.department}”不存在或已停用`);

    let store: StoredRecord | undefined;
    if (values.primary_store) {
      store = activeStores.find((s) => text(s.data.store_name) === values.primary_store);
      if (!store) errors.push(`门店“${values.primary_store}”不存在或已停用`);
    } else if (defaultStore) {
      store = defaultStore;
      issues.push({ row: r, field: '主门店', message: `未填写门店，使用默认门店“${text(defaultStore.data.store_name)}”` });
    } else {
      errors.push('未填写主门店，且未选择默认导入门店');
    }
    if (store && !mayWrite(store.id)) errors.push(TEXT_OTHER_STORE);

    const role = roles.find((x) => text(x.data.name) === values.role || text(x.data.code) === values.role);
    if (values.role && !role) errors.push(`角色“${values.role}”不存在`);
    if (role) {
      try {
        if (!existing || text(existing.data.role_id) !== role.id) checkRoleAssignable(db, user, role.id);
      } catch (error) {
        if (!(error instanceof ApiError) || error.status !== 403) throw error;
        errors.push(`无权分配角色“${values.role}”：${error.message}`);
      }
    }
    if (existing) {
      try {
        if (role && text(existing.data.role_id) !== role.id) checkTargetChange(db, user, existing.data, 'role');
      } catch (error) {
        if (!(error instanceof ApiError) || error.status !== 403) throw error;
        errors.push(error.message);
      }
    }
    if (values.entry_date && !isCalendarDate(values.entry_date)) errors.push('入职日期格式应为 YYYY-MM-DD');
    if (values.id_card && !/^\d{17}[\dXx]$/.test(values.id_card)) errors.push('身份证号格式不正确');

    rows.push({
      row: r,
      employee_no: values.employee_no,
      name: values.name,
      primary_store_name: store ? text(store.data.store_name) : values.primary_store,
      valid: errors.length === 0,
      errors,
    });
    if (errors.length || !department || !store || !role || !gender) continue;
    const storeIds = [store.id];
    if (!values.primary_store) for (const id of defaults.storeIds) if (!storeIds.includes(id) && activeStores.some((s) => s.id === id) && mayWrite(id)) storeIds.push(id);
    const input: Doc = {
      name: values.name,
      gender,
      phone: values.phone,
      department_id: department.id,
      primary_store_id: store.id,
      store_ids: existing ? [...new Set([...storeIds, ...(Array.isArray(existing.data.store_ids) ? existing.data.store_ids as string[] : [])])] : storeIds,
      role_id: role.id,
    };
    if (values.entry_date) input.entry_date = values.entry_date;
    if (values.id_card) input.id_card = values.id_card.toUpperCase();
    planned.push({ existing, input });
  }

  const invalid = rows.filter((r) => !r.valid).length;
  return { total: rows.length, valid: rows.length - invalid, errors: invalid, rows, issues, planned };
}

/** Writes a plan without errors; answers how many employees were created and updated. */
export function writeImport(
  db: DB,
  plan: ImportPlan,
  write: (input: Doc, existing?: StoredRecord) => void,
): { created: number; updated: number } {
  if (plan.errors > 0 || plan.total === 0) {
    throw new ApiError(400, plan.total === 0 ? '导入文件中没有员工数据' : `导入文件有 ${plan.errors} 行未通过校验，请先处理预校验错误`);
  }
  let created = 0;
  db.transaction(() => {
    for (const row of plan.planned) {
      write(row.input, row.existing);
      if (!row.existing) created++;
    }
  })();
  return { created, updated: plan.planned.length - created };
}
