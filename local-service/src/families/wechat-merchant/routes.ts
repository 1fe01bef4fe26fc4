// The tenant's WeChat Pay special-merchant application: one per tenant, a versioned draft
// (If-Match on every write, 409 when stale), sensitive fields answered only as markers,
// controlled materials, platform review, and sensitive access by password and reason with a
// short-lived ticket for one user and file.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { verifyPassword } from '../../auth.ts';
import type { DB } from '../../db.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { isUuid } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { attachScanScript, scanStatus, type FileRow } from '../files/rules.ts';
import { fileContent, receiveUpload } from '../files/upload.ts';
import { SENSITIVE_FIELDS } from './sensitive.ts';
import { nextNumber } from '../../numbers.ts';

export const APPS = 'wechat_merchant_applications';
export const EVENTS = 'wechat_merchant_events';
export const AUDIT = 'wechat_merchant_sensitive_audit';
const base = 'payments/tenant/wechat-merchant-applications';
const APPLY = 'payment.merchant.apply';
const SENSITIVE = { any: [APPLY, 'payment.merchant.sensitive.view'] } as const;

export const EDITABLE = ['draft', 'platform_rejected', 'wechat_submit_failed', 'wechat_editting', 'wechat_rejected'];
export const STATUSES = [
  'draft', 'pending_platform_review', 'platform_rejected', 'platform_approved', 'queued_for_wechat', 'submitting_wechat',
  'wechat_submit_failed', 'wechat_submitted', 'wechat_editting', 'wechat_auditing', 'wechat_rejected', 'wechat_to_be_confirmed',
  'wechat_to_be_signed', 'wechat_signing', 'wechat_finished', 'wechat_canceled', 'platform_canceled', 'wechat_unknown',
];
const REQUIRED_ALWAYS = ['identity_info.license_copy', 'identity_info.id_card_copy', 'identity_info.id_card_national'];
const STORE_SCENES = ['OFFLINE', 'BOTH', 'SALES_SCENES_STORE'];
export const QR_HOST = 'mp.weixin.qq.com';
const TICKET_TTL_MS = 5 * 60 * 1000;
const IMAGE_MAX = 5 * 1024 * 1024;
const PDF_MAX = Math.round(7.5 * 1024 * 1024);

const str = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v);
const isMarker = (v: unknown) => isDoc(v) && v.has_value === true;

/** Required material paths of a draft: always three, the shop's two for store scenes, the operator's two for SUPER. */
export function requiredMaterials(payload: Doc): string[] {
  const scene = str((payload.business_info as Doc | undefined)?.sales_scenes_type);
  const contact = str((payload.contact_info as Doc | undefined)?.contact_type);
  return [
    ...REQUIRED_ALWAYS,
    ...(STORE_SCENES.includes(scene) ? ['business_info.store_entrance_pic', 'business_info.indoor_pic'] : []),
    ...(contact === 'SUPER' ? ['contact_info.contact_id_doc_copy', 'contact_info.contact_id_doc_copy_back'] : []),
  ];
}

/** The stored draft after a write: a marker sent back keeps the stored value, a text replaces it. */
export function mergeDraft(stored: Doc, incoming: Doc): Doc {
  const out = structuredClone(incoming);
  for (const [group, field] of SENSITIVE_FIELDS) {
    const g = isDoc(out[group]) ? (out[group] as Doc) : null;
    if (g && isMarker(g[field])) g[field] = (stored[group] as Doc | undefined)?.[field] ?? '';
  }
  return out;
}

/** The draft as answers show it: a stored sensitive value becomes {has_value: true}. */
export function maskedDraft(payload: Doc): Doc {
  const out = structuredClone(payload);
  for (const [group, field] of SENSITIVE_FIELDS) {
    const g = isDoc(out[group]) ? (out[group] as Doc) : null;
    // only a stored text is reported, and only as a marker
    if (g && field in g) g[field] = typeof g[field] === 'string' && g[field].trim() ? { has_value: true } : '';
  }
  return out;
}

interface Ticket { userId: string; fileId: string; applicationId: string; expires: number }
const tickets = new WeakMap<DB, Map<string, Ticket>>();
export const clearMerchantTickets = (db: DB) => tickets.delete(db);

function fileRow(db: DB, id: string): FileRow | undefined {
  return db.prepare('SELECT file_id, kind, original_name, content_type, size, scene, scan_status, scan_ready_at, created_at FROM files WHERE file_id = ?').get(id) as FileRow | undefined;
}

export function present(db: DB, rec: StoredRecord | undefined): Doc {
  if (!rec) return {};
  const d = rec.data;
  const files = (Array.isArray(d.files) ? (d.files as Doc[]) : []).map((f) => {
    const row = fileRow(db, str(f.id));
    return { id: f.id, field_path: f.field_path, file_name: f.file_name, size_bytes: f.size_bytes, scan_status: row ? scanStatus(db, row) : 'unknown', frozen_at: f.frozen_at ?? null };
  });
  const { payload, files: _f, sign_url: _s, ...rest } = d;
  return { ...rest, id: rec.id, version: rec.version, revision: { id: `${rec.id}:${rec.version}` }, payload: maskedDraft(isDoc(payload) ? payload : {}), files };
}

function addEvent(db: DB, applicationId: string, type: string): void {
  insertRecord(db, EVENTS, crypto.randomUUID(), { application_id: applicationId, event_type: type, created_at: new Date().toISOString() });
}

export function registerWechatMerchant(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const current = () => allRecords(db, APPS)[0];
  const load = (id: string) => {
    const rec = isUuid(id) ? getRecord(db, APPS, id) : undefined;
    if (!rec) throw notFound();
    return rec;
  };
  /** The version the write is for: If-Match when sent, else the body's; stale is 409. */
  const checkVersion = (ctx: RouteContext, rec: StoredRecord, bodyVersion?: unknown) => {
    const header = str(ctx.req.headers['if-match']).replace(/^W\//, '').replace(/"/g, '');
    const given = header || str(bodyVersion);
    if (!given || Number(given) !== rec.version) throw new ApiError(409, '资料已被其他操作更新，请刷新后确认再保存。');
  };
  const write = (rec: StoredRecord, data: Doc) => {
    const out = updateRecord(db, APPS, rec.id, data, rec.version);
    if (out === 'conflict') throw new ApiError(409, '资料已被其他操作更新，请刷新后确认再保存。');
    if (out === 'missing') throw notFound();
    return out;
  };
  const draftOf = (body: unknown): { payload: Doc; consent: string } => {
    if (!isDoc(body) || !isDoc(body.payload)) throw new ApiError(400, '进件资料格式不正确');
    return { payload: body.payload, consent: str(body.consent_version) };
  };
  const editable = (rec: StoredRecord) => {
    if (!EDITABLE.includes(str(rec.data.status))) throw new ApiError(400, '当前状态不能修改进件资料');
  };

  addRoute(app, service, { method: 'GET', path: `${base}/current`, permission: 'payment.merchant.view', handler: () => present(db, current()) });

  addRoute(app, service, {
    method: 'POST', path: base, permission: APPLY, message: '草稿已保存',
    handler: (ctx) => {
      const { payload, consent } = draftOf(ctx.body);
      return db.transaction(() => {
        if (current()) throw new ApiError(409, '当前企业已有微信商户进件申请');
        const id = crypto.randomUUID();
        const rec = insertRecord(db, APPS, id, { status: 'draft', payload: mergeDraft({}, payload), consent_version: consent, files: [], application_no: nextNumber(db, 'WXM'), created_at: new Date().toISOString() });
        addEvent(db, id, 'draft_created');
        return present(db, rec);
      })();
    },
  });

  addRoute(app, service, {
    method: 'PUT', path: `${base}/:id/draft`, permission: APPLY, message: '草稿已保存',
    handler: (ctx) => {
      const { payload, consent } = draftOf(ctx.body);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        checkVersion(ctx, rec, (ctx.body as Doc).version);
        editable(rec);
        return present(db, write(rec, { ...rec.data, payload: mergeDraft(rec.data.payload as Doc, payload), consent_version: consent }));
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/submit-review`, permission: APPLY, message: '已提交平台审核',
    handler: (ctx) => db.transaction(() => {
      const rec = load(ctx.params.id);
      checkVersion(ctx, rec, isDoc(ctx.body) ? ctx.body.version : undefined);
      editable(rec);
      if (!str(rec.data.consent_version)) throw new ApiError(400, '请先确认授权声明');
      const files = rec.data.files as Doc[];
      for (const path of requiredMaterials(rec.data.payload as Doc)) {
        const file = files.find((f) => f.field_path === path);
        const row = file ? fileRow(db, str(file.id)) : undefined;
        if (!row) throw new ApiError(400, `缺少必填材料：${path}`);
        if (scanStatus(db, row) !== 'clean') throw new ApiError(400, '材料尚未通过安全扫描，不能提交审核');
      }
      const frozen = new Date().toISOString();
      const out = write(rec, { ...rec.data, status: 'pending_platform_review', files: files.map((f) => ({ ...f, frozen_at: f.frozen_at ?? frozen })) });
      addEvent(db, rec.id, 'submitted_for_platform_review');
      return present(db, out);
    })(),
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/withdraw`, permission: APPLY, message: '已撤回平台审核',
    handler: (ctx) => db.transaction(() => {
      const rec = load(ctx.params.id);
      if (rec.data.status !== 'pending_platform_review') throw new ApiError(400, '只有平台审核中的申请可以撤回');
      // materials thaw with the draft: they may be replaced again
      const out = write(rec, { ...rec.data, status: 'draft', files: (rec.data.files as Doc[]).map((f) => ({ ...f, frozen_at: null })) });
      addEvent(db, rec.id, 'platform_review_withdrawn');
      return present(db, out);
    })(),
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/native-payment-authorization/confirm`, permission: APPLY, message: '已记录授权确认',
    handler: (ctx) => db.transaction(() => {
      const rec = load(ctx.params.id);
      const sub = isDoc(rec.data.sub_merchant) ? rec.data.sub_merchant : null;
      if (!sub) throw new ApiError(400, '进件尚未完成');
      // confirmed already (a retry, a second press): nothing more to record
      if (sub.payment_readiness === 'native_authorization_confirmed') return null;
      write(rec, { ...rec.data, sub_merchant: { ...sub, payment_readiness: 'native_authorization_confirmed' } });
      addEvent(db, rec.id, 'native_authorization_confirmed');
      return null;
    })(),
  });

  addRoute(app, service, {
    method: 'GET', path: `${base}/:id/events`, permission: 'payment.merchant.view',
    handler: (ctx) => {
      const rec = load(ctx.params.id);
      return allRecords(db, EVENTS).filter((e) => e.data.application_id === rec.id).reverse().map((e) => ({ id: e.id, event_type: e.data.event_type, created_at: e.data.created_at }));
    },
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/files`, permission: APPLY, multipart: true, message: '材料已进入受控扫描流程',
    handler: async (ctx) => {
      const rec0 = load(ctx.params.id);
      editable(rec0);
      // a stale header is refused before the file is read and stored
      if (str(ctx.req.headers['if-match'])) checkVersion(ctx, rec0);
      const accepted = await receiveUpload(ctx, {
        struct: 'WechatMerchantFileRequest',
        kind: 'controlled',
        scene: () => 'wechat_merchant_material',
        scanReadyAt: () => Date.now() + service.options.scanDelayMs,
        checkFields: (fields) => {
          if (!str(fields.field_path)) throw new ApiError(400, '缺少材料项');
        },
        contentType: (content, _declared) => {
          if (content.subarray(0, 5).toString('latin1') === '%PDF-') return content.length <= PDF_MAX ? 'application/pdf' : undefined;
          const image = content[0] === 0xff && content[1] === 0xd8 ? 'image/jpeg' : content.subarray(1, 4).toString('latin1') === 'PNG' ? 'image/png' : content.subarray(0, 2).toString('latin1') === 'BM' ? 'image/bmp' : undefined;
          return image && content.length <= IMAGE_MAX ? image : undefined;
        },
        typeMessage: '仅支持 JPG、JPEG、BMP、PNG 图片或 PDF，图片不超过 5 MB，PDF 不超过 7.5 MB',
      });
      attachScanScript(db, accepted.fileId);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        checkVersion(ctx, rec, accepted.fields.version);
        editable(rec);
        const path = str(accepted.fields.field_path);
        const files = (rec.data.files as Doc[]).filter((f) => f.field_path !== path || f.frozen_at);
        if (files.some((f) => f.field_path === path)) throw new ApiError(400, '该材料已冻结，不能替换');
        files.push({ id: accepted.fileId, field_path: path, file_name: accepted.name, size_bytes: accepted.file.content.length, owner: accepted.user.row.user_id, frozen_at: null });
        return present(db, write(rec, { ...rec.data, files }));
      })();
    },
  });

  addRoute(app, service, {
    method: 'DELETE', path: `${base}/:id/files/:fileId`, permission: APPLY, message: '已删除材料',
    handler: (ctx) => db.transaction(() => {
      const rec = load(ctx.params.id);
      checkVersion(ctx, rec);
      const files = rec.data.files as Doc[];
      const file = files.find((f) => f.id === ctx.params.fileId);
      if (!file) throw notFound();
      if (file.frozen_at) throw new ApiError(400, '已冻结的材料不能删除');
      return present(db, write(rec, { ...rec.data, files: files.filter((f) => f !== file) }));
    })(),
  });

  addRoute(app, service, {
    method: 'POST', path: `${base}/:id/sensitive-access`, permission: SENSITIVE, idempotent: false, message: '敏感访问已授权',
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const rec = load(ctx.params.id);
      const body = isDoc(ctx.body) ? ctx.body : {};
      const password = typeof body.password === 'string' ? body.password : '';
      const reason = str(body.reason);
      const fileId = str(body.file_id);
      const purpose = str(body.purpose);
      // only the role coded admin skips the password; a root account of another role is asked
      const roleCode = str(user.role?.code).toLowerCase();
      if (roleCode !== 'admin') {
        if (!password || !reason) throw new ApiError(400, '请填写登录密码和访问原因');
        if (reason.length > 200) throw new ApiError(400, '访问原因不能超过 200 个字符');
        if (!(await verifyPassword(password, user.row.password_hash))) throw new ApiError(400, '登录密码不正确');
      }
      if (purpose === 'file_preview' && !(rec.data.files as Doc[]).some((f) => f.id === fileId)) throw notFound();
      insertRecord(db, AUDIT, crypto.randomUUID(), { application_id: rec.id, user_id: user.row.user_id, purpose: purpose || 'signing', file_id: fileId, reason, created_at: new Date().toISOString() });
      const map = tickets.get(db) ?? new Map<string, Ticket>();
      tickets.set(db, map);
      for (const [k, t] of map) if (t.expires < Date.now()) map.delete(k);
      const ticket = crypto.randomBytes(24).toString('base64url');
      map.set(ticket, { userId: user.row.user_id, fileId, applicationId: rec.id, expires: Date.now() + TICKET_TTL_MS });
      return { ticket, expires_in: TICKET_TTL_MS / 1000, application: { signing: { sign_url: str(rec.data.sign_url) } } };
    },
  });

  addRoute(app, service, {
    method: 'GET', path: `${base}/:id/files/:fileId/preview`, permission: SENSITIVE,
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const rec = load(ctx.params.id);
      const t = tickets.get(db)?.get(str(ctx.req.headers['x-sensitive-access-ticket']));
      if (!t || t.expires < Date.now() || t.userId !== user.row.user_id || t.fileId !== ctx.params.fileId || t.applicationId !== rec.id) {
        throw new ApiError(403, '敏感访问授权已失效，请重新确认');
      }
      const row = fileContent(db, ctx.params.fileId, ['controlled']);
      if (!row) throw notFound();
      ctx.reply.header('content-type', row.content_type).header('cache-control', 'no-store').header('x-content-type-options', 'nosniff');
      return ctx.reply.send(row.content);
    },
  });
}

/** Test control: moves the application (status, review remark, submit error, signing address, sub-merchant readiness). */
export function moveApplication(db: DB, body: Doc): Doc {
  const rec = allRecords(db, APPS)[0];
  if (!rec) throw new ApiError(404, 'no application');
  const status = str(body.status) || str(rec.data.status);
  if (!STATUSES.includes(status)) throw new ApiError(400, 'unknown status');
  const data: Doc = { ...rec.data, status };
  if ('remark' in body) data.review = { remark: str(body.remark) };
  if ('submit_error' in body) data.latest_submit_error = str(body.submit_error) ? { error_message: str(body.submit_error) } : null;
  if ('sign_url' in body) data.sign_url = str(body.sign_url);
  if ('readiness' in body) data.sub_merchant = { ...(isDoc(data.sub_merchant) ? data.sub_merchant : { sub_mchid: '1900000109' }), payment_readiness: str(body.readiness) };
  const out = updateRecord(db, APPS, rec.id, data);
  if (typeof out === 'string') throw new ApiError(409, out);
  addEvent(db, rec.id, `status_${status}`);
  return present(db, out);
}
