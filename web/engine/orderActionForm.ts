// The order list's own action form, built from the action's label.
import type { ActionDialogModel, ActionField } from './actionField'
import type { ModulePageDefinition } from './modulePages'

const has = (label: string, words: readonly string[]) => words.some((word) => word && label.includes(word))

const PAYMENT_WORDS = ['收款', '付款', '账', '续费']

function paymentFields(): ActionField[] {
  const methods = ['现金', '微信', '支付宝', '刷卡', '转账', '客户余额']
  return [
    { key: 'amount', label: '金额', type: 'number', min: 0, value: 0 },
    { key: 'record_date', label: '日期', type: 'date' },
    { key: 'payment_method', label: '支付方式', type: 'select', options: methods.map((m) => ({ label: m, value: m })), value: '微信' },
    { key: 'ticket_no', label: '票号/流水号', type: 'text', placeholder: '请输入票号或流水号' },
    { key: 'remark', label: '备注', type: 'textarea', rows: 4, placeholder: '请输入备注' },
  ]
}

function recordTitle(record: Record<string, unknown> | null | undefined): string {
  const title = record?.title
  return typeof title === 'string' && title.trim() ? title : ''
}

function formTitle(definition: ModulePageDefinition, label: string, record: Record<string, unknown> | null | undefined): string {
  if (has(label, ['新增', '新建', '添加', '创建'])) return label
  if (has(label, ['编辑', '详情', '处理', '确认', '驳回', '作废', '删除', '分享', '收款', '付款', '退款'])) {
    return `${recordTitle(record) || definition.title}：${label}`
  }
  return label
}

function formWidth(label: string): string {
  if (label === '批量下单') return '1280px'
  if (has(label, ['新增', '编辑', '设置', '配置', '详情', '下单'])) return '760px'
  if (has(label, ['批量', '名单', '计划'])) return '720px'
  return '620px'
}

const PRIMARY_RULES: ReadonlyArray<[readonly string[], string]> = [
  [['批量下单'], '提交批量下单'],
  [['删除'], '确认删除'],
  [['导出'], '生成导出'],
  [['分享'], '生成分享'],
  [['新增', '新建', '添加', '创建'], '提交'],
  [['编辑', '设置', '配置'], '保存'],
  [['驳回'], '确认驳回'],
  [['作废'], '确认作废'],
  [['确认', '审核', '通过'], '确认'],
]

function primaryText(label: string): string {
  for (const [words, text] of PRIMARY_RULES) if (has(label, words)) return text
  return '保存'
}

/**
 * The action form of the order list for a label, a record (or none) and the
 * number of rows listed. The caller adds recordId, pageKey, actionLabel,
 * actionKind and the payment key.
 */
export function buildOrderActionForm(
  definition: ModulePageDefinition,
  label: string,
  record?: Record<string, unknown> | null,
  _rowCount = 0,
): ActionDialogModel {
  const text = String(label ?? '')
  return {
    title: formTitle(definition, text, record),
    subtitle: '',
    width: formWidth(text),
    primaryText: primaryText(text),
    danger: has(text, ['删除', '作废', '驳回']),
    fields: definition.key === 'orders' && has(text, PAYMENT_WORDS) ? paymentFields() : [],
    pageKey: definition.key,
    actionLabel: text,
  }
}
