import fs from 'node:fs';
import Fastify, { type FastifyError, type FastifyInstance } from 'fastify';
import cors from '@fastify/cors';
import multipart from '@fastify/multipart';
import fastifyStatic from '@fastify/static';
import type { ServiceOptions } from './config.ts';
import { openDatabase, takeSnapshot, wipe, type DB } from './db.ts';
import { TestControl } from './control.ts';
import { envelope } from './http/envelope.ts';
import {
  asEnvelopeError,
  checkQueryEncoding,
  clientErrorHandler,
  parseJsonBody,
  routerErrorHandler,
} from './http/framework-errors.ts';
import { addRoute, API_PREFIX, sealRememberedAnswers, type Service } from './http/routes.ts';
import { isSeeded, seed, seedDay } from './seed.ts';
import { sealClearIdentities } from './records.ts';
import { shownUrl } from './secrets.ts';
import { families, registerFamilies } from './families/index.ts';

export interface RunningService {
  app: FastifyInstance;
  db: DB;
  options: ServiceOptions;
  control?: TestControl;
}

/** The headers the client sets itself; a preflight allows these and no others. */
export const CLIENT_REQUEST_HEADERS = ['Authorization', 'Content-Type', 'X-Idempotency-Key', 'If-Match', 'X-Sensitive-Access-Ticket'] as const;

/**
 * How long a browser may reuse a preflight answer. Every call from app://localhost is
 * cross-origin and needs one; WebKit keeps an answer ten minutes at most.
 */
export const PREFLIGHT_MAX_AGE_SECONDS = 600;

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

export interface BuildHooks {
  /** Registers more routes or families before the service starts answering. */
  extend?: (app: FastifyInstance, service: Service) => void | Promise<void>;
}

export async function buildService(options: ServiceOptions, hooks: BuildHooks = {}): Promise<RunningService> {
  const db = openDatabase(options.memory ? ':memory:' : options.dataFile);
  const service: Service = { db, options };
  const upgraded = db.transaction(() => families.reduce((n, family) => n + (family.upgrade?.(db) ?? 0), sealRememberedAnswers(db) + sealClearIdentities(db)))();
  // the clear texts the upgrade replaced may linger in freed pages of the file until it is rebuilt
  if (upgraded > 0 && !options.memory) {
    db.exec('VACUUM');
    db.pragma('wal_checkpoint(TRUNCATE)');
  }
  const seededNow = !isSeeded(db);
  if (seededNow) await seed(db, options.demoPassword, options.passwordCost, families);

  const allowed = (origin: string) => originAllowed(options.corsOrigins, origin);
  const app = Fastify({
    // the log line shows the address without its keys and secret query values
    logger: options.logRequests
      ? { level: 'info', serializers: { req: (req) => ({ method: req.method, url: shownUrl(req.url), remoteAddress: req.ip }) } }
      : false,
    clientErrorHandler,
    frameworkErrors: routerErrorHandler(allowed),
    // Held requests must not keep close() waiting.
    forceCloseConnections: true,
    bodyLimit: 16 * 1024 * 1024,
    // File names in /uploads/<id>/<name> keep up to 200 characters (cleanFileName).
    routerOptions: { ignoreTrailingSlash: true, maxParamLength: 256 },
  });
  app.addHook('onClose', async () => db.close());

  app.removeContentTypeParser('application/json');
  app.addContentTypeParser(/^application\/([\w.+-]+\+)?json/i, { parseAs: 'string' }, (_req, text, done) => {
    try {
      done(null, parseJsonBody(String(text)));
    } catch (e) {
      done(e as Error, undefined);
    }
  });

  await app.register(cors, {
    origin: (origin, cb) => cb(null, origin ? allowed(origin) : false),
    methods: ['GET', 'HEAD', 'POST', 'PUT', 'PATCH', 'DELETE', 'OPTIONS'],
    allowedHeaders: [...CLIENT_REQUEST_HEADERS],
    exposedHeaders: ['Content-Disposition', 'Idempotent-Replayed'],
    maxAge: PREFLIGHT_MAX_AGE_SECONDS,
    strictPreflight: false,
  });
  // After the CORS hook, so a refusal still carries the CORS headers.
  app.addHook('onRequest', async (req) => checkQueryEncoding(req));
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
    // A reset goes back to a copy of the fresh seed instead of seeding again; a data file seeded
    // by an earlier start is seeded afresh at its first reset. The demo dates lie around the day
    // of seeding, so a copy from another day is seeded again too.
    let fresh = seededNow ? { snapshot: takeSnapshot(db), day: seedDay(Date.now()) } : undefined;
    control = new TestControl(service, async () => {
      for (const family of families) family.reset?.(db);
      if (fresh && fresh.day === seedDay(Date.now())) {
        fresh.snapshot.restore();
        return;
      }
      wipe(db);
      await seed(db, options.demoPassword, options.passwordCost, families);
      fresh = { snapshot: takeSnapshot(db), day: seedDay(Date.now()) };
    }, families);
    control.install(app);
    const held = control;
    service.beforeWork = (req, reply) => held.beforeWork(req, reply);
    app.addHook('onClose', async () => control?.releaseHeld());
  }

  addRoute(app, service, {
    method: 'GET',
    path: 'health',
    auth: false,
    handler: () => ({ status: 'ok' }),
  });
  registerFamilies(app, service);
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
