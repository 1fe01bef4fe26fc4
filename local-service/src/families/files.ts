// Files family: plain uploads served back at the address answered, controlled uploads with a
// security scan that ends a few seconds after the upload, and PDFs turned into page images.
import crypto from 'node:crypto';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import type { FastifyInstance, FastifyRequest } from 'fastify';
import type { DB } from '../db.ts';
import { nowISO } from '../db.ts';
import { ApiError, notFound, validationError } from '../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../http/routes.ts';
import { setLoggedBody } from '../control.ts';

const run = promisify(execFile);

export const CONTROLLED_SCENES = ['finance_refund_payment', 'finance_payable_payment', 'tour_cost_claim_business'] as const;

/** The standard anti-virus test text: a file holding it fails the scan. */
export const EICAR = 'X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*';

interface Upload {
  fields: Record<string, string>;
  file?: { field: string; filename: string; mimetype: string; content: Buffer };
}

/** Reads a multipart body: its text fields and its single file. */
export async function readUpload(req: FastifyRequest): Promise<Upload> {
  if (!req.isMultipart()) throw new ApiError(400, '请求内容必须为 multipart/form-data 表单');
  const out: Upload = { fields: {} };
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

export function requireFile(struct: string, upload: Upload): NonNullable<Upload['file']> {
  if (!upload.file || upload.file.content.length === 0) throw validationError(struct, [{ field: 'file', tag: 'required' }]);
  return upload.file;
}

/** The name without any folder part, and never empty. */
export function cleanFileName(name: string, fallback = 'file'): string {
  const base = name.split(/[\\/]/).pop()?.replace(/[\u0000-\u001f\u007f]/g, '').trim() ?? '';
  return base && base !== '.' && base !== '..' ? base.slice(0, 200) : fallback;
}

export const fileUrl = (fileId: string, name: string) => `/uploads/${fileId}/${encodeURIComponent(name)}`;

interface StoreFile {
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

export function storeFile(db: DB, f: StoreFile): string {
  const id = crypto.randomUUID();
  db.prepare(
    `INSERT INTO files (file_id, kind, original_name, content_type, size, sha256, scene, scan_status, scan_ready_at,
       owner_user_id, parent_file_id, page, content, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    id, f.kind, f.name, f.contentType || 'application/octet-stream', f.content.length,
    crypto.createHash('sha256').update(f.content).digest('hex'), f.scene ?? null,
    f.kind === 'controlled' ? 'pending' : null, f.scanReadyAt ?? null, f.owner, f.parentId ?? null, f.page ?? null,
    f.content, nowISO(),
  );
  return id;
}

interface FileRow {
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
const INLINE_TYPES = /^(image\/(png|jpeg|gif|webp|bmp)|application\/pdf|audio\/(mpeg|mp4|ogg|wav|x-wav|webm|aac)|video\/(mp4|webm|ogg))$/;

export function registerFiles(app: FastifyInstance, service: Service): void {
  const { db, options } = service;

  addRoute(app, service, {
    method: 'POST',
    path: 'files/upload',
    multipart: true,
    message: '上传成功',
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const file = requireFile('UploadRequest', await readUpload(ctx.req));
      const name = cleanFileName(file.filename);
      const id = storeFile(db, { kind: 'plain', name, contentType: file.mimetype, content: file.content, owner: user.row.user_id });
      const url = fileUrl(id, name);
      return {
        file_id: id,
        file_name: name,
        original_name: name,
        content_type: file.mimetype,
        size: file.content.length,
        url,
        file_url: url,
        preview_url: url,
      };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'files/controlled-upload',
    multipart: true,
    message: '上传成功',
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const upload = await readUpload(ctx.req);
      const scene = (upload.fields.scene ?? '').trim();
      if (!scene) throw validationError('ControlledUploadRequest', [{ field: 'scene', tag: 'required' }]);
      if (!(CONTROLLED_SCENES as readonly string[]).includes(scene)) {
        throw validationError('ControlledUploadRequest', [{ field: 'scene', tag: 'oneof' }]);
      }
      const file = requireFile('ControlledUploadRequest', upload);
      const name = cleanFileName(file.filename);
      const id = storeFile(db, {
        kind: 'controlled',
        name,
        contentType: file.mimetype,
        content: file.content,
        owner: user.row.user_id,
        scene,
        scanReadyAt: Date.now() + options.scanDelayMs,
      });
      return {
        file_id: id,
        file_name: name,
        original_name: name,
        content_type: file.mimetype,
        size: file.content.length,
        scene,
        scan_status: 'pending',
      };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'files/controlled/:id/scan-status',
    handler: (ctx) => {
      requireUser(ctx);
      const row = db
        .prepare("SELECT file_id, kind, original_name, content_type, size, scene, scan_status, scan_ready_at, created_at FROM files WHERE file_id = ? AND kind = 'controlled'")
        .get(ctx.params.id) as FileRow | undefined;
      if (!row) throw notFound();
      const status = scanStatus(db, row);
      return { file_id: row.file_id, scan_status: status, status, file_name: row.original_name, size: row.size };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'files/upload-pdf-images',
    multipart: true,
    message: 'PDF 转换成功',
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const file = requireFile('PdfImagesRequest', await readUpload(ctx.req));
      if (!file.content.subarray(0, 1024).includes(Buffer.from('%PDF-'))) throw new ApiError(400, '仅支持上传 PDF 文件');
      const name = cleanFileName(file.filename, 'document.pdf');
      const pages = await pdfToImages(options.ghostscript, file.content, options.pdfMaxPages);
      const owner = user.row.user_id;
      const pdfId = storeFile(db, { kind: 'plain', name, contentType: 'application/pdf', content: file.content, owner });
      const stem = name.replace(/\.pdf$/i, '') || 'page';
      const images = db.transaction(() =>
        pages.map((content, i) => {
          const pageName = `${stem}-${i + 1}.png`;
          const id = storeFile(db, { kind: 'pdf-page', name: pageName, contentType: 'image/png', content, owner, parentId: pdfId, page: i + 1 });
          const url = fileUrl(id, pageName);
          return { page: i + 1, file_id: id, url, file_url: url, size: content.length };
        }),
      )();
      return { file_id: pdfId, file_name: name, pdf_url: fileUrl(pdfId, name), page_count: images.length, images, urls: images.map((x) => x.url) };
    },
  });

  // Uploaded files, without a token (images and audio are loaded by the page directly);
  // the random file id is the only way to reach one. Controlled files are never served here.
  app.get<{ Params: { id: string; name: string } }>('/uploads/:id/:name', async (req, reply) => {
    const row = db
      .prepare("SELECT file_id, original_name, content_type, size, content FROM files WHERE file_id = ? AND kind IN ('plain', 'pdf-page')")
      .get(req.params.id) as (FileRow & { content: Buffer }) | undefined;
    if (!row) throw notFound('文件不存在或已被删除');
    const inline = INLINE_TYPES.test(row.content_type.toLowerCase());
    // RFC 5987 value: encodeURIComponent leaves ' ( ) * ! as they are.
    const encoded = encodeURIComponent(row.original_name).replace(/['()*!]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
    reply
      .header('content-type', inline ? row.content_type : 'application/octet-stream')
      .header('x-content-type-options', 'nosniff')
      .header('content-security-policy', "default-src 'none'; img-src 'self'; media-src 'self'; sandbox")
      .header('cache-control', 'private, max-age=3600')
      .header('content-disposition', `${inline ? 'inline' : 'attachment'}; filename*=UTF-8''${encoded}`);
    return reply.send(row.content);
  });
}

/** Renders every page (up to a limit) as PNG with Ghostscript in safe mode. */
async function pdfToImages(gs: string, pdf: Buffer, maxPages: number): Promise<Buffer[]> {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'local-service-pdf-'));
  try {
    const input = path.join(dir, 'input.pdf');
    await fs.writeFile(input, pdf);
    try {
      await run(
        gs,
        ['-dSAFER', '-dBATCH', '-dNOPAUSE', '-dQUIET', '-sDEVICE=png16m', '-r96', '-dFirstPage=1', `-dLastPage=${maxPages}`,
          `-sOutputFile=${path.join(dir, 'page-%04d.png')}`, input],
        { timeout: 60_000, maxBuffer: 1024 * 1024 },
      );
    } catch (err) {
      if ((err as NodeJS.ErrnoException).code === 'ENOENT') throw new ApiError(500, 'PDF 转换组件不可用，请联系管理员');
      throw new ApiError(400, 'PDF 文件无法解析，请确认文件未损坏后重新上传');
    }
    const names = (await fs.readdir(dir)).filter((n) => /^page-\d+\.png$/.test(n)).sort();
    if (names.length === 0) throw new ApiError(400, 'PDF 文件没有可转换的页面');
    return Promise.all(names.map((n) => fs.readFile(path.join(dir, n))));
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}
