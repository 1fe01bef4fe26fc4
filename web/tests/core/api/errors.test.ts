import { describe, expect, test } from 'vitest'
import { describeApiError, fieldLabel, flattenApiErrors, normalizeServerMessage, statusErrorText } from '../../../core/api/errors'

describe('describeApiError', () => {
  test.each([
    ['field tag under a label', { path: 'customers', status: 422, errors: { phone: ['required'] } }, '联系电话：不能为空'],
    [
      'uuid error in an array',
      { path: 'orders', status: 400, errors: [{ field: 'customerId', message: 'must be a non-zero uuid' }] },
      '客户：选择的数据无效，请重新选择',
    ],
    [
      'only three of four field errors',
      { path: 'x', status: 422, errors: { phone: ['required'], email: ['required'], name: ['required'], remark: ['required'] } },
      '联系电话：不能为空；邮箱：不能为空；名称：不能为空',
    ],
    ['404 record not found under customers', { path: 'customers/1', status: 404, message: 'record not found' }, '客户资料不存在或已被删除，请刷新后重试'],
    ['404 on users reset', { path: 'users/abc/reset-password', status: 404, message: 'record not found' }, '员工资料不存在或已被删除，请刷新后重试'],
    [
      '500 with an English database error',
      { path: 'orders', status: 500, message: 'pq: duplicate key value violates unique constraint (SQLSTATE 23505)' },
      '已存在相同数据，请勿重复提交',
    ],
    ['500 with an unreadable message', { path: 'orders', status: 500, message: 'sql: connection refused' }, '服务器处理异常，请稍后重试；若持续出现请联系管理员'],
    ['500 Chinese text naming a panic', { path: 'orders', status: 500, message: '内部 panic 了' }, '服务器处理异常，请稍后重试；若持续出现请联系管理员'],
    ['409 with a Chinese message', { path: 'orders/1', status: 409, message: '订单已被他人修改' }, '订单已被他人修改'],
    ['401 at sign-in without message', { path: 'users/login', status: 401, message: '' }, '用户名或密码错误，请检查后重新输入'],
    // English texts are judged before field names become labels: no "wrong 密码"
    ['401 at sign-in with an English text', { path: 'users/login', status: 401, message: 'wrong password' }, '用户名或密码错误，请检查后重新输入'],
    ['400 with an English text naming a field', { path: 'orders', status: 400, message: 'amount must be positive' }, '提交内容校验失败，请检查必填项和填写格式'],
    ['English field error under its key', { path: 'orders', status: 422, errors: { amount: ['must be positive'] } }, '金额：填写内容不正确，请检查后重试'],
    ['generic "failed"', { path: 'x', status: 403, message: 'failed' }, '当前账号无权执行此操作，请联系管理员开通权限'],
    ['generic Chinese', { path: 'x', status: 429, message: '操作失败' }, '操作过于频繁，请稍后再试'],
    ['blank message', { path: 'x', status: 500, message: '   ' }, '请求未完成，请检查填写内容和网络连接后重试'],
    ['no status', { path: 'x', status: undefined, message: '' }, '请求未完成，请检查填写内容和网络连接后重试'],
    ['validator line', {
      path: 'orders', status: 400,
      message: "Key: 'Order.TravelDate' Error:Field validation for 'TravelDate' failed on the 'required' tag",
    }, '出行日期：不能为空'],
  ])('%s', (_name, input, expected) => {
    expect(describeApiError(input)).toBe(expected)
  })
})

describe('statusErrorText', () => {
  test.each([
    ['x', 0, '无法连接服务器，请检查网络连接后重试'],
    ['x', 400, '提交内容校验失败，请检查必填项和填写格式'],
    ['x', 422, '提交内容校验失败，请检查必填项和填写格式'],
    ['/api/users/login?x=1', 401, '用户名或密码错误，请检查后重新输入'],
    ['USERS/LOGIN', 401, '用户名或密码错误，请检查后重新输入'],
    ['users/login-history', 401, '登录状态已失效，请重新登录'],
    ['x', 413, '上传内容超过允许大小，请压缩文件后重试'],
    ['orders/1', 404, '订单不存在或已被删除，请刷新后重试'],
    ['goods/1', 404, '商品或线路资料不存在或已被删除，请刷新后重试'],
    ['stores/1', 404, '门店资料不存在或已被删除，请刷新后重试'],
    ['things', 404, '请求的数据不存在或已被删除，请刷新后重试'],
    ['x', 503, '服务器处理异常，请稍后重试；若持续出现请联系管理员'],
    ['x', 302, '请求未完成，请检查填写内容和网络连接后重试'],
  ])('%s %i', (path, status, expected) => {
    expect(statusErrorText(path, status)).toBe(expected)
  })
})

describe('field names and server messages', () => {
  test.each([
    ['tourists[0].idCard', '身份证号码'],
    ['items[2]', '相关字段'],
    ['customerIds', '客户'],
    [' phone ', '联系电话'],
    ['nonsense', '相关字段'],
  ])('fieldLabel(%s)', (name, label) => expect(fieldLabel(name)).toBe(label))

  test.each([
    ['EOF', '', '请求内容不能为空，请填写后重试'],
    ['json: cannot unmarshal string into Go value', '', '填写内容格式不正确，请检查数字、日期和选项后重试'],
    ['callback url must use http or https', '', '必须使用 http 或 https 地址'],
    ['customer_ids is required', '', '客户：不能为空'],
    ['value is required', 'phone', '不能为空'],
    ['value is required', '', '必填内容不能为空，请检查标有必填的输入项'],
    ['invalid email', '', '邮箱：格式不正确'],
    ['invalid thing', 'phone', '填写内容不正确，请检查后重试'],
    ['start_date 不能晚于 end_date', '', '开始日期 不能晚于 结束日期'],
    ['something english', '', ''],
    ['wrong password', '', ''],
    ['wrong password', 'password', '填写内容不正确，请检查后重试'],
    ['status 为 paid 时 amount 不能修改', '', '状态 为 paid 时 金额 不能修改'],
  ])('normalizeServerMessage(%s, %s)', (message, key, expected) => {
    expect(normalizeServerMessage(message, key)).toBe(expected)
  })

  test('flattenApiErrors keeps texts that already carry a label and drops empty lines', () => {
    expect(
      flattenApiErrors({
        errors: ['名称：重复'],
        detail: [{ key: 'amount', message: '金额过大' }, { field: 'x', message: '' }],
        nested: { message: 'required', field: 'error' },
      }),
    ).toEqual(['名称：重复', '金额：金额过大', '相关字段：必填内容不能为空，请检查标有必填的输入项'])
  })
})
