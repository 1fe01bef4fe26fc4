// CSV that is safe to open in spreadsheet programs: BOM, CR LF, quoting and a
// guard against texts that would run as formulas.
export type CsvValue = string | number | boolean | null | undefined | Date

const FORMULA_START = /^[=+\-@\u0000-\u001f\u007f]|^[ \u00a0]+[=+\-@]/

export function csvCell(value: CsvValue): string {
  if (value === null || value === undefined) return ''
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : ''
  const text = value instanceof Date ? value.toISOString() : String(value)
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
