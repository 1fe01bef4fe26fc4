// Account profile of the signed-in user: name, avatar and password.
import type { FastifyInstance } from 'fastify';
import { hashPassword, verifyPassword } from '../auth.ts';
import { ApiError } from '../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../http/routes.ts';
import { validateBody } from '../http/validate.ts';
import { getRecord, updateRecord } from '../records.ts';
import { authUser, profile, userById } from '../users.ts';
import { cleanFileName, fileUrl, readUpload, requireFile, storeFile } from './files.ts';

export const AVATAR_MAX_BYTES = 5 * 1024 * 1024;

/** The image kind by its first bytes; the declared type alone is not trusted. */
export function imageKind(content: Buffer): 'image/jpeg' | 'image/png' | 'image/webp' | undefined {
  if (content.length >= 3 && content[0] === 0xff && content[1] === 0xd8 && content[2] === 0xff) return 'image/jpeg';
  if (content.length >= 8 && content.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) {
    return 'image/png';
  }
  if (content.length >= 12 && content.toString('latin1', 0, 4) === 'RIFF' && content.toString('latin1', 8, 12) === 'WEBP') {
    return 'image/webp';
  }
  return undefined;
}

/** Same rule as the account form: 8 to 72 characters with an upper-case and a lower-case letter and a digit. */
export function passwordAcceptable(password: string): boolean {
  const length = [...password].length;
  return length >= 8 && length <= 72 && /[A-Z]/.test(password) && /[a-z]/.test(password) && /\d/.test(password);
}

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
      const user = requireUser(ctx);
      const file = requireFile('UploadAvatarRequest', await readUpload(ctx.req));
      if (file.content.length > AVATAR_MAX_BYTES) throw new ApiError(400, '头像文件不能超过 5MB');
      const kind = imageKind(file.content);
      if (!kind) throw new ApiError(400, '仅支持 JPG、PNG、WEBP 格式头像');
      const name = cleanFileName(file.filename, 'avatar');
      const id = storeFile(db, { kind: 'plain', name, contentType: kind, content: file.content, owner: user.row.user_id });
      const url = fileUrl(id, name);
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
      const hash = await hashPassword(newPassword);
      db.prepare('UPDATE users SET password_hash = ? WHERE user_id = ?').run(hash, user.row.user_id);
      return null;
    },
  });
}
