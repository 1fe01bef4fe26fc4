import fs from 'node:fs';
import Fastify, { type FastifyError, type FastifyInstance } from 'fastify';
import cors from '@fastify/cors';
import multipart from '@fastify/multipart';
import fastifyStatic from '@fastify/static';
import type { ServiceOptions } from './config.ts';
import { openDatabase, wipe, type DB } from './db.ts';
import { TestControl } from './control.ts';
import { ApiError, defaultMessage, envelope } from './http/envelope.ts';
import { addRoute, API_PREFIX, type Service } from './http/routes.ts';
import { isSeeded, seed } from './seed.ts';
import { registerSession } from './families/session.ts';
import { registerFiles } from './families/files.ts';
import { registerEnterprise } from './families/enterprise.ts';
import { registerAccount } from './families/account.ts';
import { registerCatalogueLists } from './families/catalogue-lists.ts';
import { registerWorkbench } from './families/workbench.ts';

export interface RunningService {
  app: FastifyInstance;
  db: DB;
  options: ServiceOptions;
  control?: TestControl;
}

/** Origins allowed by CORS: exact entries, or "scheme://host:*" for any port of that host. */
export function originAllowed(patterns: readonly string[], origin: string): boolean {
  return patterns.some((p) => {
    if (p.endsWith(':*')) {
      const prefix = p.slice(0, -1);
      return origin.startsWith(prefix) && /^\d{1,5}$/.test(origin.slice(prefix.length));
    }
    return p === origin;
  });
}

function asEnvelopeError(err: FastifyError): ApiError {
  if (err instanceof ApiError) return err;
  switch (err.code) {
    case 'FST_ERR_CTP_EMPTY_JSON_BODY':
      return new ApiError(400, 'EOF');
    case 'FST_ERR_CTP_INVALID_JSON_BODY':
      return new ApiError(400, `invalid character in JSON body: ${err.message}`);
    case 'FST_ERR_CTP_BODY_TOO_LARGE':
    case 'FST_REQ_FILE_TOO_LARGE':
      return new ApiError(413, '上传内容超过允许大小');
    case 'FST_FILES_LIMIT':
    case 'FST_PARTS_LIMIT':
    case 'FST_FIELDS_LIMIT':
      return new ApiError(400, '一次只能上传一个文件');
    case 'FST_ERR_CTP_INVALID_MEDIA_TYPE':
      return new ApiError(415, '不支持的请求内容类型');
    case 'FST_INVALID_MULTIPART_CONTENT_TYPE':
      return new ApiError(400, '请求内容必须为 multipart/form-data 表单');
  }
  const status = typeof err.statusCode === 'number' && err.statusCode >= 400 && err.statusCode < 500 ? err.statusCode : 500;
  return new ApiError(status, defaultMessage(status));
}

export interface BuildHooks {
  /** Registers more routes or families before the service starts answering. */
  extend?: (app: FastifyInstance, service: Service) => void | Promise<void>;
}

export async function buildService(options: ServiceOptions, hooks: BuildHooks = {}): Promise<RunningService> {
  const db = openDatabase(options.memory ? ':memory:' : options.dataFile);
  const service: Service = { db, options };
  if (!isSeeded(db)) await seed(db, options.demoPassword);

  const app = Fastify({
    logger: options.logRequests ? { level: 'info' } : false,
    // Held requests must not keep close() waiting.
    forceCloseConnections: true,
    bodyLimit: 16 * 1024 * 1024,
    routerOptions: { ignoreTrailingSlash: true },
  });
  app.addHook('onClose', async () => db.close());

  app.removeContentTypeParser('application/json');
  // An empty JSON body reads as no body; the routes that need one answer EOF themselves.
  app.addContentTypeParser(/^application\/([\w.+-]+\+)?json/i, { parseAs: 'string' }, (_req, text, done) => {
    const s = String(text);
    if (s.trim() === '') return done(null, undefined);
    try {
      done(null, JSON.parse(s));
    } catch (e) {
      done(new ApiError(400, `invalid character in JSON body: ${(e as Error).message}`), undefined);
    }
  });

  await app.register(cors, {
    origin: (origin, cb) => cb(null, origin ? originAllowed(options.corsOrigins, origin) : false),
    methods: ['GET', 'HEAD', 'POST', 'PUT', 'PATCH', 'DELETE', 'OPTIONS'],
    allowedHeaders: ['Authorization', 'Content-Type', 'X-Idempotency-Key', 'If-Match'],
    exposedHeaders: ['Content-Disposition', 'Idempotent-Replayed'],
    maxAge: 600,
    strictPreflight: false,
  });
  await app.register(multipart, {
    limits: { fileSize: options.maxUploadBytes, files: 1, fields: 20, fieldSize: 64 * 1024 },
  });

  app.setErrorHandler((err: FastifyError, req, reply) => {
    const e = asEnvelopeError(err);
    if (e.status >= 500) req.log.error(err);
    reply.code(e.status).send(e.toEnvelope());
  });
  app.setNotFoundHandler((req, reply) => {
    reply.code(404).send(envelope(404, req.url.startsWith(`${API_PREFIX}/`) ? '接口不存在' : '页面不存在'));
  });

  let control: TestControl | undefined;
  if (options.testControl) {
    control = new TestControl(service, async () => {
      wipe(db);
      await seed(db, options.demoPassword);
    });
    control.install(app);
    app.addHook('onClose', async () => control?.releaseHeld());
  }

  addRoute(app, service, {
    method: 'GET',
    path: 'health',
    auth: false,
    handler: () => ({ status: 'ok' }),
  });
  registerSession(app, service);
  registerFiles(app, service);
  registerEnterprise(app, service);
  registerAccount(app, service);
  registerCatalogueLists(app, service);
  registerWorkbench(app, service);
  await hooks.extend?.(app, service);

  if (options.webRoot) {
    if (!fs.existsSync(options.webRoot)) throw new Error(`web root not found: ${options.webRoot}`);
    await app.register(fastifyStatic, { root: options.webRoot, prefix: '/', index: ['index.html'], wildcard: true });
  }

  await app.ready();
  return { app, db, options, control };
}

/** Starts listening; gives the address clients use. */
export async function listen(running: RunningService): Promise<string> {
  await running.app.listen({ host: running.options.host, port: running.options.port });
  const addr = running.app.server.address();
  if (!addr || typeof addr === 'string') throw new Error('no listening address');
  const host = addr.family === 'IPv6' ? `[${addr.address}]` : addr.address;
  return `http://${host}:${addr.port}`;
}
