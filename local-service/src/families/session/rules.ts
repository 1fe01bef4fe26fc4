// What a sign-in must carry, and how a failed one is answered.
import type { Rules } from '../../http/validate.ts';

export const CLIENT_TYPES = ['enterprise_desktop'] as const;

/**
 * A wrong name or password: a bare 401 with a generic text, as the enterprise service answers,
 * so the client shows its own sign-in message.
 */
export const LOGIN_FAILED_MESSAGE = '验证失败';

export const loginBodyRules: Rules = {
  username: { type: 'string', required: true, max: 64 },
  password: { type: 'string', required: true, trim: false, max: 128 },
  client_type: { type: 'string', required: true, oneof: CLIENT_TYPES },
};
