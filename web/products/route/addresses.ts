// Which addresses a route description may show as images or open as links.

const REFUSED_SCHEMES = /^(blob|javascript|vbscript):/i
const IMAGE_DATA = /^data:image\/(jpeg|png|gif|webp|bmp);base64,/i
const PDF_DATA = /^data:application\/pdf;base64,/i

function webAddress(value: string): boolean {
  try {
    const url = new URL(value)
    return url.protocol === 'http:' || url.protocol === 'https:'
  } catch {
    return false
  }
}

function passes(value: unknown, data: RegExp): boolean {
  // browsers ignore leading blanks and controls before a scheme, so the check does too
  const v = typeof value === 'string' ? value.replace(/^[\s\u0000-\u001f]+/, '') : ''
  if (!v || REFUSED_SCHEMES.test(v)) return false
  return data.test(v) || webAddress(v)
}

export const isImageAddress = (value: unknown): boolean => passes(value, IMAGE_DATA)
export const isLinkAddress = (value: unknown): boolean => passes(value, PDF_DATA)
