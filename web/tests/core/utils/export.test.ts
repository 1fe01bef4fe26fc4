import { afterEach, describe, expect, test, vi } from 'vitest'
import { csvBlob, csvCell } from '../../../core/utils/csv'
import { bytesToBase64, downloadCsv, saveExportFile } from '../../../core/utils/exportFile'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'

async function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer())
}

describe('csvCell', () => {
  test.each([
    ['=SUM(A1:A2)', "'=SUM(A1:A2)"],
    [' +1', "' +1"],
    ['\u00a0-2', "'\u00a0-2"],
    ['@home', "'@home"],
    ['\tTab', "'\tTab"],
    ['-5', "'-5"],
    [-5, '-5'],
    [3.25, '3.25'],
    [Number.NaN, ''],
    [Number.POSITIVE_INFINITY, ''],
    // numbers in plain decimal form, never with an exponent
    [0, '0'],
    [-0, '0'],
    [1e21, '1000000000000000000000'],
    [-1.5e21, '-1500000000000000000000'],
    [123456789012345680000, '123456789012345680000'],
    [1.2345e25, '12345000000000000000000000'],
    [1e-7, '0.0000001'],
    [-2.5e-8, '-0.000000025'],
    [0.000001, '0.000001'],
    [1.0000000000000002, '1.0000000000000002'],
    [12345678901.23, '12345678901.23'],
    [0.1 + 0.2, '0.30000000000000004'],
    [Number.MAX_SAFE_INTEGER, '9007199254740991'],
    [5e-324, `0.${'0'.repeat(323)}5`],
    [null, ''],
    [undefined, ''],
    ['普通文本', '普通文本'],
    ['a = b', 'a = b'],
    [new Date('2026-12-16T17:30:00Z'), '2026-12-17 01:30:00'],
    [new Date(Number.NaN), ''],
  ])('%j → %j', (value, expected) => expect(csvCell(value)).toBe(expected))
})

describe('csvBlob', () => {
  test('BOM, CR LF between rows only, quoting with doubled quotes', async () => {
    const blob = csvBlob([
      ['名称', '备注'],
      ['他说"你好"', '第一行\n第二行'],
      ['a,b', -5],
    ])
    expect(blob.type).toBe('text/csv;charset=utf-8;')
    const bytes = await bytesOf(blob)
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf])
    expect(new TextDecoder().decode(bytes.slice(3))).toBe('名称,备注\r\n"他说""你好""","第一行\n第二行"\r\n"a,b",-5')
  })

  test('no rows give only the byte-order mark', async () => {
    expect([...(await bytesOf(csvBlob([])))]).toEqual([0xef, 0xbb, 0xbf])
  })
})

describe('saveExportFile', () => {
  afterEach(() => {
    uninstallHost()
    vi.restoreAllMocks()
  })

  test('desktop: one base64 text of the whole file, answered by the host', async () => {
    const host = new FakeHost().on('save_export_file', () => true)
    host.install('main')
    // 10 MB whose slices of 32768 bytes are not a multiple of 3
    const bytes = new Uint8Array(10 * 1024 * 1024 + 7)
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31) & 0xff
    await expect(saveExportFile(new Blob([bytes]), '订单.csv')).resolves.toBe(true)
    const call = host.calls.find((c) => c.cmd === 'save_export_file')!
    const base64 = call.args!.contentBase64 as string
    expect(call.args!.fileName).toBe('订单.csv')
    expect(base64.slice(0, -2)).not.toContain('=')
    expect(Buffer.from(base64, 'base64').equals(Buffer.from(bytes))).toBe(true)
  }, 90000) // a 10 MB file under happy-dom is slow on a loaded machine

  test('desktop: cancel gives false, a refusal rejects with the host text', async () => {
    const host = new FakeHost()
    host.install('main')
    host.on('save_export_file', () => false)
    await expect(downloadCsv('a.csv', [['x']])).resolves.toBe(false)
    host.on('save_export_file', () => {
      throw '仅支持导出 csv、xlsx 或 pdf 文件'
    })
    await expect(saveExportFile(new Blob(['x']), 'a.exe')).rejects.toThrow('仅支持导出 csv、xlsx 或 pdf 文件')
  })

  test('browser: a download link with the name, released right after', async () => {
    const create = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:fake')
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined)
    const clicked: Array<{ download: string; href: string }> = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href })
    })
    await expect(downloadCsv('客户.csv', [['a']])).resolves.toBe(true)
    expect(clicked).toEqual([{ download: '客户.csv', href: 'blob:fake' }])
    expect(create).toHaveBeenCalledOnce()
    expect(revoke).toHaveBeenCalledWith('blob:fake')
    expect(document.querySelector('a[download]')).toBeNull()
  })

  test('bytesToBase64 matches the standard alphabet', () => {
    const bytes = new Uint8Array([0, 255, 62, 63, 250])
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'))
  })
})
