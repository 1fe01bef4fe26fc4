// Failures that arise before a route runs (the HTTP parser, the router, the body parsers) are
// answered in the envelope with a Chinese message like every other failure, never in the
// framework's own shape.
import type { Duplex } from 'node:stream';
import type { FastifyError, FastifyReply, FastifyRequest } from 'fastify';
import { ApiError, defaultMessage, envelope } from './envelope.ts';

/** Deepest nesting of arrays and objects a JSON body may have. */
export const MAX_JSON_DEPTH = 100;

export const TOO_DEEP_MESSAGE = `请求内容嵌套层级过深（最多 ${MAX_JSON_DEPTH} 层）`;
export const BAD_ENCODING_MESSAGE = '请求地址的百分号编码不正确';

/** The nesting depth of a JSON text, counted without parsing; stops once it passes `limit`. */
export function jsonDepth(text: string, limit = MAX_JSON_DEPTH): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++; // backslash: skip the escaped character
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x7b || c === 0x5b) {
      depth++;
      if (depth > deepest) {
        deepest = depth;
        if (deepest > limit) return deepest;
      }
    } else if (c === 0x7d || c === 0x5d) depth--;
  }
  return deepest;
}

/** Reads a JSON body; a blank body reads as none (routes that need one answer EOF themselves). */
export function parseJsonBody(text: string): unknown {
  if (text.trim() === '') return undefined;
  // Checked before parsing, so nothing later (idempotency hashing, the request log, answers
  // that echo the body) ever walks a structure deep enough to exhaust the stack.
  if (jsonDepth(text) > MAX_JSON_DEPTH) throw new ApiError(400, TOO_DEEP_MESSAGE);
  try {
    return JSON.parse(text);
  } catch (e) {
    const at = /at position (\d+)/.exec((e as Error).message);
    const where = at ? ` at offset ${at[1]}` : '';
    // The decoder's words stay in the text: clients recognise "invalid character".
    throw new ApiError(400, `请求内容不是有效的 JSON：invalid character${where}`);
  }
}

/** True when every %-escape of the text is well formed and decodes to UTF-8. */
export function percentEncodingValid(text: string): boolean {
  if (!text.includes('%')) return true;
  try {
    decodeURIComponent(text);
    return true;
  } catch {
    return false;
  }
}

/** The query part of a request target must decode; otherwise the fields would be guessed. */
export function checkQueryEncoding(req: FastifyRequest): void {
  const q = req.url.indexOf('?');
  if (q >= 0 && !percentEncodingValid(req.url.slice(q + 1))) throw new ApiError(400, BAD_ENCODING_MESSAGE);
}

/** Errors raised by the framework or its plugins, as envelope failures. */
export function asEnvelopeError(err: FastifyError): ApiError {
  if (err instanceof ApiError) return err;
  switch (err.code) {
    case 'FST_ERR_CTP_EMPTY_JSON_BODY':
      return new ApiError(400, 'EOF');
    case 'FST_ERR_CTP_INVALID_JSON_BODY':
      return new ApiError(400, '请求内容不是有效的 JSON：invalid character');
    case 'FST_ERR_CTP_INVALID_CONTENT_LENGTH':
      return new ApiError(400, '请求内容长度与 Content-Length 不符');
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
    case 'FST_ERR_BAD_URL':
      return new ApiError(400, BAD_ENCODING_MESSAGE);
    case 'FST_ERR_MAX_PARAM_LENGTH':
      return new ApiError(414, '请求地址过长');
  }
  const status = typeof err.statusCode === 'number' && err.statusCode >= 400 && err.statusCode < 500 ? err.statusCode : 500;
  return new ApiError(status, defaultMessage(status));
}

/**
 * Router failures (a path that does not decode, a path parameter over the length limit) come
 * before any hook, so the CORS headers are set here for an allowed origin.
 */
export function routerErrorHandler(originAllowed: (origin: string) => boolean) {
  return (err: FastifyError, req: FastifyRequest, reply: FastifyReply) => {
    const e = asEnvelopeError(err);
    const origin = req.headers.origin;
    if (typeof origin === 'string' && originAllowed(origin)) {
      reply.header('access-control-allow-origin', origin).header('vary', 'Origin');
    }
    reply.code(e.status).send(e.toEnvelope());
  };
}

const STATUS_TEXT: Record<number, string> = {
  400: 'Bad Request',
  408: 'Request Timeout',
  431: 'Request Header Fields Too Large',
};

/** What the HTTP parser refused, by its error code. */
export function clientErrorAnswer(code: string | undefined): { status: number; message: string } {
  switch (code) {
    case 'HPE_HEADER_OVERFLOW':
      return { status: 431, message: '请求头过大' };
    case 'ERR_HTTP_REQUEST_TIMEOUT':
    case 'ERR_HTTP_REQUEST_HEADERS_TIMEOUT':
      return { status: 408, message: '请求超时，请稍后重试' };
    case 'HPE_INVALID_CONTENT_LENGTH':
    case 'HPE_UNEXPECTED_CONTENT_LENGTH':
    case 'HPE_INVALID_EOF_STATE':
      return { status: 400, message: '请求内容长度与 Content-Length 不符' };
    default:
      return { status: 400, message: '请求格式不正确' };
  }
}

/** Answers a request the HTTP parser could not read, then closes the connection. */
export function clientErrorHandler(err: NodeJS.ErrnoException, socket: Duplex): void {
  if (err.code === 'ECONNRESET' || socket.destroyed) return;
  const { status, message } = clientErrorAnswer(err.code);
  const body = JSON.stringify(envelope(status, message));
  const written = (socket as Duplex & { bytesWritten?: number }).bytesWritten ?? 0;
  if (!socket.writable || written > 0) {
    socket.destroy();
    return;
  }
  const head =
    `HTTP/1.1 ${status} ${STATUS_TEXT[status]}\r\n` +
    'Content-Type: application/json; charset=utf-8\r\n' +
    `Content-Length: ${Buffer.byteLength(body)}\r\n` +
    'Connection: close\r\n\r\n';
  socket.end(head + body, () => socket.destroy());
}
