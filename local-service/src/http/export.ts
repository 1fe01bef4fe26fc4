// Spreadsheet answers: a list as one XLSX sheet, and a file sent as a download.
import ExcelJS from 'exceljs';
import type { FastifyReply } from 'fastify';

export interface SheetColumn {
  header: string;
  key: string;
  width?: number;
}

/** An XLSX workbook of one sheet; cell values are written as values, never as formulas. */
export async function xlsxBuffer(sheetName: string, columns: SheetColumn[], rows: Record<string, unknown>[]): Promise<Buffer> {
  const book = new ExcelJS.Workbook();
  book.creator = 'mirovel-local-service';
  const sheet = book.addWorksheet(sheetName);
  sheet.columns = columns.map((c) => ({ header: c.header, key: c.key, width: c.width ?? 16 }));
  sheet.getRow(1).font = { bold: true };
  for (const row of rows) {
    sheet.addRow(Object.fromEntries(columns.map((c) => [c.key, cellValue(row[c.key])])));
  }
  return Buffer.from(await book.xlsx.writeBuffer());
}

function cellValue(value: unknown): string | number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (value === null || value === undefined) return '';
  return String(value);
}

export const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/** Sends a file as a download under the given (ASCII) name. */
export function sendFile(reply: FastifyReply, bytes: Buffer, fileName: string, type = XLSX_TYPE): FastifyReply {
  return reply
    .code(200)
    .header('content-type', type)
    .header('content-disposition', `attachment; filename="${fileName}"; filename*=UTF-8''${encodeURIComponent(fileName)}`)
    .send(bytes);
}
