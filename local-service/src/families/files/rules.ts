// What the files family decides on its own: the scenes of controlled uploads, the scan result
// and which stored types a page may show.
import type { DB } from '../../db.ts';
import { validationError } from '../../http/envelope.ts';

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

/** The scan status now: pending until its time has come, then clean or infected for good. */
export function scanStatus(db: DB, row: FileRow): string {
  if (row.scan_status !== 'pending' || row.scan_ready_at === null || Date.now() < row.scan_ready_at) {
    return row.scan_status ?? 'pending';
  }
  const { content } = db.prepare('SELECT content FROM files WHERE file_id = ?').get(row.file_id) as { content: Buffer };
  const final = content.includes(Buffer.from(EICAR, 'latin1')) ? 'infected' : 'clean';
  db.prepare("UPDATE files SET scan_status = ? WHERE file_id = ? AND scan_status = 'pending'").run(final, row.file_id);
  return final;
}

// Types shown in the page; everything else is offered as a download, never rendered.
export const INLINE_TYPES = /^(image\/(png|jpeg|gif|webp|bmp)|application\/pdf|audio\/(mpeg|mp4|ogg|wav|x-wav|webm|aac)|video\/(mp4|webm|ogg))$/;
