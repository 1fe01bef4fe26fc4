import { describe, expect, test } from 'vitest'
import {
  cleanupMessage, contentText, csvRows, logQuery, logRow, logTime, logType, logTypeLabel, operatorText, resultText, timeText,
} from '../../../enterprise/logs/logRules'
import { readPages } from '../../../core/api/pages'

describe('log rows and column rules', () => {
  test.each([
    ['name first', { real_name: '李静', username: 'finance' }, '李静'],
    ['user name when the name is empty', { real_name: '', username: 'finance' }, 'finance'],
    ['dash when both are empty', { real_name: '', username: '' }, '-'],
  ])('operator: %s', (_name, entry, want) => expect(operatorText(logRow(entry))).toBe(want))

  test.each([
    ['a listed action', { action: 'cleanup', module: '操作日志' }, 'cleanup', '清理'],
    ['approval in 审批 reads as an edit', { action: 'approve', module: '审批' }, 'update', '编辑'],
    ['登录 in the title', { module: '用户登录', action: 'signin' }, 'login', '登录'],
    ['导出 before 删除', { module: '导出删除记录' }, 'export', '导出'],
    ['清理 reads as delete', { module: '清理缓存' }, 'delete', '删除'],
    ['新增 reads as create', { module: '新增客户' }, 'create', '添加'],
    ['no title at all', {}, 'update', '编辑'],
  ])('type: %s', (_name, entry, type, label) => {
    const r = logRow(entry)
    expect([logType(r), logTypeLabel(r)]).toEqual([type, label])
  })

  test('row fields: ids, title, target, defaults', () => {
    expect(logRow({ id: 'x', log_id: 'L1', module: '门店管理', action: 'create', target_type: 'stores', target_id: 'S1' })).toMatchObject({
      id: 'L1', title: '门店管理 create', subtitle: 'stores / S1', status: 'success',
    })
    const bare = logRow({ id: 7, path: '/api/roles' })
    expect([bare.id, bare.title, bare.subtitle, contentText(bare)]).toEqual(['7', '操作日志', '/api/roles', '/api/roles'])
    expect(contentText(logRow({ target_id: 'S1' }))).toBe('S1')
    expect(contentText(logRow({}))).toBe('-')
    expect([resultText(logRow({ status: 'failed' })), resultText(logRow({}))]).toEqual(['失败', '成功'])
  })

  test('times read in Asia/Shanghai whatever the computer zone; created_at when happened_at is missing', () => {
    expect(logTime('2026-12-15T16:30:05Z')).toBe('2026-12-16 00:30:05')
    expect(logTime('2026-12-16T08:00:00+08:00')).toBe('2026-12-16 08:00:00')
    expect([logTime('昨天'), logTime(''), logTime(undefined)]).toEqual(['昨天', '', ''])
    expect(timeText(logRow({ created_at: '2026-01-01T00:00:00Z' }))).toBe('2026-01-01 08:00:00')
    expect(timeText(logRow({}))).toBe('-')
  })
})

describe('query, CSV and clean-up answer', () => {
  test.each([
    ['nothing chosen', { keyword: '  ', action: 'all', day: '' }, {}],
    ['operator trimmed, type, one day as both ends', { keyword: ' 王 ', action: 'login', day: '2026-12-16' }, { keyword: '王', action: 'login', start_date: '2026-12-16', end_date: '2026-12-16' }],
  ] as const)('%s', (_name, filters, want) => expect(logQuery({ ...filters })).toEqual(want))

  test('CSV: header, running numbers and the column rules', () => {
    const rows = csvRows([logRow({ username: 'staff', action: 'login', status: 'failed', ip_address: '10.0.0.1', happened_at: '2026-12-15T16:00:00Z' }), logRow({})])
    expect(rows).toEqual([
      ['序号', '操作用户', '操作类型', '操作内容', '操作时间', 'IP 地址', '操作结果'],
      ['1', 'staff', '登录', '-', '2026-12-16 00:00:00', '10.0.0.1', '失败'],
      ['2', '-', '编辑', '-', '-', '-', '成功'],
    ])
  })

  test.each([
    [{ deleted: 3 }, '清理成功，已删除 3 条日志'],
    [{ deleted: 0 }, '清理成功，已删除 0 条日志'],
    [{}, '清理成功'],
    [null, '清理成功'],
    [{ deleted: '3' }, '清理成功'],
  ])('clean-up answer %j', (answer, want) => expect(cleanupMessage(answer)).toBe(want))
})

describe('export pages', () => {
  test('at most four in flight, entries in page order even when later pages answer first', async () => {
    let running = 0
    let most = 0
    const asked: number[] = []
    const read = async (page: number) => {
      asked.push(page)
      running += 1
      most = Math.max(most, running)
      // eslint-disable-next-line waits/test-waits -- delays that reorder the answers; the order of entries may not depend on them
      await new Promise((r) => setTimeout(r, (21 - page) % 5))
      running -= 1
      return [page * 10, page * 10 + 1]
    }
    const entries = await readPages(20, read)
    expect(most).toBe(4)
    expect([...asked].sort((a, b) => a - b)).toEqual(Array.from({ length: 19 }, (_, i) => i + 2))
    expect(entries).toEqual(Array.from({ length: 19 }, (_, i) => [(i + 2) * 10, (i + 2) * 10 + 1]).flat())
  })

  test('1,001 entries: pages 2 and 3 besides the first; one page needs no more', async () => {
    const asked: number[] = []
    await readPages(Math.ceil(1001 / 500), async (p) => (asked.push(p), []))
    expect(asked).toEqual([2, 3])
    expect(await readPages(1, async () => { throw new Error('not asked') })).toEqual([])
  })

  test('a failing page fails the export', async () => {
    await expect(readPages(3, async (p) => { if (p === 3) throw new Error('第 3 页失败'); return [p] })).rejects.toThrow('第 3 页失败')
  })
})
