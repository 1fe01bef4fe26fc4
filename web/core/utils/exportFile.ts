import { isDesktopRuntime } from '../desktop/bridge'
import { saveExportFileCommand } from '../desktop/commands'
import { csvBlob, type CsvValue } from './csv'

const SLICE = 32768

/** Standard base64 of the bytes, made in one go so that no padding lands in the middle. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = ''
  for (let i = 0; i < bytes.length; i += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(i, i + SLICE))
  }
  return btoa(binary)
}

async function blobBytes(blob: Blob): Promise<Uint8Array> {
  if (typeof blob.arrayBuffer === 'function') return new Uint8Array(await blob.arrayBuffer())
  return new Uint8Array(await new Response(blob).arrayBuffer())
}

/** Saves a file: the host's save dialog in the desktop (true = written, false = cancelled), a download link in a browser. */
export async function saveExportFile(blob: Blob, fileName: string): Promise<boolean> {
  if (isDesktopRuntime()) {
    const contentBase64 = bytesToBase64(await blobBytes(blob))
    return saveExportFileCommand(fileName, contentBase64)
  }
  const url = URL.createObjectURL(blob)
  try {
    const link = document.createElement('a')
    link.href = url
    link.download = fileName
    link.style.display = 'none'
    document.body.appendChild(link)
    link.click()
    link.remove()
  } finally {
    URL.revokeObjectURL(url)
  }
  return true
}

export function downloadCsv(fileName: string, rows: readonly (readonly CsvValue[])[]): Promise<boolean> {
  return saveExportFile(csvBlob(rows), fileName)
}
