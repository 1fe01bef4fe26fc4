// Receiving an upload: every upload route reads the form, checks the file's size and type and
// stores it under a generated id through receiveUpload, then answers in its own shape.
import crypto from 'node:crypto';
import type { FastifyRequest } from 'fastify';
import type { DB } from '../../db.ts';
import { nowISO } from '../../db.ts';
import { setLoggedBody } from '../../control.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { requireUser, type RouteContext } from '../../http/routes.ts';
import type { AuthUser } from '../../users.ts';
import { keyedHash, openBytes, sealBytes } from '../../sealed.ts';

export interface UploadForm {
  fields: Record<string, string>;
  file?: { field: string; filename: string; mimetype: string; content: Buffer };
}

// The form of a request, read once: a keyed upload is read for its fingerprint before its handler runs.
const readForms = new WeakMap<FastifyRequest, Promise<UploadForm>>();

/** Reads a multipart body: its text fields and its single file. */
export function readUpload(req: FastifyRequest): Promise<UploadForm> {
  let form = readForms.get(req);
  if (!form) readForms.set(req, (form = readForm(req)));
  return form;
}

/** What a keyed repeat of an upload is compared by: its text fields and its file's name, type and digest. */
export async function uploadFingerprint(req: FastifyRequest): Promise<unknown> {
  const { fields, file } = await readUpload(req);
  return {
    fields,
    file: file ? { filename: file.filename, mimetype: file.mimetype, sha256: crypto.createHash('sha256').update(file.content).digest('hex') } : null,
  };
}

async function readForm(req: FastifyRequest): Promise<UploadForm> {
  if (!req.isMultipart()) throw new ApiError(400, '请求内容必须为 multipart/form-data 表单');
  const out: UploadForm = { fields: {} };
  for await (const part of req.parts()) {
    if (part.type === 'file') {
      const content = await part.toBuffer();
      if (part.fieldname === 'file' && !out.file) {
        out.file = { field: part.fieldname, filename: part.filename, mimetype: part.mimetype, content };
      }
    } else if (typeof part.value === 'string') {
      out.fields[part.fieldname] = part.value;
    }
  }
  setLoggedBody(req, {
    fields: out.fields,
    files: out.file ? [{ field: 'file', filename: out.file.filename, content_type: out.file.mimetype, size: out.file.content.length }] : [],
  });
  return out;
}

export function requireFile(struct: string, upload: UploadForm): NonNullable<UploadForm['file']> {
  if (!upload.file || upload.file.content.length === 0) throw validationError(struct, [{ field: 'file', tag: 'required' }]);
  return upload.file;
}

/** The name without any folder part, and never empty. */
export function cleanFileName(name: string, fallback = 'file'): string {
  const base = name.split(/[\\/]/).pop()?.replace(/[\u0000-\u001f\u007f]/g, '').trim() ?? '';
  return base && base !== '.' && base !== '..' ? base.slice(0, 200) : fallback;
}

export const fileUrl = (fileId: string, name: string) => `/uploads/${fileId}/${encodeURIComponent(name)}`;

export interface StoredFile {
  kind: 'plain' | 'controlled' | 'pdf-page';
  name: string;
  contentType: string;
  content: Buffer;
  owner: string;
  scene?: string;
  scanReadyAt?: number;
  parentId?: string;
  page?: number;
}

/**
 * Stores a file under a new random id, which is also the only way to reach it. A controlled
 * file (identity cards, contracts, vouchers) is kept sealed with the data file's key; a plain
 * one is public to whoever holds its address anyway.
 */
export function storeFile(db: DB, f: StoredFile): string {
  const id = crypto.randomUUID();
  const sealed = f.kind === 'controlled';
  db.prepare(
    `INSERT INTO files (file_id, kind, original_name, content_type, size, sha256, scene, scan_status, scan_ready_at,
       owner_user_id, parent_file_id, page, content, created_at, sealed)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    id, f.kind, f.name, f.contentType || 'application/octet-stream', f.content.length,
    // a sealed file's digest is keyed too: a plain one confirms a guessed small file
    sealed ? keyedHash(db, f.content) : crypto.createHash('sha256').update(f.content).digest('hex'), f.scene ?? null,
    sealed ? 'pending' : null, f.scanReadyAt ?? null, f.owner, f.parentId ?? null, f.page ?? null,
    sealed ? sealBytes(db, f.content) : f.content, nowISO(), sealed ? 1 : 0,
  );
  return id;
}

export interface FileContent {
  original_name: string;
  content_type: string;
  content: Buffer;
}

/** A stored file's name, type and content (opened when sealed), of the kinds given. */
export function fileContent(db: DB, fileId: string, kinds: readonly StoredFile['kind'][]): FileContent | undefined {
  const row = db
    .prepare(`SELECT original_name, content_type, content, sealed FROM files WHERE file_id = ? AND kind IN (${kinds.map(() => '?').join(', ')})`)
    .get(fileId, ...kinds) as (FileContent & { sealed: number }) | undefined;
  if (!row) return undefined;
  return { original_name: row.original_name, content_type: row.content_type, content: row.sealed ? openBytes(db, row.content) : row.content };
}

/** Seals the controlled files a data file of an earlier stand-in holds in the clear. */
export function sealClearFiles(db: DB): number {
  const rows = db.prepare("SELECT file_id, content FROM files WHERE kind = 'controlled' AND sealed = 0").all() as { file_id: string; content: Buffer }[];
  const update = db.prepare('UPDATE files SET content = ?, sha256 = ?, sealed = 1 WHERE file_id = ?');
  for (const row of rows) update.run(sealBytes(db, row.content), keyedHash(db, row.content), row.file_id);
  return rows.length;
}

/** What an upload route accepts, checked in this order after the form is read. */
export interface UploadRules<T> {
  /** Name in validation messages, e.g. UploadRequest. */
  struct: string;
  /** Checks the text fields before the file; throws to refuse. */
  checkFields?: (fields: Record<string, string>) => void;
  /** A limit below the service-wide one (which answers 413 while reading), with its refusal. */
  maxBytes?: { bytes: number; message: string };
  /** The type to store, judged from the content and the declared type; undefined refuses. */
  contentType?: (content: Buffer, declared: string) => string | undefined;
  /** The refusal when `contentType` gives nothing. */
  typeMessage?: string;
  /** Name kept when the file's own name is empty. */
  fallbackName?: string;
  /** How the file is kept: a plain file is served at its address, a controlled one is scanned. */
  kind: 'plain' | 'controlled';
  scene?: (fields: Record<string, string>) => string;
  scanReadyAt?: () => number;
  /** Further limits chosen by the text fields (a scene's own types and size). */
  fieldRules?: (fields: Record<string, string>) => Partial<Pick<UploadRules<T>, 'maxBytes' | 'contentType' | 'typeMessage'>>;
  /** Work on the content that may still refuse it, done before anything is stored. */
  prepare?: (content: Buffer) => Promise<T>;
}

export interface AcceptedUpload<T> {
  user: AuthUser;
  fields: Record<string, string>;
  file: NonNullable<UploadForm['file']>;
  name: string;
  contentType: string;
  fileId: string;
  url: string;
  prepared: T;
}

export async function receiveUpload<T = undefined>(ctx: RouteContext, given: UploadRules<T>): Promise<AcceptedUpload<T>> {
  const user = requireUser(ctx);
  const form = await readUpload(ctx.req);
  given.checkFields?.(form.fields);
  const rules = { ...given, ...given.fieldRules?.(form.fields) };
  const file = requireFile(rules.struct, form);
  if (rules.maxBytes && file.content.length > rules.maxBytes.bytes) throw new ApiError(400, rules.maxBytes.message);
  const contentType = rules.contentType ? rules.contentType(file.content, file.mimetype) : file.mimetype;
  if (contentType === undefined) throw new ApiError(400, rules.typeMessage ?? '不支持的文件类型');
  const name = cleanFileName(file.filename, rules.fallbackName);
  const prepared = (rules.prepare ? await rules.prepare(file.content) : undefined) as T;
  const fileId = storeFile(ctx.service.db, {
    kind: rules.kind,
    name,
    contentType,
    content: file.content,
    owner: user.row.user_id,
    scene: rules.scene?.(form.fields),
    scanReadyAt: rules.scanReadyAt?.(),
  });
  return { user, fields: form.fields, file, name, contentType, fileId, url: fileUrl(fileId, name), prepared };
}
