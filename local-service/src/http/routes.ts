// Declaring an API operation: its method and path under /api, whether it needs a signed-in
// user and which permission code; the answer is wrapped in the envelope here, once.
import crypto from 'node:crypto';
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import type { ServiceOptions } from '../config.ts';
import type { DB } from '../db.ts';
import { bearerToken, userIdForToken } from '../auth.ts';
import { authUser, satisfies, userById, type AuthUser, type PermissionRule } from '../users.ts';
import { ApiError, NO_CONTENT, success, type Envelope } from './envelope.ts';
import { isSealed, keyedHash, seal, unseal } from '../sealed.ts';
import { MAX_JSON_DEPTH, TOO_DEEP_MESSAGE } from './framework-errors.ts';

export interface Service {
  db: DB;
  options: ServiceOptions;
  /** Told of every answered write and sign-in (the operation log keeps its own entries). */
  audit?: (event: AuditEvent) => void;
  /** Test control: may hold a request once its key is taken; false when the request was dropped meanwhile. */
  beforeWork?: (req: FastifyRequest, reply: FastifyReply) => Promise<boolean>;
}

export interface AuditEvent {
  route: RouteDefinition;
  ctx: RouteContext;
  /** The handler's result when it succeeded. */
  result?: unknown;
  failed: boolean;
}

export interface RouteContext {
  req: FastifyRequest;
  reply: FastifyReply;
  /** The signed-in user; null only on routes declared with auth false. */
  user: AuthUser | null;
  params: Record<string, string>;
  query: Record<string, unknown>;
  body: unknown;
  service: Service;
}

/** A handler's result: data for the envelope, NO_CONTENT for 204, or an answer it sent itself. */
export type RouteResult = unknown;

export interface RouteDefinition {
  method: 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';
  /** Path under /api, Fastify style: "departments/:id". */
  path: string;
  /** Needs a valid bearer token (default true). */
  auth?: boolean;
  permission?: PermissionRule;
  /** Success message of the envelope. */
  message?: string;
  /** Repeats with the same idempotency key replay the first answer (default: every write). */
  idempotent?: boolean;
  /** Upload routes read their body themselves. */
  multipart?: boolean;
  /** What a keyed repeat is compared by instead of the JSON body: an upload route that honours keys gives its form's. */
  fingerprint?: (req: FastifyRequest) => Promise<unknown>;
  handler: (ctx: RouteContext) => RouteResult | Promise<RouteResult>;
}

export const API_PREFIX = '/api';

export function requireUser(ctx: RouteContext): AuthUser {
  if (!ctx.user) throw new ApiError(401);
  return ctx.user;
}

export function authenticate(service: Service, req: FastifyRequest): AuthUser {
  const id = userIdForToken(service.db, bearerToken(req.headers.authorization));
  const row = userById(service.db, id);
  if (!row) throw new ApiError(401, '登录已过期，请重新登录');
  if (row.status !== 'active') throw new ApiError(401, '账号已停用，请联系管理员');
  return authUser(service.db, row);
}

/** The body in one spelling (keys sorted), so equal bodies hash alike; bounded in depth. */
export function canonicalJSON(value: unknown, depth = 0): string {
  if (depth > MAX_JSON_DEPTH) throw new ApiError(400, TOO_DEEP_MESSAGE);
  if (Array.isArray(value)) return `[${value.map((v) => canonicalJSON(v, depth + 1)).join(',')}]`;
  if (value && typeof value === 'object') {
    const entries = Object.entries(value as Record<string, unknown>)
      .filter(([, v]) => v !== undefined)
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${canonicalJSON(v, depth + 1)}`).join(',')}}`;
  }
  return JSON.stringify(value ?? null);
}

export function idempotencyKey(req: FastifyRequest): string | undefined {
  const header = req.headers['x-idempotency-key'];
  const fromHeader = Array.isArray(header) ? header[0] : header;
  if (fromHeader && fromHeader.trim()) return fromHeader.trim();
  const body = req.body as Record<string, unknown> | undefined;
  if (body && typeof body === 'object' && !Array.isArray(body) && typeof body.idempotency_key === 'string') {
    const k = body.idempotency_key.trim();
    if (k) return k;
  }
  return undefined;
}

const IDEMPOTENCY_TTL_MS = 24 * 3600 * 1000;

interface IdempotencyRow {
  request_hash: string;
  state: string;
  status: number | null;
  response: string | null;
}

// A remembered answer may carry a secret (a cost claim answers its payee's whole account
// number), and a request's hash may be guessed back from a body of known fields: the answer is
// kept sealed and the hash keyed.

/** Seals the answers and keys the hashes a data file of an earlier stand-in remembers in the clear. */
export function sealRememberedAnswers(db: DB): number {
  const rows = db.prepare('SELECT user_id, key, request_hash, response FROM idempotency').all() as { user_id: string; key: string; request_hash: string; response: string | null }[];
  const update = db.prepare('UPDATE idempotency SET request_hash = ?, response = ? WHERE user_id = ? AND key = ?');
  const clear = rows.filter((r) => !isSealed(r.response));
  for (const r of clear) update.run(keyedHash(db, r.request_hash), seal(db, r.response ?? ''), r.user_id, r.key);
  return clear.length;
}

function send(reply: FastifyReply, status: number, payload: Envelope | typeof NO_CONTENT) {
  if (payload === NO_CONTENT) return reply.code(204).send();
  return reply.code(status).send(payload);
}

const FINISH = Symbol('finish');

/** The writes of a handler that first waits (reads an upload, hashes): the layer runs them at once. */
export interface Finish {
  [FINISH]: () => unknown;
}

/**
 * What a waiting handler returns instead of writing itself: `work` runs in one transaction
 * with the remembered answer of a keyed request, so a crash keeps both or neither.
 */
export function finishWith(work: () => unknown): Finish {
  return { [FINISH]: work };
}

const isFinish = (value: unknown): value is Finish => !!value && typeof value === 'object' && FINISH in value;

function isThenable(value: unknown): value is PromiseLike<unknown> {
  return !!value && (typeof value === 'object' || typeof value === 'function') && typeof (value as PromiseLike<unknown>).then === 'function';
}

// Keyed writes under way in this process, per service, by user and key, with their request's hash.
const underWay = new WeakMap<Service, Map<string, string>>();

export function addRoute(app: FastifyInstance, service: Service, route: RouteDefinition): void {
  const url = `${API_PREFIX}/${route.path.replace(/^\/+/, '')}`;
  const writes = route.method !== 'GET';
  // An upload is keyed only where its route says what a repeat is compared by.
  const idempotent = (route.idempotent ?? writes) && (!route.multipart || !!route.fingerprint);

  app.route({
    method: route.method,
    url,
    handler: async (req, reply) => {
      const user = route.auth === false ? null : authenticate(service, req);
      if (user && !satisfies(user, route.permission)) {
        throw new ApiError(403, '权限不足，无法执行此操作', null, {
          required_permission: typeof route.permission === 'string' ? route.permission : route.permission?.any ?? null,
        });
      }
      const ctx: RouteContext = {
        req,
        reply,
        user,
        params: (req.params ?? {}) as Record<string, string>,
        query: (req.query ?? {}) as Record<string, unknown>,
        body: req.body,
        service,
      };

      type Outcome = { status: number; payload: Envelope | typeof NO_CONTENT } | 'sent';
      const outcome = (result: unknown): Outcome => {
        service.audit?.({ route, ctx, result, failed: false });
        if (result === reply || reply.sent) return 'sent';
        if (result === NO_CONTENT) return { status: 204, payload: NO_CONTENT };
        return { status: 200, payload: success(result, route.message) };
      };
      const failed = (err: unknown): never => {
        service.audit?.({ route, ctx, failed: true });
        throw err;
      };

      const db = service.db;
      const key = idempotent ? idempotencyKey(req) : undefined;
      if (!key) {
        if (service.beforeWork && !(await service.beforeWork(req, reply))) return reply;
        let out: Outcome;
        try {
          const value = await route.handler(ctx);
          out = outcome(isFinish(value) ? db.transaction(value[FINISH])() : value);
        } catch (err) {
          return failed(err);
        }
        return out === 'sent' ? reply : send(reply, out.status, out.payload);
      }

      // Same key + same request: the first answer again. Same key + another request: 409.
      const owner = user?.row.user_id ?? '';
      const compared = route.fingerprint ? await route.fingerprint(req) : req.body;
      const hash = keyedHash(
        db,
        crypto.createHash('sha256').update(`${route.method} ${req.url.split('?')[0]}\n${canonicalJSON(compared)}`).digest('hex'),
      );
      db.prepare('DELETE FROM idempotency WHERE created_at < ?').run(Date.now() - IDEMPOTENCY_TTL_MS);
      const seen = db
        .prepare("SELECT request_hash, state, status, response FROM idempotency WHERE user_id = ? AND key = ? AND state = 'done'")
        .get(owner, key) as IdempotencyRow | undefined;
      let inFlight = underWay.get(service);
      if (!inFlight) underWay.set(service, (inFlight = new Map()));
      const running = inFlight.get(`${owner}\n${key}`);
      const earlier = seen?.request_hash ?? running;
      if (earlier !== undefined && earlier !== hash) {
        throw new ApiError(409, '该请求标识已用于其他内容的提交，请勿重复使用', [
          { field: 'idempotency_key', message: '请求标识已被使用' },
        ]);
      }
      if (seen) {
        reply.header('idempotent-replayed', 'true');
        if (seen.status === 204) return reply.code(204).send();
        return reply.code(seen.status ?? 200).type('application/json; charset=utf-8').send(unseal(db, seen.response));
      }
      if (running !== undefined) throw new ApiError(409, '相同的请求正在处理中，请稍后再试');

      // A request under way is known to this process only: a process that dies takes it along,
      // so a retry after a restart runs (nothing of it was kept: the work and its answer commit together).
      const flight = `${owner}\n${key}`;
      inFlight.set(flight, hash);
      try {
        if (service.beforeWork && !(await service.beforeWork(req, reply))) return reply;
        const remember = (out: Outcome) => {
          if (out === 'sent') return;
          db.prepare(
            "INSERT OR REPLACE INTO idempotency (user_id, key, request_hash, state, status, response, created_at) VALUES (?, ?, ?, 'done', ?, ?, ?)",
          ).run(owner, key, hash, out.status, seal(db, out.payload === NO_CONTENT ? '' : JSON.stringify(out.payload)), Date.now());
        };
        let out: Outcome;
        try {
          // A handler writes in the same transaction as its remembered answer: one that works at
          // once inside this one, one that waits first in a second one around its finishWith.
          const first = db.transaction((): { done: Outcome } | { later: PromiseLike<unknown> } => {
            const result = route.handler(ctx);
            if (isThenable(result)) return { later: result };
            const done = outcome(isFinish(result) ? result[FINISH]() : result);
            remember(done);
            return { done };
          })();
          if ('done' in first) out = first.done;
          else {
            const value = await first.later;
            out = db.transaction((): Outcome => {
              const done = outcome(isFinish(value) ? value[FINISH]() : value);
              remember(done);
              return done;
            })();
          }
        } catch (err) {
          // Only successful answers are kept: a failed attempt may be retried with the same key.
          return failed(err);
        }
        return out === 'sent' ? reply : send(reply, out.status, out.payload);
      } finally {
        inFlight.delete(flight);
      }
    },
  });
}
