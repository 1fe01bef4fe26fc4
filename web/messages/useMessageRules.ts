// Automatic rules and statistics in the message centre: the loads the centre
// runs for the two tabs, the page's answer 保存自动规则, and the 自动规则 tab's
// editor in its window or dialog (one key and one rule code per opened form,
// one save at a time) with deleting.
import { errorText } from '../core/utils/errorText'
import { computed, ref } from 'vue'
import { askToConfirm } from '../shell/confirm'
import type { ModuleActionAnswer } from '../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../engine/moduleActionBridge'
import type { ModuleRow } from '../engine/modulePages'
import { randomRequestId } from '../shell/bridge/ids'
import { openWindowOrDialog } from '../shell/windows/openDialogWindow'
import { toast } from '../shell/workbench/toast'
import { messagesApi } from './api'
import {
  RULE_WINDOW, TEXT_RULE_CHECK_PUSH, TEXT_RULE_NO_RIGHT, ruleActionForm, ruleFormFromValues, ruleFormOf, ruleFormRefusal, ruleTargets,
  type RuleEditorForm,
} from './automation'
import type { MessageCentreContext } from './centre/tabs'
import { messageRule, messageRuleBody, messageTaskLog } from './rules'

const RULE_VIEW = 'message.rule.view'
const RULE_UPDATE = 'message.rule.update'
export const STATISTICS_VIEW = 'message.statistics.view'

type Context = Pick<MessageCentreContext, 'may' | 'userId' | 'store'>

/** An opened rule form: the rule it edits, its key and the stamp of its code. */
export interface OpenedRuleForm {
  row: ModuleRow | null
  key: string
  stamp: number
}

export function openRuleForm(row: ModuleRow | null, now = Date.now()): OpenedRuleForm {
  return { row, key: randomRequestId(), stamp: now }
}

const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter((x) => !!x && typeof x === 'object') : [])
export const mayUpdateRules = (may: Context['may']) => may(RULE_VIEW) && may(RULE_UPDATE)

/** Rules and task logs into the store; each failure has its own toast. */
export async function loadMessageRules(context: Context): Promise<void> {
  if (!context.may(RULE_VIEW)) return
  const [rules, logs] = await Promise.allSettled([messagesApi.listMessageRules(), messagesApi.listMessageTaskLogs({ page: 1, per_page: 100 })])
  if (rules.status === 'fulfilled') context.store.setTabItems('rules', list(rules.value).map(messageRule))
  else toast('error', errorText(rules.reason, '加载自动规则失败'))
  if (logs.status === 'fulfilled') context.store.setTaskLogs(list((logs.value as { data?: unknown })?.data).map(messageTaskLog))
  else toast('error', errorText(logs.reason, '加载自动任务日志失败'))
}

/** The statistics the cards and the 统计概览 tab read; a failure keeps the last answer. */
export async function loadMessageStatistics(context: Pick<MessageCentreContext, 'may' | 'statistics'>): Promise<void> {
  if (!context.may(STATISTICS_VIEW)) return
  try {
    const answer = await messagesApi.getMessageStatistics()
    context.statistics.value = answer && typeof answer === 'object' ? answer : null
  } catch (error) {
    toast('error', errorText(error, '加载消息统计失败'))
  }
}

/** Sends one save of a checked form; the row goes into the store and both lists are read again. */
export async function saveMessageRule(form: RuleEditorForm, open: OpenedRuleForm, context: Context): Promise<string> {
  const isNew = !open.row
  const userId = context.userId()
  const targets = ruleTargets(form.targetMode, { isNew, userId, stored: open.row?.config, orders: form.orders })
  const body = messageRuleBody(form, { isNew, userId, now: open.stamp, targets })
  const saved = isNew ? await messagesApi.createMessageRule(body, open.key) : await messagesApi.updateMessageRule(String(open.row?.id ?? ''), body, open.key)
  if (saved && typeof saved === 'object') context.store.save(messageRule(saved))
  await loadMessageRules(context)
  return isNew ? '自动规则已新增' : '自动规则已保存'
}

/** The window's 保存自动规则; the centre's answerer keeps one at a time and answers repeats from memory. */
export async function answerRuleSubmission(submission: ModuleActionSubmission, context: Context): Promise<ModuleActionAnswer> {
  const id = typeof submission.dialog.recordId === 'string' ? submission.dialog.recordId : ''
  const row = id ? (context.store.messageRules.find((r) => r.id === id) ?? null) : null
  if (id && !row) return { success: false, message: '自动规则不存在或已删除，请刷新后重试' }
  const form = ruleFormFromValues((submission.values ?? {}) as Record<string, unknown>, ruleFormOf(row))
  const refusal = ruleFormRefusal(form)
  if (refusal && !refusal.push) return { success: false, message: refusal.message }
  if (!mayUpdateRules(context.may)) return { success: false, message: TEXT_RULE_NO_RIGHT }
  if (refusal) {
    toast('warning', refusal.message)
    return { success: false, message: TEXT_RULE_CHECK_PUSH }
  }
  const key = typeof submission.dialog.idempotencyKey === 'string' && submission.dialog.idempotencyKey ? submission.dialog.idempotencyKey : submission.submissionId
  const stamp = typeof submission.dialog.ruleCodeStamp === 'number' ? submission.dialog.ruleCodeStamp : Date.now()
  try {
    return { success: true, message: await saveMessageRule(form, { row, key, stamp }, context) }
  } catch (error) {
    return { success: false, message: errorText(error, '消息保存失败') }
  }
}

/** The 自动规则 tab's editor and deletes. */
export function useRuleEditor(context: Context) {
  const canUpdate = computed(() => mayUpdateRules(context.may))
  const saving = ref(false)
  const dialogOpen = ref(false)
  const dialogForm = ref<RuleEditorForm>(ruleFormOf(null))
  const opened = ref<OpenedRuleForm | null>(null)

  async function openEditor(row: ModuleRow | null): Promise<void> {
    if (!canUpdate.value) {
      toast('warning', row ? '当前账号暂无编辑自动规则权限' : '当前账号暂无新增自动规则权限')
      return
    }
    const open = openRuleForm(row)
    const model = ruleActionForm(row, context.store.messageTemplates, open)
    await openWindowOrDialog({ ...RULE_WINDOW, title: model.title, payload: model }, () => {
      opened.value = open
      dialogForm.value = ruleFormOf(row)
      dialogOpen.value = true
    })
  }

  function closeEditor(): void {
    dialogOpen.value = false
    opened.value = null
    dialogForm.value = ruleFormOf(null)
  }

  async function submitDialog(): Promise<void> {
    const open = opened.value
    if (!open || saving.value) return
    const refusal = ruleFormRefusal(dialogForm.value)
    if (refusal) {
      toast('warning', refusal.message)
      return
    }
    saving.value = true
    try {
      toast('success', await saveMessageRule(dialogForm.value, open, context))
      closeEditor()
    } catch (error) {
      toast('error', errorText(error, '保存自动规则失败'))
    } finally {
      saving.value = false
    }
  }

  async function remove(row: ModuleRow): Promise<void> {
    if (!canUpdate.value) {
      toast('warning', '当前账号暂无删除自动规则权限')
      return
    }
    const name = String(row.title ?? '')
    if (!(await askToConfirm({ title: '删除自动规则', message: `确认删除自动规则“${name}”吗？`, confirmText: '删除', cancelText: '取消' }))) return
    try {
      await messagesApi.deleteMessageRule(String(row.id))
      toast('success', '自动规则已删除')
    } catch (error) {
      toast('error', errorText(error, '删除自动规则失败'))
    }
    await loadMessageRules(context)
  }

  return { canUpdate, saving, dialogOpen, dialogForm, openEditor, closeEditor, submitDialog, remove }
}
