// Test control: rules that delay, hold or fail matching requests, token invalidation, a reset
// to the seed data and a log of the requests that arrived. Only present when the service was
// started with it; otherwise /__control answers 404 like any unknown path.
import { PassThrough } from 'node:stream';
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import { revokeAllTokens } from './auth.ts';
import { ApiError, defaultMessage, envelope } from './http/envelope.ts';
import { MAX_JSON_DEPTH } from './http/framework-errors.ts';
import { validateBody } from './http/validate.ts';
import type { Service } from './http/routes.ts';
import type { Family } from './families/family.ts';
import { isSecretField, shownPath } from './secrets.ts';
import { userByName } from './users.ts';

export interface Rule {
  id: string;
  method?: string;
  path: string;
  /** Query values the request must carry as well (page=2), compared as text. */
  query?: Record<string, string>;
  delayHeadersMs?: number;
  delayBodyMs?: number;
  neverAnswer?: boolean;
  /** Waits until `POST /__control/release`, then goes on as if it had just arrived. */
  holdUntilReleased?: boolean;
  /** As holdUntilReleased, but once the route has taken the request's idempotency key, just before its work. */
  holdAfterKey?: boolean;
  /** The request runs and its headers go out; its body waits until `POST /__control/release`. */
  holdBodyUntilReleased?: boolean;
  fail?: { status: number; body?: unknown; contentType?: string };
  /** Matching requests it still applies to; absent means unlimited. */
  times?: number;
}

export interface LoggedRequest {
  at: string;
  method: string;
  path: string;
  query: Record<string, unknown>;
  hasAuthorization: boolean;
  contentType: string | null;
  /** The X-Idempotency-Key the request carried (a key is no secret: it names one opened form). */
  idempotencyKey: string | null;
  body: unknown;
}

const LOG = Symbol('control-log-entry');
const DELAY_BODY = Symbol('control-delay-body');
const GENERATION = Symbol('control-generation');
const HOLD_AT_WORK = Symbol('control-hold-at-work');
const HOLD_BODY = Symbol('control-hold-body');
type Tagged = FastifyRequest & {
  [LOG]?: LoggedRequest;
  [DELAY_BODY]?: number;
  [GENERATION]?: number;
  [HOLD_AT_WORK]?: boolean;
  [HOLD_BODY]?: boolean;
};

/** Replaces what a request body says about its upload (multipart bodies are read by the route). */
export function setLoggedBody(req: FastifyRequest, body: unknown): void {
  const entry = (req as Tagged)[LOG];
  if (entry) entry.body = redact(body);
}

const MAX_LOG = 10_000;
/**
 * A copy without secrets (isSecretField); levels deeper than any accepted body are dropped as
 * "***" too. Items of a list count as held under the list's own key.
 */
export function redact(value: unknown, depth = 0, parent?: string): unknown {
  if (depth > MAX_JSON_DEPTH) return '***';
  if (Array.isArray(value)) return value.map((v) => redact(v, depth + 1, parent));
  if (value && typeof value === 'object' && !Buffer.isBuffer(value)) {
    return Object.fromEntries(
      Object.entries(value as Record<string, unknown>).map(([k, v]) => [k, isSecretField(k, v, parent) ? '***' : redact(v, depth + 1, k)]),
    );
  }
  return value;
}

export class TestControl {
  private rules: Rule[] = [];
  private nextId = 1;
  log: LoggedRequest[] = [];
  private held = new Set<FastifyRequest>();
  /** Requests waiting for a release, with what lets each go on, in arrival order. */
  private waiting = new Map<FastifyRequest, () => void>();
  /** Requests in a rule's delayHeadersMs, with what ends their wait early. */
  private delayed = new Map<FastifyRequest, () => void>();
  /** Counts resets: a request that arrived before the last one never runs against the new data. */
  private generation = 0;

  constructor(
    private readonly service: Service,
    private readonly reseed: () => Promise<void>,
    private readonly families: readonly Family[] = [],
  ) {}

  addRule(rule: Omit<Rule, 'id'>): Rule {
    const r = { ...rule, id: String(this.nextId++) };
    this.rules.push(r);
    return r;
  }

  clearRules(): void {
    this.rules = [];
  }

  removeRule(id: string): boolean {
    const before = this.rules.length;
    this.rules = this.rules.filter((r) => r.id !== id);
    return this.rules.length < before;
  }

  /** The first rule (in the order they were added) that matches; uses up one of its times. */
  take(method: string, path: string, query: URLSearchParams = new URLSearchParams()): Rule | undefined {
    const rule = this.rules.find((r) => {
      if (r.method ? r.method.toUpperCase() !== method : method === 'OPTIONS') return false;
      if (r.query && Object.entries(r.query).some(([key, value]) => query.get(key) !== value)) return false;
      return r.path.endsWith('*') ? path.startsWith(r.path.slice(0, -1)) : path === r.path;
    });
    if (rule && rule.times !== undefined) {
      rule.times -= 1;
      if (rule.times <= 0) this.rules = this.rules.filter((r) => r !== rule);
    }
    return rule;
  }

  /** Ends the connections of held requests (their clients see the connection drop). */
  releaseHeld(): void {
    for (const req of this.held) req.raw.socket?.destroy();
    this.held.clear();
    for (const waits of [this.waiting, this.delayed]) {
      for (const [req, resume] of waits) {
        req.raw.socket?.destroy();
        resume();
      }
      waits.clear();
    }
  }

  private delay(req: FastifyRequest, ms: number): Promise<void> {
    return new Promise<void>((resume) => {
      const done = () => {
        clearTimeout(timer);
        this.delayed.delete(req);
        resume();
      };
      const timer = setTimeout(done, ms);
      this.delayed.set(req, done);
    });
  }

  /** The route's wait before its work for a holdAfterKey rule; false when a reset dropped the request meanwhile. */
  async beforeWork(req: FastifyRequest, reply: FastifyReply): Promise<boolean> {
    if (!(req as Tagged)[HOLD_AT_WORK]) return true;
    await new Promise<void>((resume) => this.waiting.set(req, resume));
    return !this.droppedMeanwhile(req, reply);
  }

  /** Dropped by a reset while it waited (or its client went away): nothing runs against the new data. */
  private droppedMeanwhile(req: FastifyRequest, reply: FastifyReply): boolean {
    if ((req as Tagged)[GENERATION] === this.generation && !req.raw.socket?.destroyed) return false;
    req.raw.socket?.destroy();
    reply.hijack();
    return true;
  }

  /** Lets the requests waiting for a release go on; answers how many. */
  release(): number {
    const resumed = [...this.waiting.values()];
    this.waiting.clear();
    for (const resume of resumed) resume();
    return resumed.length;
  }

  async reset(): Promise<void> {
    this.generation += 1;
    this.clearRules();
    this.log = [];
    this.releaseHeld();
    await this.reseed();
  }

  hold(req: FastifyRequest, reply: FastifyReply): void {
    reply.hijack();
    this.held.add(req);
    req.raw.socket?.once('close', () => this.held.delete(req));
  }

  install(app: FastifyInstance): void {
    const isControl = (url: string) => url === '/__control' || url.startsWith('/__control/');

    app.addHook('onRequest', async (req) => {
      const path = req.url.split('?')[0];
      if (isControl(path) || req.method === 'OPTIONS') return;
      const entry: LoggedRequest = {
        at: new Date().toISOString(),
        method: req.method,
        path: shownPath(path),
        query: redact({ ...(req.query as Record<string, unknown>) }) as Record<string, unknown>,
        hasAuthorization: typeof req.headers.authorization === 'string' && req.headers.authorization.length > 0,
        contentType: req.headers['content-type'] ?? null,
        idempotencyKey: typeof req.headers['x-idempotency-key'] === 'string' ? req.headers['x-idempotency-key'] : null,
        body: null,
      };
      (req as Tagged)[LOG] = entry;
      (req as Tagged)[GENERATION] = this.generation;
      this.log.push(entry);
      // A long session with control on must not grow without bound.
      if (this.log.length > MAX_LOG) this.log.splice(0, this.log.length - MAX_LOG);
    });

    // After the body is read, so the log shows it and a held request has fully arrived.
    app.addHook('preHandler', async (req, reply) => {
      const entry = (req as Tagged)[LOG];
      if (!entry) return;
      if (req.body !== undefined && !req.isMultipart()) entry.body = redact(req.body);
      const [rulePath, ruleQuery = ''] = req.url.split('?');
      const rule = this.take(req.method, rulePath, new URLSearchParams(ruleQuery));
      if (!rule) return;
      const dropped = () => this.droppedMeanwhile(req, reply);
      if (rule.delayHeadersMs) {
        await this.delay(req, rule.delayHeadersMs);
        if (dropped()) return;
      }
      if (rule.holdUntilReleased) {
        await new Promise<void>((resume) => this.waiting.set(req, resume));
        if (dropped()) return;
      }
      if (rule.holdAfterKey) (req as Tagged)[HOLD_AT_WORK] = true;
      if (rule.neverAnswer) {
        this.hold(req, reply);
        return;
      }
      if (rule.delayBodyMs) (req as Tagged)[DELAY_BODY] = rule.delayBodyMs;
      if (rule.holdBodyUntilReleased) (req as Tagged)[HOLD_BODY] = true;
      if (rule.fail) {
        const { status, body, contentType } = rule.fail;
        reply.code(status);
        if (status === 204 || status === 304) return reply.send();
        if (body === undefined) return reply.send(envelope(status, defaultMessage(status)));
        if (typeof body === 'string') {
          return reply.type(contentType ?? 'text/plain; charset=utf-8').send(body);
        }
        return reply.type(contentType ?? 'application/json; charset=utf-8').send(JSON.stringify(body));
      }
    });

    // Headers go out at once, the body only after the delay or the release.
    app.addHook('onSend', async (req, reply, payload) => {
      const delay = (req as Tagged)[DELAY_BODY];
      const held = (req as Tagged)[HOLD_BODY];
      if (!delay && !held) return payload;
      const out = new PassThrough();
      reply.raw.once('pipe', () => reply.raw.flushHeaders());
      reply.removeHeader('content-length');
      const finish = () => {
        if (payload === null || payload === undefined) out.end();
        else if (typeof (payload as NodeJS.ReadableStream).pipe === 'function') (payload as NodeJS.ReadableStream).pipe(out);
        else out.end(payload as string | Buffer);
      };
      if (held) this.waiting.set(req, finish);
      else setTimeout(finish, delay).unref();
      return out;
    });

    this.routes(app);
  }

  private routes(app: FastifyInstance): void {
    // Control answers are plain JSON (not the API envelope); failures use the envelope.
    const ok = (data: Record<string, unknown> = {}) => ({ ok: true, ...data });

    app.post('/__control/reset', async () => {
      await this.reset();
      return ok();
    });

    app.post('/__control/rules', async (req) => {
      const input = validateBody('ControlRule', req.body, {
        method: { type: 'string', oneof: ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'OPTIONS', 'HEAD'] },
        path: { type: 'string', required: true, max: 2000 },
        query: { type: 'object' },
        delayHeadersMs: { type: 'integer', min: 0, max: 600_000 },
        delayBodyMs: { type: 'integer', min: 0, max: 600_000 },
        neverAnswer: { type: 'boolean' },
        holdUntilReleased: { type: 'boolean' },
        holdAfterKey: { type: 'boolean' },
        holdBodyUntilReleased: { type: 'boolean' },
        fail: { type: 'object' },
        times: { type: 'integer', min: 1 },
      });
      if (!(input.path as string).startsWith('/')) throw new ApiError(400, 'path must start with /');
      let query: Rule['query'];
      if (input.query) {
        const entries = Object.entries(input.query as Record<string, unknown>);
        if (entries.some(([, value]) => typeof value !== 'string' && typeof value !== 'number')) throw new ApiError(400, 'query values must be text or numbers');
        query = Object.fromEntries(entries.map(([key, value]) => [key, String(value)]));
      }
      let fail: Rule['fail'];
      if (input.fail) {
        const f = validateBody('ControlFail', input.fail, {
          status: { type: 'integer', required: true, min: 100, max: 599 },
          body: { type: 'any' },
          contentType: { type: 'string', max: 200 },
        });
        fail = { status: f.status as number, body: f.body, contentType: f.contentType as string | undefined };
      }
      const rule = this.addRule({
        method: input.method as string | undefined,
        path: input.path as string,
        query,
        delayHeadersMs: input.delayHeadersMs as number | undefined,
        delayBodyMs: input.delayBodyMs as number | undefined,
        neverAnswer: input.neverAnswer as boolean | undefined,
        holdUntilReleased: input.holdUntilReleased as boolean | undefined,
        holdAfterKey: input.holdAfterKey as boolean | undefined,
        holdBodyUntilReleased: input.holdBodyUntilReleased as boolean | undefined,
        fail,
        times: input.times as number | undefined,
      });
      return { id: rule.id };
    });

    app.get('/__control/rules', async () => this.rules);

    app.post('/__control/release', async () => ({ ok: true, released: this.release() }));
    // A barrier for tests: how many requests wait for a release now.
    app.get('/__control/held', async () => ({ waiting: this.waiting.size }));

    app.delete('/__control/rules', async () => {
      this.clearRules();
      return ok();
    });

    app.delete<{ Params: { id: string } }>('/__control/rules/:id', async (req) => {
      if (!this.removeRule(req.params.id)) throw new ApiError(404, 'rule not found');
      return ok();
    });

    app.post('/__control/invalidate-tokens', async (req) => {
      const input = validateBody('InvalidateTokens', req.body ?? {}, { username: { type: 'string' } });
      let userId: string | undefined;
      if (input.username) {
        const row = userByName(this.service.db, input.username as string);
        if (!row) throw new ApiError(404, 'user not found');
        userId = row.user_id;
      }
      return ok({ invalidated: revokeAllTokens(this.service.db, userId) });
    });

    // Generated records of a family's main list, for paging past 100 and 500.
    app.post('/__control/generate', async (req) => {
      const input = validateBody('GenerateRecords', req.body, {
        family: { type: 'string', required: true, max: 100 },
        count: { type: 'integer', required: true, min: 1, max: 5000 },
      });
      const family = this.families.find((f) => f.name === input.family && f.generate);
      if (!family?.generate) throw new ApiError(404, 'family has no generator');
      const db = this.service.db;
      const generated = db.transaction(() => family.generate!(db, input.count as number))();
      return ok({ generated });
    });

    // A family's own control operations (e.g. finance confirming an order's payments).
    app.post<{ Params: { family: string; operation: string } }>('/__control/:family/:operation', async (req) => {
      const family = this.families.find((f) => f.name === req.params.family);
      const operation = family?.control?.[req.params.operation];
      if (!operation) throw new ApiError(404, 'control operation not found');
      const body = req.body === undefined || req.body === null ? {} : req.body;
      if (typeof body !== 'object' || Array.isArray(body)) throw new ApiError(400, 'body must be an object');
      return ok(operation(this.service.db, body as Record<string, unknown>));
    });

    app.get('/__control/requests', async () => this.log);

    app.delete('/__control/requests', async () => {
      this.log = [];
      return ok();
    });
  }
}
