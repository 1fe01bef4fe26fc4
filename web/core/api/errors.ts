// Turns failed answers of the service into Chinese texts for the user.

export const apiFieldLabels: Readonly<Record<string, string>> = {
  account_holder: '账户名称', account_id: '收款账户', account_no: '账号', account_type: '账户类型',
  actual_end_at: '实际返岗时间', address: '地址', amount: '金额', attachments: '附件',
  attendance_date: '考勤日期', attendance_period: '参加时段', avatar: '头像', bank_name: '开户银行',
  birthday: '生日', budget: '预算', callback_binding_id: '支付渠道', category_id: '分类',
  category_name: '分类名称', code: '编码', contact_email: '联系邮箱', contact_name: '联系人',
  content: '内容', currency: '币种', customer_id: '客户', customer_ids: '客户', customer_name: '客户姓名',
  date: '日期', department_id: '部门', description: '说明', destination: '目的地', due_at: '截止时间',
  due_before: '截止时间', email: '邮箱', employee_id: '员工', end_at: '结束时间', end_date: '结束日期',
  enterprise_id: '企业', event_id: '活动', file: '文件', file_id: '文件', geofence_id: '电子围栏',
  id: '记录', id_card: '身份证号码', idempotency_key: '请求标识', intent_customer_ids: '意向客户',
  items: '明细', location: '地点', manager_employee_id: '负责人', max_salary: '最高工资',
  min_salary: '最低工资', month: '月份', name: '名称', next_follow_at: '下次跟进时间', order_id: '订单',
  order_ids: '订单', owner_id: '负责人', passport: '护照号码', password: '密码', payment_method: '支付方式',
  per_page: '每页条数', phone: '联系电话', product_id: '线路产品', quantity: '数量', reason: '原因',
  receiving_account_id: '实际入账账户', record_id: '记录', remark: '备注', report_date: '报表日期',
  report_id: '工作报表', role_id: '角色', sort: '排序值', start_at: '开始时间', start_date: '开始日期',
  status: '状态', store_id: '门店', target_date: '目标日期', tourist_id: '游客', tourists: '游客信息',
  travel_date: '出行日期', travel_end_date: '出行结束日期', travel_start_date: '出行开始日期', type: '类型',
  url: '附件地址', user_id: '用户', username: '用户名', work_date: '工作日期', work_summary: '工作内容',
  year: '年份', year_month: '月份',
}

const tagTexts: Readonly<Record<string, string>> = {
  required: '不能为空', required_without: '不能为空', required_if: '不能为空',
  email: '邮箱格式不正确',
  uuid: '选择的数据无效，请重新选择', uuid4: '选择的数据无效，请重新选择',
  min: '未达到最小长度或最小值要求',
  max: '超过允许的最大长度或最大值',
  oneof: '选项不在允许范围内，请重新选择',
  gte: '数值过小，请检查后重试', gt: '数值过小，请检查后重试',
  lte: '数值过大，请检查后重试', lt: '数值过大，请检查后重试',
}
const OTHER_TAG_TEXT = '填写内容不符合要求，请检查后重试'

export const GENERAL_FALLBACK_TEXT = '请求未完成，请检查填写内容和网络连接后重试'
const GENERIC_MESSAGES = new Set([
  '', 'error', 'failed', 'request failed', 'validation failed',
  '请求失败', '操作失败', '验证失败', '参数错误', '服务器内部错误',
])
const UNLABELLED_KEYS = new Set(['', 'error', 'errors', 'detail', 'message'])
const BANNED_WORDS = ['sql', 'panic', 'stack', 'runtime', 'exception', 'strconv', 'failed to']
const NOT_FOUND_RECORD_TEXT = '对应数据不存在或已被删除，请重新选择'

// Longest names first, so that `customer_ids` wins over `customer_id`.
const labelNamesLongestFirst = Object.keys(apiFieldLabels).sort((a, b) => b.length - a.length)

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
}
const wholeWordPatterns = new Map(
  labelNamesLongestFirst.map((name) => [name, new RegExp(`(?<![A-Za-z0-9_])${escapeRegExp(name)}(?![A-Za-z0-9_])`, 'i')]),
)
const wholeWordGlobal = new Map(
  labelNamesLongestFirst.map((name) => [name, new RegExp(`(?<![A-Za-z0-9_])${escapeRegExp(name)}(?![A-Za-z0-9_])`, 'gi')]),
)

function isUnlabelledKey(key: string): boolean {
  return UNLABELLED_KEYS.has(key.trim().toLowerCase())
}

function findFieldName(text: string): string | undefined {
  return labelNamesLongestFirst.find((name) => wholeWordPatterns.get(name)!.test(text))
}

/** The Chinese label of a server field name (`tourists[0].idCard` → 身份证号码). */
export function fieldLabel(name: string): string {
  let key = String(name ?? '').trim()
  const parts = key.split('.')
  key = parts[parts.length - 1] ?? ''
  key = key
    .replace(/([a-z0-9])([A-Z])/g, '$1_$2')
    .replace(/[[\].-]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .toLowerCase()
  return apiFieldLabels[key] ?? '相关字段'
}

function hasCjk(text: string): boolean {
  return /[\u3400-\u9fff]/.test(text)
}

const VALIDATION_LINE = /Key: '[^']*' Error:Field validation for '([^']*)' failed on the '([^']*)' tag/g

/** A readable Chinese text for a server message, or the empty text. */
export function normalizeServerMessage(message: unknown, key = ''): string {
  const text = String(message ?? '').trim()
  if (!text) return ''
  const keyGiven = key !== '' && !isUnlabelledKey(key)

  const lines: string[] = []
  for (const match of text.matchAll(VALIDATION_LINE)) {
    const tag = match[2] ?? ''
    lines.push(`${fieldLabel(match[1] ?? '')}：${tagTexts[tag] ?? OTHER_TAG_TEXT}`)
  }
  if (lines.length > 0) return lines.join('；')

  const lower = text.toLowerCase()
  if (lower === 'eof' || lower.includes('unexpected eof')) return '请求内容不能为空，请填写后重试'
  if (lower.includes('cannot unmarshal') || lower.includes('invalid character') || lower.includes('invalid json')) {
    return '填写内容格式不正确，请检查数字、日期和选项后重试'
  }
  if (lower.includes('must use http or https')) return '必须使用 http 或 https 地址'
  if (lower.includes('must be a non-zero uuid') || lower.includes('invalid uuid')) return '选择的数据无效，请重新选择'
  if (lower.includes('already exists') || lower.includes('duplicate')) return '已存在相同数据，请勿重复提交'
  if (lower.includes('not found')) return NOT_FOUND_RECORD_TEXT
  if (lower.includes('required')) {
    const name = findFieldName(text)
    if (name) return `${apiFieldLabels[name]}：不能为空`
    return keyGiven ? '不能为空' : '必填内容不能为空，请检查标有必填的输入项'
  }
  if (lower.includes('invalid')) {
    const name = findFieldName(text)
    if (name) return `${apiFieldLabels[name]}：格式不正确`
  }

  // Whether the text is meant for a person is judged on the server's own words:
  // an English text must not pass because a field label was put into it.
  if (hasCjk(text) && !BANNED_WORDS.some((word) => lower.includes(word))) {
    let result = text
    for (const name of labelNamesLongestFirst) {
      result = result.replace(wholeWordGlobal.get(name)!, apiFieldLabels[name]!)
    }
    return result
  }
  return keyGiven ? '填写内容不正确，请检查后重试' : ''
}

function lineFor(key: string, text: string, suppressLabelForUnlabelled: boolean): string | null {
  if (!text) return null
  if ((suppressLabelForUnlabelled && isUnlabelledKey(key)) || text.includes('：')) return text
  return `${fieldLabel(key)}：${text}`
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return !!value && typeof value === 'object' && !Array.isArray(value)
}

function firstText(...values: unknown[]): unknown {
  return values.find((v) => v !== undefined && v !== null && v !== '')
}

/** The field errors of an answer as lines "<label>：<text>". */
export function flattenApiErrors(value: unknown, key = ''): string[] {
  if (value === undefined || value === null) return []
  if (Array.isArray(value)) {
    const lines: string[] = []
    for (const element of value) {
      if (isPlainObject(element) && ('message' in element || 'field' in element)) {
        const ownKey = String(firstText(element.field, element.key, key) ?? '')
        const text = normalizeServerMessage(firstText(element.message, element.error, element.detail) ?? '', ownKey)
        const line = lineFor(ownKey, text, true)
        if (line) lines.push(line)
      } else {
        lines.push(...flattenApiErrors(element, key))
      }
    }
    return lines
  }
  if (isPlainObject(value)) {
    if ('message' in value && ('field' in value || 'key' in value)) {
      const ownKey = String(firstText(value.field, value.key, key) ?? '')
      const text = normalizeServerMessage(value.message ?? '', ownKey)
      const line = lineFor(ownKey, text, false)
      return line ? [line] : []
    }
    return Object.entries(value).flatMap(([name, member]) => flattenApiErrors(member, name))
  }
  const text = normalizeServerMessage(String(value), key)
  if (!text) return []
  if (isUnlabelledKey(key) || text.includes('：')) return [text]
  const label = fieldLabel(key)
  return [text.startsWith(label) ? text : `${label}：${text}`]
}

/** The subject named in the not-found text of a path. */
export function notFoundSubject(path: string): string {
  const p = String(path ?? '').toLowerCase()
  if (p.includes('customer')) return '客户资料'
  if (p.includes('employee') || /(^|\/)users(\/|$|\?)/.test(p)) return '员工资料'
  if (p.includes('order')) return '订单'
  if (p.includes('product') || p.includes('goods')) return '商品或线路资料'
  if (p.includes('departure')) return '团期资料'
  if (p.includes('finance') || p.includes('payment')) return '财务记录'
  if (p.includes('approval')) return '审批记录'
  if (p.includes('attendance')) return '考勤记录'
  if (p.includes('report')) return '工作报表'
  if (p.includes('store')) return '门店资料'
  return '请求的数据'
}

export function isLoginPath(path: string): boolean {
  return /(^|\/)users\/login($|\/|\?)/i.test(String(path ?? ''))
}

export function statusErrorText(path: string, status: number | undefined, fallback = GENERAL_FALLBACK_TEXT): string {
  if (status === undefined || !Number.isFinite(status)) return fallback
  if (status === 0) return '无法连接服务器，请检查网络连接后重试'
  if (status === 400 || status === 422) return '提交内容校验失败，请检查必填项和填写格式'
  if (status === 401) return isLoginPath(path) ? '用户名或密码错误，请检查后重新输入' : '登录状态已失效，请重新登录'
  if (status === 403) return '当前账号无权执行此操作，请联系管理员开通权限'
  if (status === 404) return `${notFoundSubject(path)}不存在或已被删除，请刷新后重试`
  if (status === 409) return '数据已被其他操作更新，请刷新页面后重新提交'
  if (status === 413) return '上传内容超过允许大小，请压缩文件后重试'
  if (status === 429) return '操作过于频繁，请稍后再试'
  if (status >= 500) return '服务器处理异常，请稍后重试；若持续出现请联系管理员'
  return fallback
}

export interface ApiErrorInput {
  path: string
  status?: unknown
  message?: unknown
  errors?: unknown
  fallback?: string
}

/** The user text of a failed request. */
export function describeApiError({ path, status, message, errors, fallback }: ApiErrorInput): string {
  const code = typeof status === 'number' && Number.isFinite(status) ? status : undefined
  const lines = flattenApiErrors(errors)
  if (lines.length > 0) return lines.slice(0, 3).join('；')
  const raw = typeof message === 'string' ? message : message === undefined || message === null ? '' : String(message)
  if (raw !== '' && raw.trim() === '') return GENERAL_FALLBACK_TEXT
  const normalized = normalizeServerMessage(raw)
  if (code === 404 && normalized === NOT_FOUND_RECORD_TEXT) return statusErrorText(path, code, fallback)
  if (normalized && !GENERIC_MESSAGES.has(normalized.toLowerCase())) return normalized
  return statusErrorText(path, code, fallback)
}
