// The answer envelope {code, message, data, errors} and the failures the service answers with.

export interface Envelope {
  code: number;
  message: string;
  data: unknown;
  errors: unknown;
}

export function envelope(code: number, message: string, data: unknown = null, errors: unknown = null): Envelope {
  return { code, message, data, errors };
}

export function success(data: unknown, message = 'success'): Envelope {
  return envelope(0, message, data === undefined ? null : data, null);
}

/** Default texts per status, in the service's own words. */
export const statusMessages: Record<number, string> = {
  400: '参数错误',
  401: '登录已过期，请重新登录',
  403: '权限不足，无法执行此操作',
  404: '接口不存在',
  405: '请求方法不被允许',
  409: '数据已被其他操作更新，请刷新后重试',
  413: '上传内容超过允许大小',
  415: '不支持的请求内容类型',
  422: '参数错误',
  429: '请求过于频繁，请稍后再试',
  500: '服务器内部错误',
  502: '服务器内部错误',
  503: '服务暂不可用，请稍后再试',
};

export function defaultMessage(status: number): string {
  return statusMessages[status] ?? (status >= 500 ? '服务器内部错误' : '请求失败');
}

export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string = defaultMessage(status),
    readonly errors: unknown = null,
    readonly data: unknown = null,
  ) {
    super(message);
    this.name = 'ApiError';
  }

  toEnvelope(): Envelope {
    return envelope(this.status, this.message, this.data, this.errors);
  }
}

export const notFound = (message = 'record not found') => new ApiError(404, message);

/** One failed check, as the service's validation library reports it. */
export interface FieldViolation {
  /** JSON field name, e.g. "username" or "items[0].quantity". */
  field: string;
  /** Validation tag: required, min, max, oneof, uuid, email, gte, lte, ... */
  tag: string;
}

function goFieldName(field: string): string {
  const last = field.replace(/\[\d+\]/g, '').split('.').pop() ?? field;
  return last
    .split('_')
    .filter(Boolean)
    .map((p) => p[0].toUpperCase() + p.slice(1))
    .join('')
    .replace(/Id$/, 'ID');
}

/**
 * The validation library's line for a violation:
 * Key: 'LoginRequest.Username' Error:Field validation for 'Username' failed on the 'required' tag
 */
export function validatorText(struct: string, v: FieldViolation): string {
  const name = goFieldName(v.field);
  return `Key: '${struct}.${name}' Error:Field validation for '${name}' failed on the '${v.tag}' tag`;
}

/** 400 with one `errors` entry per violation: {field, message} where message is the validator's line. */
export function validationError(struct: string, violations: FieldViolation[]): ApiError {
  return new ApiError(
    400,
    '参数错误',
    violations.map((v) => ({ field: v.field, tag: v.tag, message: validatorText(struct, v) })),
  );
}

/** Marker a handler returns for an answer without body (HTTP 204). */
export const NO_CONTENT: unique symbol = Symbol('no-content');
