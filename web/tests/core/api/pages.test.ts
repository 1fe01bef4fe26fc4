import { describe, expect, test } from 'vitest'
import { PAGES_IN_FLIGHT, ReadCancelled, readAllPages, readListForExport } from '../../../core/api/pages'
import { progressText, useExportProgress } from '../../../shell/exports/exportProgress'
import { joinCsvFiles } from '../../../core/utils/csv'
import { EXPORT_IDS_PER_CALL, exportInParts } from '../../../customers/rules'

// a list of `count` rows served in pages, answering out of the order asked
// (`cap`: the most rows a page the service serves, whatever is asked)
function list(count: number, total: unknown = count, cap = Infinity) {
  const asked: number[] = []
  const sizes: number[] = []
  let inFlight = 0
  let most = 0
  const readPage = async (page: number, asking: number) => {
    asked.push(page)
    sizes.push(asking)
    const perPage = Math.min(asking, cap)
    most = Math.max(most, ++inFlight)
    // later pages answer sooner: a few microtasks fewer
    for (let tick = (100 - page) % 7; tick > 0; tick--) await Promise.resolve()
    inFlight--
    const from = (page - 1) * perPage
    return { data: Array.from({ length: Math.max(0, Math.min(perPage, count - from)) }, (_, i) => from + i), total }
  }
  return { readPage, asked, sizes, most: () => most }
}

describe('reading a whole list for an export', () => {
  test('every row once in list order, a few pages at a time', async () => {
    const served = list(12_345)
    const rows = await readListForExport(served.readPage, 500)
    expect(rows).toEqual(Array.from({ length: 12_345 }, (_, i) => i))
    expect([...served.asked].sort((a, b) => a - b)).toEqual(Array.from({ length: 25 }, (_, i) => i + 1))
    expect(served.most()).toBeLessThanOrEqual(PAGES_IN_FLIGHT)
    expect(served.most()).toBeGreaterThan(1)
  })

  test('a reference list is read by the same loop: its first answer kept, the further pages a few at a time', async () => {
    const served = list(2_345)
    const { rows, first } = await readAllPages(served.readPage, 500)
    expect(rows).toEqual(Array.from({ length: 2_345 }, (_, i) => i))
    expect(first?.total).toBe(2_345)
    expect(served.most()).toBeGreaterThan(1)
    expect(served.most()).toBeLessThanOrEqual(PAGES_IN_FLIGHT)
  })

  test.each([
    ['no total', 30, undefined, 1],
    ['an empty list', 0, 0, 1],
    ['one page', 500, 500, 1],
  ])('%s: page 1 only', async (_name, count, total, pages) => {
    const served = list(count, total)
    await readListForExport(served.readPage, 500)
    expect(served.asked).toHaveLength(pages)
  })

  test('no total: pages while they come full, then the short one', async () => {
    const served = list(1_234, undefined)
    expect(await readListForExport(served.readPage, 500)).toHaveLength(1_234)
    expect(served.asked).toEqual([1, 2, 3])
  })

  test('a service serving fewer rows a page than asked is read at its own size: every row once', async () => {
    const served = list(250, 250, 100)
    expect(await readListForExport(served.readPage, 500)).toEqual(Array.from({ length: 250 }, (_, i) => i))
    expect([...served.asked].sort()).toEqual([1, 2, 3])
    expect(served.sizes).toEqual([500, 100, 100])
  })

  test('progress: the rows read of the total, up to all of them', async () => {
    const served = list(2_345)
    const heard: [number, number][] = []
    await readListForExport(served.readPage, 500, { onProgress: (read, total) => heard.push([read, total]) })
    expect(heard[0]).toEqual([500, 2_345])
    expect(heard.at(-1)).toEqual([2_345, 2_345])
    expect(heard.every(([read], i) => i === 0 || read > heard[i - 1]![0])).toBe(true)
  })

  test('cancelled: no page is asked for after the abort, and the read ends as cancelled', async () => {
    const served = list(20_000)
    const controller = new AbortController()
    let askedAtAbort = 0
    const reading = readListForExport(served.readPage, 500, {
      signal: controller.signal,
      onProgress: (read) => {
        if (read >= 1_500 && !controller.signal.aborted) {
          controller.abort()
          askedAtAbort = served.asked.length
        }
      },
    })
    await expect(reading).rejects.toBeInstanceOf(ReadCancelled)
    expect(served.asked.length).toBe(askedAtAbort)
    expect(served.asked.length).toBeLessThan(40)
  })

  test('cancelled while a page is asked for: its request is given up and the read ends as cancelled', async () => {
    const controller = new AbortController()
    const asked: number[] = []
    const readPage = (page: number) =>
      new Promise<{ data: number[]; total: number }>((resolve, reject) => {
        asked.push(page)
        if (page === 1) return resolve({ data: [1], total: 3 })
        // the request fails as an aborted fetch does
        controller.signal.addEventListener('abort', () => reject(new Error('网络连接已中断')))
        if (page === 2) controller.abort()
      })
    await expect(readListForExport(readPage, 1, { signal: controller.signal })).rejects.toBeInstanceOf(ReadCancelled)
    expect(asked).toEqual([1, 2, 3].slice(0, asked.length))
  })

  test('the export progress: its text, a cancelled run ends as null and frees the page, a failure goes on', async () => {
    const progress = useExportProgress('客户', '位')
    const served = list(10_000)
    const run = progress.run(({ signal, onProgress }) =>
      readListForExport(served.readPage, 500, {
        signal,
        onProgress: (read, total) => {
          onProgress(read, total)
          if (read === 500) {
            expect([progress.state.running, progressText(progress.state)]).toEqual([true, '正在读取 500 / 10,000 位客户'])
            progress.cancel()
          }
        },
      }),
    )
    expect(await run).toBeNull()
    expect(progressText({ read: 0, total: 0, noun: '客户', unit: '位' })).toBe('正在读取客户…')
    expect(progress.state.running).toBe(false)
    await expect(progress.run(async () => Promise.reject(new Error('网络中断')))).rejects.toThrow('网络中断')
    expect(progress.state.running).toBe(false)
  })

  test('a failed page fails the export', async () => {
    const readPage = async (page: number) => {
      if (page === 3) throw new Error('第 3 页失败')
      return { data: [page], total: 5 }
    }
    await expect(readListForExport(readPage, 1)).rejects.toThrow('第 3 页失败')
  })
})

describe('a customer export split into calls the service takes', () => {
  const file = (ids: string[]) => new Blob([`\ufeff客户编号,姓名\r\n${ids.map((id) => `${id},"王,芳"`).join('\r\n')}\r\n`], { type: 'text/csv' })

  test.each([
    [1, 1],
    [EXPORT_IDS_PER_CALL, 1],
    [EXPORT_IDS_PER_CALL + 1, 2],
    [25_000, 3],
  ])('%i customers: %i calls, one file with one header', async (count, calls) => {
    const ids = Array.from({ length: count }, (_, i) => `c${i}`)
    const sent: number[] = []
    const blob = await exportInParts(ids, async (part) => (sent.push(part.length), file(part)))
    expect(sent).toHaveLength(calls)
    expect(Math.max(...sent)).toBeLessThanOrEqual(EXPORT_IDS_PER_CALL)
    const text = await blob.text()
    expect(text.startsWith('\ufeff客户编号,姓名\r\n')).toBe(true)
    expect(text.match(/\ufeff/g)).toHaveLength(1)
    const lines = text.split('\r\n')
    expect(lines.filter((l) => l === '客户编号,姓名' || l === '\ufeff客户编号,姓名')).toHaveLength(1)
    expect(lines.slice(1, -1)).toEqual(ids.map((id) => `${id},"王,芳"`))
  })

  test('a file without a closing line break still starts the next part on a line of its own', async () => {
    const joined = await joinCsvFiles([new Blob(['\ufeffa,b\r\n1,2']), new Blob(['\ufeffa,b\r\n3,4'])])
    expect(await joined.text()).toBe('\ufeffa,b\r\n1,2\r\n3,4\r\n')
  })
})
