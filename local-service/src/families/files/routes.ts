// Files family: plain uploads served back at the address answered, controlled uploads with a
// security scan that ends a few seconds after the upload, and PDFs turned into page images.
import type { FastifyInstance } from 'fastify';
import { notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { pdfToImages } from './pdf.ts';
import { ApiError } from '../../http/envelope.ts';
import { satisfies } from '../../users.ts';
import { attachScanScript, controlledScene, INLINE_TYPES, pdfType, scanStatus, scriptedScan, VOUCHER_MAX_BYTES, voucherType, type FileRow } from './rules.ts';

// Finance scenes take vouchers only: JPEG, PNG, WEBP or PDF by their bytes, up to 10 MiB.
const FINANCE_VOUCHER = {
  maxBytes: { bytes: VOUCHER_MAX_BYTES, message: '付款凭证不能超过 10MB' },
  contentType: (content: Buffer) => voucherType(content),
  typeMessage: '付款凭证仅支持 JPG、PNG、WEBP 或 PDF',
};
import { fileContent, fileUrl, receiveUpload, storeFile } from './upload.ts';

export function registerFiles(app: FastifyInstance, service: Service): void {
  const { db, options } = service;

  addRoute(app, service, {
    method: 'POST',
    path: 'files/upload',
    multipart: true,
    message: '上传成功',
    handler: async (ctx) => {
      const up = await receiveUpload(ctx, { struct: 'UploadRequest', kind: 'plain' });
      return {
        file_id: up.fileId,
        file_name: up.name,
        original_name: up.name,
        content_type: up.contentType,
        size: up.file.content.length,
        url: up.url,
        file_url: up.url,
        preview_url: up.url,
      };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'files/controlled-upload',
    multipart: true,
    message: '上传成功',
    handler: async (ctx) => {
      const up = await receiveUpload(ctx, {
        struct: 'ControlledUploadRequest',
        checkFields: (fields) => {
          // cost-claim vouchers are the claimant's own business files
          if (controlledScene(fields) === 'tour_cost_claim_business' && !satisfies(requireUser(ctx), 'file.create')) {
            throw new ApiError(403, '权限不足，无法执行此操作', null, { required_permission: 'file.create' });
          }
        },
        kind: 'controlled',
        scene: controlledScene,
        scanReadyAt: () => Date.now() + options.scanDelayMs,
        fieldRules: (fields) => (controlledScene(fields).startsWith('finance_') ? FINANCE_VOUCHER : {}),
      });
      attachScanScript(db, up.fileId);
      return {
        file_id: up.fileId,
        file_name: up.name,
        original_name: up.name,
        content_type: up.contentType,
        size: up.file.content.length,
        scene: controlledScene(up.fields),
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
      const scripted = scriptedScan(db, row.file_id);
      if (scripted) return { file_id: row.file_id, ...scripted, file_name: row.original_name, size: row.size };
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
      // The pages are rendered before anything is stored, so a PDF that fails leaves nothing.
      const up = await receiveUpload(ctx, {
        struct: 'PdfImagesRequest',
        contentType: pdfType,
        typeMessage: '仅支持上传 PDF 文件',
        fallbackName: 'document.pdf',
        kind: 'plain',
        prepare: (content) => pdfToImages(options.ghostscript, content, options.pdfMaxPages),
      });
      const owner = up.user.row.user_id;
      const stem = up.name.replace(/\.pdf$/i, '') || 'page';
      const images = db.transaction(() =>
        up.prepared.map((content, i) => {
          const pageName = `${stem}-${i + 1}.png`;
          const id = storeFile(db, { kind: 'pdf-page', name: pageName, contentType: 'image/png', content, owner, parentId: up.fileId, page: i + 1 });
          const url = fileUrl(id, pageName);
          return { page: i + 1, file_id: id, url, file_url: url, size: content.length };
        }),
      )();
      return { file_id: up.fileId, file_name: up.name, pdf_url: up.url, page_count: images.length, images, urls: images.map((x) => x.url) };
    },
  });

  // Uploaded files, without a token (images and audio are loaded by the page directly);
  // the random file id is the only way to reach one. Controlled files are never served here.
  app.get<{ Params: { id: string; name: string } }>('/uploads/:id/:name', async (req, reply) => {
    const row = fileContent(db, req.params.id, ['plain', 'pdf-page']);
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
