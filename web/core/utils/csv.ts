// CSV that is safe to open in spreadsheet programs: BOM, CR LF, quoting and a
// guard against texts that would run as formulas.
import { businessDateTime } from './dates'

export type CsvValue = string | number | boolean | null | undefined | Date

const FORMULA_START = /^[=+\-@\u0000-\u001f\u007f]|^[ \u00a0]+[=+\-@]/

/**
 * A finite number in plain decimal form: the shortest digits that read back
 * as the same number (those of `String`), never with an exponent, so 1e21 is
 * written 1000000000000000000000 and 1e-7 as 0.0000001; -0 is 0.
 */
export function plainDecimal(value: number): string {
  const [mantissa = '', exponentText = '0'] = value.toExponential().split('e')
  const negative = mantissa.startsWith('-')
  const digits = mantissa.replace(/^-/, '').replace('.', '')
  const exponent = Number(exponentText)
  let text: string
  if (exponent < 0) {
    text = `0.${'0'.repeat(-exponent - 1)}${digits}`
  } else if (digits.length <= exponent + 1) {
    text = digits + '0'.repeat(exponent + 1 - digits.length)
  } else {
    text = `${digits.slice(0, exponent + 1)}.${digits.slice(exponent + 1)}`
  }
  return negative && /[1-9]/.test(digits) ? `-${text}` : text
}

export function csvCell(value: CsvValue): string {
  if (value === null || value === undefined) return ''
  if (typeof value === 'number') return Number.isFinite(value) ? plainDecimal(value) : ''
  // a time goes out as the agency's clock, never as a raw instant
  const text = value instanceof Date ? businessDateTime(value, { empty: '' }) : String(value)
  return FORMULA_START.test(text) ? `'${text}` : text
}

function quote(cell: string): string {
  return /[",\r\n]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell
}

export function csvText(rows: readonly (readonly CsvValue[])[], lineBreak = '\r\n'): string {
  return rows.map((row) => row.map((value) => quote(csvCell(value))).join(',')).join(lineBreak)
}

export const CSV_MIME = 'text/csv;charset=utf-8;'

export function csvBlob(rows: readonly (readonly CsvValue[])[]): Blob {
  return new Blob(['\ufeff' + csvText(rows)], { type: CSV_MIME })
}

/**
 * One CSV file from the service's answers to a split export: the first file as sent,
 * the others without their byte-order mark and header line.
 */
export async function joinCsvFiles(files: readonly Blob[]): Promise<Blob> {
  if (files.length === 1 && files[0]) return files[0]
  const texts = await Promise.all(files.map((file) => file.text()))
  const body = texts.map((text, i) => {
    const bare = text.replace(/^\ufeff/, '')
    const rows = i === 0 ? bare : bare.slice(bare.indexOf('\n') + 1 || bare.length)
    return rows.endsWith('\n') || rows === '' ? rows : `${rows}\r\n`
  })
  return new Blob(['\ufeff' + body.join('')], { type: files[0]?.type || CSV_MIME })
}
