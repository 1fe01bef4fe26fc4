// What a goods document accepts as an attachment: images, PDF, Office documents, TXT or CSV,
// of 1 byte to 20 MiB. The window checks before it reads a file, `main` again before uploading.
export const ATTACHMENT_EXTENSIONS = ['jpg', 'jpeg', 'jpe', 'jfif', 'png', 'gif', 'bmp', 'webp', 'pdf', 'doc', 'docx', 'xls', 'xlsx', 'ppt', 'pptx', 'txt', 'csv'] as const
export const ATTACHMENT_MAX_BYTES = 20 * 1024 * 1024
export const TEXT_ATTACHMENT_KIND = '附件仅支持图片、PDF、Office 文档、TXT 或 CSV'
export const TEXT_ATTACHMENT_SIZE = '附件大小应在 20MB 以内'

/** The file's extension in lower case ('' without one). */
export function attachmentExtension(name: string): string {
  const dot = name.lastIndexOf('.')
  return dot > 0 && dot < name.length - 1 ? name.slice(dot + 1).toLowerCase() : ''
}

/** Why the file cannot be attached, '' when it can. */
export function attachmentProblem(name: string, size: number): string {
  if (!(ATTACHMENT_EXTENSIONS as readonly string[]).includes(attachmentExtension(name.trim()))) return TEXT_ATTACHMENT_KIND
  if (!(size > 0 && size <= ATTACHMENT_MAX_BYTES)) return TEXT_ATTACHMENT_SIZE
  return ''
}
