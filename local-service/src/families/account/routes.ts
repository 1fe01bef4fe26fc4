// Account profile of the signed-in user: name, avatar and password.
import type { FastifyInstance } from 'fastify';
import { hashPassword, verifyPassword } from '../../auth.ts';
import { ApiError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { getRecord, updateRecord } from '../../records.ts';
import { authUser, profile, userById } from '../../users.ts';
import { receiveUpload } from '../files/upload.ts';
import { AVATAR_MAX_BYTES, imageKind, passwordAcceptable } from './rules.ts';

export function registerAccount(app: FastifyInstance, service: Service): void {
  const { db } = service;

  const syncEmployee = (employeeId: string | null, fields: Record<string, unknown>) => {
    if (!employeeId) return;
    const rec = getRecord(db, 'employees', employeeId);
    if (rec) updateRecord(db, 'employees', rec.id, { ...rec.data, ...fields });
  };
  const freshProfile = (userId: string) => {
    const row = userById(db, userId);
    if (!row) throw new ApiError(401);
    return profile(db, authUser(db, row));
  };

  addRoute(app, service, {
    method: 'PUT',
    path: 'users/profile',
    message: '账号资料已保存',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('UpdateProfileRequest', ctx.body, {
        real_name: { type: 'string', required: true, max: 100 },
      });
      const name = input.real_name as string;
      db.transaction(() => {
        db.prepare('UPDATE users SET real_name = ? WHERE user_id = ?').run(name, user.row.user_id);
        syncEmployee(user.row.employee_id, { name });
      })();
      return freshProfile(user.row.user_id);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'users/profile/avatar',
    multipart: true,
    message: '头像已更新',
    handler: async (ctx) => {
      const up = await receiveUpload(ctx, {
        struct: 'UploadAvatarRequest',
        maxBytes: { bytes: AVATAR_MAX_BYTES, message: '头像文件不能超过 5MB' },
        contentType: imageKind,
        typeMessage: '仅支持 JPG、PNG、WEBP 格式头像',
        fallbackName: 'avatar',
        kind: 'plain',
      });
      const { user, url } = up;
      db.transaction(() => {
        db.prepare('UPDATE users SET avatar = ? WHERE user_id = ?').run(url, user.row.user_id);
        syncEmployee(user.row.employee_id, { avatar: url });
      })();
      return freshProfile(user.row.user_id);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'users/change-password',
    message: '密码修改成功',
    // A replayed password change would answer success for a password that may since have changed.
    idempotent: false,
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('ChangePasswordRequest', ctx.body, {
        old_password: { type: 'string', required: true, trim: false, max: 128 },
        new_password: { type: 'string', required: true, trim: false, min: 8, max: 72 },
      });
      const oldPassword = input.old_password as string;
      const newPassword = input.new_password as string;
      if (!passwordAcceptable(newPassword)) {
        throw new ApiError(400, '新密码需包含大写字母、小写字母和数字');
      }
      // Not 401: a wrong old password must not end the session.
      if (!(await verifyPassword(oldPassword, user.row.password_hash))) throw new ApiError(400, '原密码不正确');
      if (oldPassword === newPassword) throw new ApiError(400, '新密码不能与原密码相同');
      const hash = await hashPassword(newPassword, service.options.passwordCost);
      db.prepare('UPDATE users SET password_hash = ? WHERE user_id = ?').run(hash, user.row.user_id);
      return null;
    },
  });
}
