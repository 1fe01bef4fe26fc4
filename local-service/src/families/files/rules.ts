// What the files family decides on its own: the scenes of controlled uploads, the scan result
// and which stored types a page may show.
import type { DB } from '../../db.ts';
import { validationError } from '../../http/envelope.ts';
import { fileContent } from './upload.ts';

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

/** The scan status now: pending until its time has come, then clean or infected for good. */
export function scanStatus(db: DB, row: FileRow): string {
  if (row.scan_status !== 'pending' || row.scan_ready_at === null || Date.now() < row.scan_ready_at) {
    return row.scan_status ?? 'pending';
  }
  const { content } = fileContent(db, row.file_id, ['controlled'])!;
  const final = content.includes(Buffer.from(EICAR, 'latin1')) ? 'infected' : 'clean';
  db.prepare("UPDATE files SET scan_status = ? WHERE file_id = ? AND scan_status = 'pending'").run(final, row.file_id);
  return final;
}

// Types shown in the page; everything else is offered as a download, never rendered.
export const INLINE_TYPES = /^(image\/(png|jpeg|gif|webp|bmp)|application\/pdf|audio\/(mpeg|mp4|ogg|wav|x-wav|webm|aac)|video\/(mp4|webm|ogg))$/;

// Test control: scripted scan answers for the next controlled uploads, so a client's wait can
// be driven through long, failing or oddly worded scans. Kept per database (one per stand-in).
export interface ScanScript {
  states: string[];
  /** `status` answers only that field, as some scanners do. */
  field: 'scan_status' | 'status';
  read: number;
}
const queued = new WeakMap<DB, ScanScript[]>();
const attached = new WeakMap<DB, Map<string, ScanScript>>();
const FAILED_WORDS = ['failed', 'blocked', 'rejected', 'malicious', 'infected'];

export function queueScanScript(db: DB, states: string[], field: ScanScript['field']): void {
  const list = queued.get(db) ?? [];
  list.push({ states, field, read: 0 });
  queued.set(db, list);
}

/** Gives a new upload the next queued script; its stored state becomes the script's verdict. */
export function attachScanScript(db: DB, fileId: string): void {
  const script = queued.get(db)?.shift();
  if (!script) return;
  const map = attached.get(db) ?? new Map<string, ScanScript>();
  map.set(fileId, script);
  attached.set(db, map);
  const last = (script.states.at(-1) ?? '').toLowerCase();
  const verdict = FAILED_WORDS.includes(last) ? 'infected' : ['clean', 'passed', 'safe', 'completed', 'ready', 'approved', 'available'].includes(last) ? 'clean' : 'pending';
  db.prepare('UPDATE files SET scan_status = ?, scan_ready_at = NULL WHERE file_id = ?').run(verdict, fileId);
}

/** The scripted answer of one scan read, or undefined for a file without a script. */
export function scriptedScan(db: DB, fileId: string): Record<string, string> | undefined {
  const script = attached.get(db)?.get(fileId);
  if (!script || script.states.length === 0) return undefined;
  const state = script.states[Math.min(script.read, script.states.length - 1)];
  script.read += 1;
  return script.field === 'status' ? { status: state } : { scan_status: state, status: state };
}

/** Test control: every scan still waiting out its delay ends now (as the delay would end it). */
export function finishScans(db: DB): Record<string, unknown> {
  const done = db.prepare("UPDATE files SET scan_ready_at = 0 WHERE scan_status = 'pending' AND scan_ready_at IS NOT NULL").run();
  return { finished: Number(done.changes) };
}

export function clearScanScripts(db: DB): void {
  queued.delete(db);
  attached.delete(db);
}
