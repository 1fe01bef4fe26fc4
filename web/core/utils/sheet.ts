// Reading an imported spreadsheet (batch orders, customers, goods): CSV as UTF-8 text, XLSX through exceljs
// (loaded only when a workbook is imported). Cells come out as trimmed text,
// a date cell as its ISO date; rows without any text are dropped.

export const TEXT_TEMP_FILE = '请选择真实 Excel 文件，不要选择 Office 临时文件'
export const TEXT_OLD_XLS = '旧版 .xls 文件请先另存为 .xlsx 后再导入'
export const TEXT_UNSUPPORTED = '仅支持 .xlsx 或 .csv 文件'
export const TEXT_NO_ROWS = '导入文件中没有有效数据'

/** Comma-separated cells; double quotes enclose a cell, a doubled quote is a quote; CR, LF or CR LF end a row outside quotes. */
export function parseCsv(text: string): string[][] {
  const source = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text
  const rows: string[][] = []
  let row: string[] = []
  let cell = ''
  let quoted = false
  for (let i = 0; i < source.length; i += 1) {
    const c = source[i]!
    if (quoted) {
      if (c === '"' && source[i + 1] === '"') {
        cell += '"'
        i += 1
      } else if (c === '"') quoted = false
      else cell += c
      continue
    }
    if (c === '"') quoted = true
    else if (c === ',') {
      row.push(cell)
      cell = ''
    } else if (c === '\r' || c === '\n') {
      if (c === '\r' && source[i + 1] === '\n') i += 1
      row.push(cell)
      rows.push(row)
      row = []
      cell = ''
    } else cell += c
  }
  if (cell !== '' || row.length) {
    row.push(cell)
    rows.push(row)
  }
  return rows
}

const isoDate = (d: Date) => d.toISOString().slice(0, 10)

/** One cell of exceljs as text (formula results, rich text, hyperlinks, dates). */
export function cellText(value: unknown): string {
  if (value === null || value === undefined) return ''
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? '' : isoDate(value)
  if (typeof value === 'object') {
    const v = value as { result?: unknown; richText?: { text?: string }[]; text?: unknown; error?: unknown }
    if (Array.isArray(v.richText)) return v.richText.map((r) => r.text ?? '').join('').trim()
    if ('result' in v) return cellText(v.result)
    if ('text' in v) return cellText(v.text)
    return ''
  }
  return String(value).trim()
}

function cleanRows(rows: unknown[][]): string[][] {
  return rows.map((r) => r.map((c) => (typeof c === 'string' ? c.trim() : cellText(c)))).filter((r) => r.some((c) => c !== ''))
}

/** The first sheet of an .xlsx workbook as rows of trimmed cell texts, rows without text dropped (exceljs loads on first use). */
export async function readXlsxRows(data: ArrayBuffer): Promise<string[][]> {
  const { default: ExcelJS } = await import('exceljs')
  const book = new ExcelJS.Workbook()
  await book.xlsx.load(data)
  const sheet = book.worksheets[0]
  const raw: unknown[][] = []
  sheet?.eachRow({ includeEmpty: false }, (row) => {
    const cells: unknown[] = []
    row.eachCell({ includeEmpty: true }, (cell, column) => {
      cells[column - 1] = cell.value
    })
    raw.push(Array.from(cells, (c) => c ?? ''))
  })
  return cleanRows(raw)
}

export interface SpreadsheetFile {
  name: string
  arrayBuffer(): Promise<ArrayBuffer>
}

/** The first sheet's rows of an .xlsx or .csv file; an Error with the user's text otherwise. */
export async function readSpreadsheet(file: SpreadsheetFile): Promise<string[][]> {
  const name = file.name.trim()
  const lower = name.toLowerCase()
  if (name.startsWith('~$')) throw new Error(TEXT_TEMP_FILE)
  let rows: string[][]
  if (lower.endsWith('.csv')) {
    rows = cleanRows(parseCsv(new TextDecoder('utf-8').decode(await file.arrayBuffer())))
  } else if (lower.endsWith('.xls')) {
    throw new Error(TEXT_OLD_XLS)
  } else if (lower.endsWith('.xlsx')) {
    rows = await readXlsxRows(await file.arrayBuffer())
  } else {
    throw new Error(TEXT_UNSUPPORTED)
  }
  if (!rows.length) throw new Error(TEXT_NO_ROWS)
  return rows
}
