import os from 'node:os';
import path from 'node:path';

export interface ServiceOptions {
  host: string;
  port: number;
  /** Keep everything in memory (tests); seeded on every start. */
  memory: boolean;
  /** SQLite file when not in memory. */
  dataFile: string;
  /** Enables the /__control routes. Never on unless asked for. */
  testControl: boolean;
  /** Folder served at / (the built front end) for browser mode. */
  webRoot?: string;
  /** Password of every demo account. */
  demoPassword: string;
  /** Allowed CORS origins; an entry ending in ":*" allows any port. */
  corsOrigins: string[];
  /** How long a controlled upload stays "pending" before its scan ends. */
  scanDelayMs: number;
  tokenTtlSeconds: number;
  maxUploadBytes: number;
  /** Pages converted at most by files/upload-pdf-images. */
  pdfMaxPages: number;
  /** Ghostscript binary used to turn PDF pages into images. */
  ghostscript: string;
  /** Fastify's own request log on stderr. */
  logRequests: boolean;
  /** scrypt cost (log2 N) of the passwords it hashes (auth.ts). */
  passwordCost: number;
}

// scrypt cost 2^14 (16 MiB, ~50 ms): slow enough against guessing. A service with its test
// control on (open to anyone who reaches it anyway) hashes at 2^10: its suites sign in
// thousands of times, and at 2^14 that was a third of their processor time.
export const PASSWORD_COST = 14;
export const TEST_PASSWORD_COST = 10;

export const DEFAULT_PORT = 8787;
export const DEFAULT_CORS_ORIGINS = ['app://localhost', 'http://127.0.0.1:*', 'http://localhost:*'];

export function defaultDataFile(env: NodeJS.ProcessEnv = process.env): string {
  const base = env.XDG_DATA_HOME && path.isAbsolute(env.XDG_DATA_HOME)
    ? env.XDG_DATA_HOME
    : path.join(os.homedir(), '.local', 'share');
  return path.join(base, 'mirovel-local-service', 'data.sqlite');
}

/** Options for tests and embedding: in memory, free port, short scan delay. */
export function testOptions(overrides: Partial<ServiceOptions> = {}): ServiceOptions {
  return {
    host: '127.0.0.1',
    port: 0,
    memory: true,
    dataFile: ':memory:',
    testControl: false,
    demoPassword: 'Qinghe@2026',
    corsOrigins: DEFAULT_CORS_ORIGINS,
    scanDelayMs: 200,
    tokenTtlSeconds: 12 * 3600,
    maxUploadBytes: 50 * 1024 * 1024,
    pdfMaxPages: 50,
    ghostscript: 'gs',
    logRequests: false,
    passwordCost: TEST_PASSWORD_COST,
    ...overrides,
  };
}

function intSetting(name: string, raw: string | undefined, fallback: number, min: number): number {
  if (raw === undefined || raw === '') return fallback;
  const n = Number(raw);
  if (!Number.isInteger(n) || n < min) throw new Error(`${name} must be an integer of at least ${min}: ${raw}`);
  return n;
}

/** Only loopback addresses: the stand-in is never reachable from other machines. */
export function isLoopbackHost(host: string): boolean {
  return host === 'localhost' || host === '::1' || /^127(\.\d{1,3}){3}$/.test(host);
}

export const USAGE = `usage: npm start -- [--port N] [--host 127.0.0.1] [--memory] [--data FILE] [--test-control] [--web-root DIR]
                   [--scan-delay-ms N]
environment: LOCAL_SERVICE_PORT, LOCAL_SERVICE_HOST, LOCAL_SERVICE_DATA, LOCAL_SERVICE_DEMO_PASSWORD,
             LOCAL_SERVICE_CORS_ORIGINS, LOCAL_SERVICE_SCAN_DELAY_MS, LOCAL_SERVICE_TOKEN_TTL_SECONDS,
             LOCAL_SERVICE_MAX_UPLOAD_MB, LOCAL_SERVICE_PDF_MAX_PAGES, LOCAL_SERVICE_GHOSTSCRIPT, LOCAL_SERVICE_LOG`;

export function parseOptions(argv: string[], env: NodeJS.ProcessEnv = process.env): ServiceOptions {
  const flags = new Map<string, string | true>();
  const valued = new Set(['--port', '--host', '--data', '--web-root', '--scan-delay-ms']);
  const bare = new Set(['--memory', '--test-control']);
  for (let i = 0; i < argv.length; i++) {
    let arg = argv[i];
    let value: string | undefined;
    const eq = arg.indexOf('=');
    if (arg.startsWith('--') && eq > 0) {
      value = arg.slice(eq + 1);
      arg = arg.slice(0, eq);
    }
    if (valued.has(arg)) {
      if (value === undefined) {
        value = argv[++i];
        if (value === undefined) throw new Error(`${arg} needs a value`);
      }
      flags.set(arg, value);
    } else if (bare.has(arg) && value === undefined) {
      flags.set(arg, true);
    } else {
      throw new Error(`unknown argument: ${argv[i]}`);
    }
  }
  const str = (flag: string) => {
    const v = flags.get(flag);
    return typeof v === 'string' ? v : undefined;
  };

  const host = str('--host') ?? env.LOCAL_SERVICE_HOST ?? '127.0.0.1';
  if (!isLoopbackHost(host)) throw new Error(`the stand-in listens on loopback addresses only, not ${host}`);
  const memory = flags.has('--memory');
  const cors = env.LOCAL_SERVICE_CORS_ORIGINS?.split(',').map((s) => s.trim()).filter(Boolean);
  const webRoot = str('--web-root');
  const dataFile = str('--data') ?? env.LOCAL_SERVICE_DATA ?? defaultDataFile(env);

  return {
    host,
    port: intSetting('port', str('--port') ?? env.LOCAL_SERVICE_PORT, DEFAULT_PORT, 0),
    memory,
    dataFile: memory ? ':memory:' : path.resolve(dataFile),
    testControl: flags.has('--test-control'),
    webRoot: webRoot ? path.resolve(webRoot) : undefined,
    demoPassword: env.LOCAL_SERVICE_DEMO_PASSWORD || 'Qinghe@2026',
    corsOrigins: cors && cors.length > 0 ? cors : DEFAULT_CORS_ORIGINS,
    scanDelayMs: intSetting('scan delay', str('--scan-delay-ms') ?? env.LOCAL_SERVICE_SCAN_DELAY_MS, 3000, 0),
    tokenTtlSeconds: intSetting('token lifetime', env.LOCAL_SERVICE_TOKEN_TTL_SECONDS, 12 * 3600, 1),
    maxUploadBytes: intSetting('upload limit', env.LOCAL_SERVICE_MAX_UPLOAD_MB, 50, 1) * 1024 * 1024,
    pdfMaxPages: intSetting('PDF page limit', env.LOCAL_SERVICE_PDF_MAX_PAGES, 50, 1),
    ghostscript: env.LOCAL_SERVICE_GHOSTSCRIPT || 'gs',
    logRequests: env.LOCAL_SERVICE_LOG === '1',
    passwordCost: flags.has('--test-control') ? TEST_PASSWORD_COST : PASSWORD_COST,
  };
}
