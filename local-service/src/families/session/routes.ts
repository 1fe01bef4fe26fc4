// Session family: users/login, users/current, users/logout.
import type { FastifyInstance } from 'fastify';
import { bearerToken, dummyPasswordHash, issueToken, revokeToken, verifyPassword } from '../../auth.ts';
import { ApiError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { authUser, profile, userByName } from '../../users.ts';
import { LOGIN_FAILED_MESSAGE, loginBodyRules } from './rules.ts';

export function registerSession(app: FastifyInstance, service: Service): void {
  const { db, options } = service;

  addRoute(app, service, {
    method: 'POST',
    path: 'users/login',
    auth: false,
    idempotent: false,
    message: '登录成功',
    handler: async ({ body }) => {
      const input = validateBody('LoginRequest', body, loginBodyRules);
      const row = userByName(db, input.username as string);
      // Check a hash even for an unknown name, so the answer time does not tell names apart.
      const ok = await verifyPassword(input.password as string, row?.password_hash ?? (await dummyPasswordHash(service.options.passwordCost)));
      if (!row || !ok) throw new ApiError(401, LOGIN_FAILED_MESSAGE);
      if (row.status !== 'active') throw new ApiError(403, '账号已停用，请联系管理员');
      const user = authUser(db, row);
      const { token, expiresAt } = issueToken(db, row.user_id, input.client_type as string, options.tokenTtlSeconds);
      return {
        token,
        token_type: 'Bearer',
        expires_at: expiresAt.toISOString(),
        expires_in: options.tokenTtlSeconds,
        user: profile(db, user),
      };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'users/current',
    handler: (ctx) => profile(db, requireUser(ctx)),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'users/logout',
    message: '已退出登录',
    idempotent: false,
    handler: ({ req }) => {
      const token = bearerToken(req.headers.authorization);
      if (token) revokeToken(db, token);
      return null;
    },
  });
}
