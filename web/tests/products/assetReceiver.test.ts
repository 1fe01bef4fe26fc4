// The main window's upload sessions of the tour-product window, and how a
// file is cut into chunks.
import { afterEach, describe, expect, test, vi } from 'vitest'
import { base64Bytes, beginProblem, createAssetReceiver } from '../../products/route/assetReceiver'
import { chunkRanges, CHUNK_BYTES, isAssetUploadMessage, toBase64, type AssetUploadMessage, type AssetUploadResult } from '../../products/route/windowTopic'
import { waitUntil } from '../helpers/wait'

const LABEL = 'dialog-tour-product-1-1'
const OTHER = 'dialog-tour-product-2-1'
const b64 = (n: number, byte = 7) => toBase64(new Uint8Array(n).fill(byte))

function receiver(upload = vi.fn(async (_file: File) => ['  http://h/a.png ', 'http://h/a.png', ''])) {
  const sent: Array<[AssetUploadResult, string]> = []
  const r = createAssetReceiver({ upload, mayUpload: () => true, send: (result, label) => sent.push([result, label]), timeoutMs: 1000 })
  const say = (m: Record<string, unknown>, source = LABEL) => r.receive({ uploadId: 'u1', sourceWindowLabel: LABEL, ...m } as AssetUploadMessage, source)
  return { r, sent, say, upload }
}
const begin = (size: number, fileName = 'a.png', kind = 'image') => ({ phase: 'begin', kind, fileName, mimeType: 'image/png', size })

afterEach(() => vi.useRealTimers())

describe('chunking', () => {
  test('a 1,000,000-byte file travels as 393,216 + 393,216 + 213,568 bytes', () => {
    expect(chunkRanges(1_000_000).map(([a, b]) => b - a)).toEqual([393216, 393216, 213568])
    expect(CHUNK_BYTES).toBe(393216)
    expect(chunkRanges(0)).toEqual([])
  })

  test.each<[string, number]>([['', -1], ['QQ==', 1], ['QUE=', 2], ['QUFB', 3], ['QUF', -1], ['QU=A', -1], ['QUF!', -1], ['Q===', -1]])('base64 %j stands for %i bytes', (text, bytes) => {
    expect(base64Bytes(text)).toBe(text === '' ? 0 : bytes)
  })

  test.each<[string, 'image' | 'pdf', string, number, string]>([
    ['an image', 'image', 'A.JPEG', 5 * 1024 * 1024, ''],
    ['a tiff', 'image', 'photo.tiff', 10, '仅支持不超过 5MB 的描述图片'],
    ['a big image', 'image', 'a.png', 5 * 1024 * 1024 + 1, '仅支持不超过 5MB 的描述图片'],
    ['a pdf', 'pdf', 'b.PDF', 50 * 1024 * 1024, ''],
    ['a pdf named otherwise', 'pdf', 'b.png', 10, '仅支持不超过 50MB 的 PDF 文件'],
    ['a big pdf', 'pdf', 'b.pdf', 50 * 1024 * 1024 + 1, '仅支持不超过 50MB 的 PDF 文件'],
  ])('begin of %s', (_, kind, name, size, problem) => {
    expect(beginProblem(kind, name, size)).toBe(problem)
  })

  test.each<[string, unknown, boolean]>([
    ['a begin', { uploadId: 'u', sourceWindowLabel: LABEL, ...begin(3) }, true],
    ['a begin of size 0', { uploadId: 'u', sourceWindowLabel: LABEL, ...begin(0) }, false],
    ['another kind', { uploadId: 'u', sourceWindowLabel: LABEL, ...begin(3, 'a.png', 'video') }, false],
    ['a chunk', { uploadId: 'u', sourceWindowLabel: LABEL, phase: 'chunk', index: 0, contentBase64: 'QQ==' }, true],
    ['a chunk at -1', { uploadId: 'u', sourceWindowLabel: LABEL, phase: 'chunk', index: -1, contentBase64: 'QQ==' }, false],
    ['an empty chunk', { uploadId: 'u', sourceWindowLabel: LABEL, phase: 'chunk', index: 0, contentBase64: '' }, false],
    ['no upload id', { uploadId: '', sourceWindowLabel: LABEL, phase: 'complete' }, false],
  ])('the guard takes %s: %s', (_, value, ok) => {
    expect(isAssetUploadMessage(value)).toBe(ok)
  })
})

describe('upload sessions', () => {
  test('chunks in order are joined into the declared file and uploaded; the addresses come back trimmed and once each', async () => {
    const { say, sent, upload } = receiver()
    say(begin(6))
    say({ phase: 'chunk', index: 0, contentBase64: b64(3, 1) })
    say({ phase: 'chunk', index: 1, contentBase64: b64(3, 2) })
    say({ phase: 'complete' })
    await waitUntil('one sent result', () => expect(sent).toHaveLength(1))
    expect(sent[0]).toEqual([{ uploadId: 'u1', success: true, message: '图片上传成功', urls: ['http://h/a.png'] }, LABEL])
    const file = upload.mock.calls[0]![0]
    expect([file.name, file.type, [...new Uint8Array(await file.arrayBuffer())]]).toEqual(['a.png', 'image/png', [1, 1, 1, 2, 2, 2]])
  })

  test.each<[string, Array<Record<string, unknown>>, string]>([
    ['a chunk out of order', [{ phase: 'chunk', index: 0, contentBase64: b64(3) }, { phase: 'chunk', index: 2, contentBase64: b64(3) }], '文件传输数据无效，请重新选择文件'],
    ['a text outside the alphabet', [{ phase: 'chunk', index: 0, contentBase64: 'QU*=' }], '文件传输数据无效，请重新选择文件'],
    ['bad padding', [{ phase: 'chunk', index: 0, contentBase64: 'QUF' }], '文件传输数据无效，请重新选择文件'],
    ['a chunk over 1 MiB of text', [{ phase: 'chunk', index: 0, contentBase64: 'QUFB'.repeat(262145) }], '文件传输数据无效，请重新选择文件'],
    ['101 bytes for 100 declared', [{ phase: 'chunk', index: 0, contentBase64: b64(99) }, { phase: 'chunk', index: 1, contentBase64: b64(2) }], '文件传输大小异常，请重新选择文件'],
    ['99 bytes for 100 declared', [{ phase: 'chunk', index: 0, contentBase64: b64(99) }, { phase: 'complete' }], '文件传输不完整，请重新选择文件'],
    ['no chunk at all', [{ phase: 'complete' }], '文件传输不完整，请重新选择文件'],
  ])('%s ends the upload', async (_, phases, message) => {
    const { say, sent, r, upload } = receiver()
    say(begin(100))
    for (const p of phases) say(p)
    await waitUntil('one sent result', () => expect(sent).toHaveLength(1))
    expect(sent[0]).toEqual([{ uploadId: 'u1', success: false, message }, LABEL])
    expect([r.size, upload.mock.calls.length]).toEqual([0, 0])
  })

  test('a refused begin makes no session; later phases of it are ignored', () => {
    const { say, sent, r } = receiver()
    say(begin(10, 'photo.tiff'))
    say({ phase: 'complete' })
    expect(sent).toEqual([[{ uploadId: 'u1', success: false, message: '仅支持不超过 5MB 的描述图片' }, LABEL]])
    expect(r.size).toBe(0)
  })

  test('only the window that began an upload feeds it, and a new begin from it ends its earlier one', () => {
    const { say, sent, r } = receiver()
    say(begin(3))
    say({ phase: 'chunk', index: 0, contentBase64: b64(3) }, OTHER) // a sender other than the named one
    r.receive({ uploadId: 'u1', sourceWindowLabel: OTHER, phase: 'complete' }, OTHER)
    r.receive({ uploadId: 'u1', sourceWindowLabel: 'main', phase: 'complete' }, '')
    expect([sent.length, r.size]).toEqual([0, 1])
    r.receive({ uploadId: 'u2', sourceWindowLabel: LABEL, ...begin(3) } as AssetUploadMessage, LABEL)
    expect(r.size).toBe(1)
    say({ phase: 'complete' })
    expect(sent).toEqual([])
  })

  test('the session ends silently after its time; later chunks are ignored', () => {
    vi.useFakeTimers()
    const { say, sent, r } = receiver()
    say(begin(3))
    vi.advanceTimersByTime(1000)
    say({ phase: 'chunk', index: 0, contentBase64: b64(3) })
    say({ phase: 'complete' })
    expect([sent.length, r.size]).toEqual([0, 0])
  })

  test('a failed upload answers with its message, an empty answer with the no-address text', async () => {
    for (const [upload, message] of [
      [vi.fn(async () => { throw new Error('存储已满') }), '存储已满'],
      [vi.fn(async () => [' ']), '文件上传成功，但未返回可用地址'],
    ] as const) {
      const { say, sent } = receiver(upload as never)
      say(begin(3))
      say({ phase: 'chunk', index: 0, contentBase64: b64(3) })
      say({ phase: 'complete' })
      await waitUntil('one sent result', () => expect(sent).toHaveLength(1))
      expect(sent[0]![0]).toEqual({ uploadId: 'u1', success: false, message })
    }
  })
})
