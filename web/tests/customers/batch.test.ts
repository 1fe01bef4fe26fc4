import { describe, expect, test } from 'vitest'
import {
  batchConfirmable,
  batchReport,
  batchTexts,
  csvRecords,
  doneCount,
  headerColumns,
  importReport,
  importRow,
  readImportFile,
  runLimited,
} from '../../customers/list/batch'

const STORE = { id: 's1', label: '海淀店' }

describe('CSV reader', () => {
  test.each([
    ['quoted comma and doubled quote', 'a,"b, ""c"""\n', [['a', 'b, "c"']]],
    ['CR LF counts once, cells trimmed', ' a , b \r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
    ['blank lines add no rows', 'a\n\n\n\nb\n', [['a'], ['b']]],
    ['a lone CR ends a row; no final line break', 'a,b\rc', [['a', 'b'], ['c']]],
    ['a line break inside quotes stays in the cell', '"x\ny",z', [['x\ny', 'z']]],
    ['a row of empty cells is dropped', 'a\n , ,\nb', [['a'], ['b']]],
  ])('%s', (_name, text, rows) => {
    expect(csvRecords(text)).toEqual(rows)
  })
})

describe('header aliases and row mapping', () => {
  test('a byte-order mark and any letter case match; the first matching column wins; a missing one reads empty', () => {
    const columns = headerColumns(['\ufeffName', '手机', '电话', '客户类型', 'Gender'])
    expect(columns).toMatchObject({ name: 0, phone: 1, type: 3, gender: 4, idCard: -1, destination: -1 })
  })

  test('one record as the import row', () => {
    const columns = headerColumns(['姓名', '手机号', '身份证', '性别', '客户类型', '标签', '来源', '目的地', '客户级别'])
    const row = importRow(['王芳', '138 0013-8000', '11010519900101001x', 'F', '企业', ' 高意向 ; 老客||VIP ', '', '三亚', '金卡会员'], columns, STORE)
    expect(row).toEqual({
      customer_name: '王芳', phone: '13800138000', id_card: '11010519900101001X', passport: '', gender: '女', birthday: '', contact_email: '', address: '',
      customer_type: 'enterprise', category_name: '金卡会员', tag_name: '高意向、老客、VIP', store_id: 's1', store_name_snapshot: '海淀店',
      extra_fields: [{ name: '意向目的地', value: '三亚' }],
    })
  })

  test.each([
    ['男', '男'], ['male', '男'], ['m', '男'], ['M', '男'], ['女', '女'], ['female', '女'], ['f', '女'], ['F', '女'], ['Male', ''], ['x', ''],
  ])('gender %s -> "%s"', (value, gender) => {
    expect(importRow([value], headerColumns(['性别']), STORE).gender).toBe(gender)
  })

  test.each([
    ['企业客户', 'enterprise'], ['enterprise', 'enterprise'], ['个人', 'individual'], ['其他', 'individual'], ['', 'individual'],
  ])('customer type %s -> %s', (value, type) => {
    expect(importRow([value], headerColumns(['客户类型']), STORE).customer_type).toBe(type)
  })
})

describe('reading an import file', () => {
  test.each([
    ['no name column', '手机\n13800138000\n', { ok: false, message: '导入文件必须包含“客户姓名、客户全名或姓名”列' }],
    ['the header only', '姓名,手机\n', { ok: false, message: '导入文件没有有效客户数据' }],
    ['every record skipped', '姓名,手机\n,13800138000\n王芳,abcdefg\n', { ok: false, message: '导入文件没有有效客户数据' }],
  ])('%s', (_name, text, answer) => {
    expect(readImportFile(text, STORE)).toEqual(answer)
  })

  test('a name without phone is kept; letters as a phone, a bad card or no name are skipped and counted', () => {
    const read = readImportFile('\ufeff姓名,手机,身份证\n王芳,,\n李娜,abcdefg,\n周强,13800138000,12345\n,13800138001,\n赵敏,+8613800138002,\n', STORE)
    expect(read.ok && read.rows.map((r) => r.customer_name)).toEqual(['王芳', '赵敏'])
    expect(read.ok && read.skipped).toBe(3)
  })

  test.each([
    [{ imported: 0, skipped: 2, errors: 1 }, 1, 'warning', '客户导入完成：成功 0 位，跳过 3 位，失败 1 位'],
    [{ imported: 4, skipped: 0, errors: [{ row: 2 }, { row: 5 }] }, 0, 'success', '客户导入完成：成功 4 位，跳过 0 位，失败 2 位'],
    // no imported count: not "0 imported"
    [{}, 2, 'warning', '客户导入完成：服务端未返回导入数量，正在重新加载列表，请核对导入结果，本地已跳过 2 位'],
    [{ imported: 'x', skipped: 1 }, 0, 'warning', '客户导入完成：服务端未返回导入数量，正在重新加载列表，请核对导入结果'],
    [{ imported: 3 }, 0, 'success', '客户导入完成：成功 3 位，跳过 0 位，失败 0 位'],
  ])('import report %o with %i skipped here', (answer, skipped, kind, text) => {
    expect(importReport(answer, skipped)).toMatchObject({ kind, text })
  })
})

describe('batch operations', () => {
  test.each([
    ['', 3, '请选择要对 3 位客户执行的操作。', '开始处理'],
    ['delete', 2, '将永久删除已选择的 2 位客户及其关联资料，此操作不可撤销。', '确认批量删除'],
    ['assign', 2, '将为已选择的 2 位客户分配负责人，可同时指定归属门店。', '确认批量分配'],
    ['store', 1, '将修改已选择的 1 位客户的归属门店，不会变更负责人。', '确认修改门店'],
    ['pool', 7, '将把已选择的 7 位客户转入公海，后续可由具备权限的员工认领。', '确认转入公海'],
  ] as const)('texts for "%s"', (option, n, description, confirmText) => {
    expect(batchTexts(option, n)).toEqual({ description, confirmText })
  })

  test.each([
    ['', [], '', false], ['delete', [], '', true], ['pool', [], '', true],
    ['assign', [], '', false], ['assign', [''], '', false], ['assign', ['u1'], '', true],
    ['store', [], '', false], ['store', [], 's1', true],
  ] as const)('confirmable %s owners %o store "%s" -> %s', (option, owners, store, ok) => {
    expect(batchConfirmable(option, owners, store)).toBe(ok)
  })

  test.each([
    [2, 5, 2], [9, 5, 5], [-1, 5, 0], ['3', 5, 3], [2.7, 5, 2], [0, 5, 0],
    // no readable count: unknown, never "all done"
    [undefined, 5, null], [null, 5, null], ['x', 5, null], ['', 5, null], [true, 5, null], [Number.NaN, 5, null],
  ])('done count %o of %i -> %o', (value, n, done) => {
    expect(doneCount(value, n)).toBe(done)
  })

  test.each([
    ['pool', 5, 7, 'warning', '已转入公海 5 位客户，2 位操作失败'],
    ['delete', 0, 3, 'error', '删除失败，请稍后重试'],
    ['store', 3, 3, 'success', '已修改门店 3 位客户'],
    ['assign', 2, 2, 'success', '已分配 2 位客户'],
    ['delete', null, 10, 'warning', '已提交批量删除，服务端未返回删除数量，正在重新加载列表，请核对这 10 位客户的结果'],
  ] as const)('report %s %i of %i', (option, done, n, kind, text) => {
    expect(batchReport(option, done, n)).toEqual({ kind, text })
  })

  test('limited runs: at most five at once, in order, a failure only counts as not done', async () => {
    const ids = ['a', 'b', 'c', 'd', 'e', 'f', 'g']
    let running = 0
    let most = 0
    const started: string[] = []
    const done = await runLimited(ids, 5, async (id) => {
      started.push(id)
      running += 1
      most = Math.max(most, running)
      // one turn: the five started together are all in flight here
      await new Promise((r) => setTimeout(r, 0))
      running -= 1
      if (id === 'b' || id === 'f') throw new Error('refused')
    })
    expect([done, most, started]).toEqual([5, 5, ids])
  })
})
