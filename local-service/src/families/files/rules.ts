// What the files family decides on its own: the scenes of controlled uploads, the scan result
// and which stored types a page may show.
import type { DB } from '../../db.ts';
import { validationError } from '../../http/envelope.ts';
import { deleteRecord, getRecord, insertRecord } from '../../records.ts';

export const CONTROLLED_SCENES = ['finance_refund_payment', 'finance_payable_payment', 'tour_cost_claim_business'] as const;

/** The standard anti-virus test text: a file holding it fails the scan. */
export const EICAR = 'X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*';

/** The scene of a controlled upload: required and one of the known ones. */
export function controlledScene(fields: Record<string, string>): string {
  const scene = (fields.scene ?? '').trim();
  if (!scene) throw validationError('ControlledUploadRequest', [{ field: 'scene', tag: 'required' }]);
  if (!(CONTROLLED_SCENES as readonly string[]).includes(scene)) {
    throw validationError('ControlledUploadRequest', [{ field: 'scene', tag: 'oneof' }]);
  }
  return scene;
}

/** PDF by its first bytes; the declared type alone is not trusted. */
export const pdfType = (content: Buffer) => (content.subarray(0, 1024).includes(Buffer.from('%PDF-')) ? 'application/pdf' : undefined);

export interface FileRow {
  file_id: string;
  kind: string;
  original_name: string;
  content_type: string;
  size: number;
  scene: string | null;
  scan_status: string | null;
  scan_ready_at: number | null;
  created_at: string;
}

/** Finance vouchers: the four types by their first bytes, up to 10 MiB. */
export const VOUCHER_MAX_BYTES = 10 * 1024 * 1024;
export function voucherType(content: Buffer): string | undefined {
  if (content.length >= 3 && content[0] === 0xff && content[1] === 0xd8 && content[2] === 0xff) return 'image/jpeg';
  if (content.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) return 'image/png';
  if (content.subarray(0, 4).toString('latin1') === 'RIFF' && content.subarray(8, 12).toString('latin1') === 'WEBP') return 'image/webp';
  if (content.subarray(0, 5).toString('latin1') === '%PDF-') return 'application/pdf';
  return undefined;
}

// Test control: the statuses the next controlled uploads will end their scan with, in turn.
const SCRIPT = 'files-scan-script';
const SCRIPTED = 'files-scan-scripted';

export function setScanScript(db: DB, statuses: readonly string[]): void {
  deleteRecord(db, SCRIPT, 'next');
  if (statuses.length > 0) insertRecord(db, SCRIPT, 'next', { statuses: [...statuses] });
}

/** Gives the next scripted status to a new upload (nothing when no script is set). */
export function takeScriptedStatus(db: DB, fileId: string): void {
  const rec = getRecord(db, SCRIPT, 'next');
  const statuses = Array.isArray(rec?.data.statuses) ? (rec.data.statuses as string[]) : [];
  if (statuses.length === 0) return;
  const [first, ...rest] = statuses;
  setScanScript(db, rest);
  insertRecord(db, SCRIPTED, fileId, { status: first });
}

/** The scan status now: pending until its time has come, then clean or infected for good. */
export function scanStatus(db: DB, row: FileRow): string {
  if (row.scan_status !== 'pending' || row.scan_ready_at === null || Date.now() < row.scan_ready_at) {
    return row.scan_status ?? 'pending';
  }
  const { content } = db.prepare('SELECT content FROM files WHERE file_id = ?').get(row.file_id) as { content: Buffer };
  const scripted = getRecord(db, SCRIPTED, row.file_id)?.data.status;
  const final = typeof scripted === 'string' ? scripted : content.includes(Buffer.from(EICAR, 'latin1')) ? 'infected' : 'clean';
  db.prepare("UPDATE files SET scan_status = ? WHERE file_id = ? AND scan_status = 'pending'").run(final, row.file_id);
  return final;
}

// Types shown in the page; everything else is offered as a download, never rendered.
export const INLINE_TYPES = /^(image\/(png|jpeg|gif|webp|bmp)|application\/pdf|audio\/(mpeg|mp4|ogg|wav|x-wav|webm|aac)|video\/(mp4|webm|ogg))$/;
