// Where a route's pictures go: the files service in the page; the tour
// product window puts its own uploader (through the main window) in place.
import type { InjectionKey } from 'vue'
import { resolveApiAssetURL } from '../../core/api'
import { filesApi } from '../../core/api/files'

export interface RouteUploader {
  /** The addresses of one uploaded image (the first is used). */
  image(file: File): Promise<string[]>
  /** The addresses of a PDF's pages as images, in page order. */
  pdf(file: File): Promise<string[]>
}

export const ROUTE_UPLOADER: InjectionKey<RouteUploader> = Symbol('route-uploader')

const MB = 1024 * 1024
export const IMAGE_LIMIT = 5 * MB
export const PDF_LIMIT = 50 * MB
const IMAGE_EXTENSIONS = new Set(['jpg', 'jpeg', 'jpe', 'jfif', 'png', 'gif', 'webp', 'bmp'])
const IMAGE_TYPES = new Set(['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/bmp'])
export const IMAGE_KIND_TEXT = '仅支持 JPG、PNG、GIF、WEBP、BMP 图片'

const extension = (name: string): string => {
  const at = name.lastIndexOf('.')
  return at >= 0 ? name.slice(at + 1).toLowerCase() : ''
}

interface FileLike {
  name: string
  type: string
  size: number
}

/** Why a description image is refused, or ''. */
export function imageFileProblem(file: FileLike): string {
  if (!IMAGE_EXTENSIONS.has(extension(file.name)) || (file.type !== '' && !IMAGE_TYPES.has(file.type))) return IMAGE_KIND_TEXT
  return file.size > IMAGE_LIMIT ? '描述图片不能超过 5MB' : ''
}

/** Why a cover is refused, or ''. */
export function coverFileProblem(file: FileLike): string {
  if (!IMAGE_EXTENSIONS.has(extension(file.name)) || file.type === 'image/svg+xml') return IMAGE_KIND_TEXT
  return file.size > IMAGE_LIMIT ? '封面图片不能超过 5MB' : ''
}

/** Why a PDF is refused, or ''. */
export function pdfFileProblem(file: FileLike): string {
  const kind = extension(file.name) === 'pdf' && (file.type === '' || file.type === 'application/pdf')
  return kind && file.size <= PDF_LIMIT ? '' : '仅支持 PDF，文件不能超过 50MB'
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '')
const fileAddress = (v: Record<string, unknown>): string => str(v.url) || str(v.file_url) || str(v.preview_url)

/** Resolved, with empty and repeated addresses left out. */
export function distinctAddresses(addresses: readonly unknown[]): string[] {
  const seen = new Set<string>()
  for (const a of addresses) {
    const resolved = resolveApiAssetURL(a)
    if (resolved) seen.add(resolved)
  }
  return [...seen]
}

/** The page images of a conversion answer, by page, then its plain address list. */
export function pdfAnswerAddresses(answer: unknown): string[] {
  const a = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {}
  const images = (Array.isArray(a.images) ? a.images : [])
    .filter((i): i is Record<string, unknown> => i !== null && typeof i === 'object')
    .map((i, at) => ({ page: typeof i.page === 'number' ? i.page : Number.MAX_SAFE_INTEGER, at, url: fileAddress(i) }))
    .sort((x, y) => x.page - y.page || x.at - y.at)
    .map((i) => i.url)
  return distinctAddresses([...images, ...(Array.isArray(a.urls) ? a.urls : [])])
}

export const browserUploader: RouteUploader = {
  async image(file) {
    const answer = await filesApi.uploadFile(file)
    return distinctAddresses([answer && typeof answer === 'object' ? fileAddress(answer) : ''])
  },
  async pdf(file) {
    return pdfAnswerAddresses(await filesApi.uploadPdfAsImages(file))
  },
}

/** The file a file input was given; the input is emptied so the same file can be chosen again. */
export function takeChosenFile(event: Event): File | null {
  const input = event.target as HTMLInputElement
  const file = input.files?.[0] ?? null
  input.value = ''
  return file
}
