// Checks and readers of the action window's file choosers.

export const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const
export const IMAGE_MAX_BYTES = 5 * 1024 * 1024

export interface ChosenFile {
  name: string
  type: string
  size: number
}

/** The refusal text for an image the chooser does not take, or null. */
export function imageFileRefusal(file: ChosenFile): string | null {
  if (!(IMAGE_TYPES as readonly string[]).includes(String(file.type).toLowerCase())) return '仅支持 PNG、JPG、WEBP 格式图片'
  if (!(file.size <= IMAGE_MAX_BYTES)) return '图片文件不能超过 5MB'
  return null
}

/** The refusal text for a file the CSV chooser does not take, or null. */
export function csvFileRefusal(file: Pick<ChosenFile, 'name'>): string | null {
  return /\.csv$/i.test(String(file.name)) ? null : '当前本地导入仅支持 CSV 文件'
}

function read(file: Blob, how: 'dataURL' | 'text'): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('read failed')))
    reader.onerror = () => reject(reader.error ?? new Error('read failed'))
    if (how === 'dataURL') reader.readAsDataURL(file)
    else reader.readAsText(file)
  })
}

export const readFileAsDataURL = (file: Blob) => read(file, 'dataURL')
export const readFileAsText = (file: Blob) => read(file, 'text')
