// The 自动规则 tab's work: loading rules and task logs, the editor in its
// window or dialog (one key and one rule code per opened form, one save at a
// time), deleting, and the page's answer 保存自动规则.
import { computed, ref } from 'vue'
import { isDesktopRuntime } from '../core/desktop/bridge'
import { hasPermission } from '../core/permissions'
import { useSessionStore } from '../core/session/store'
import { askToConfirm } from '../departures/confirm'
import type { ModuleActionAnswererOptions } from '../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../engine/moduleActionBridge'
import type { ModuleRow } from '../engine/modulePages'
import { randomRequestId } from '../shell/bridge/ids'
import { useShellPermissionFallback } from '../shell/permissionFallback'
import { openDesktopDialogWindow } from '../shell/windows/openDialogWindow'
import { errorText, toast } from '../shell/workbench/toast'
import { messagesApi } from './api'
import {
  MESSAGES_PAGE_KEY, RULE_WINDOW, SAVE_RULE, TEXT_RULE_CHECK_PUSH, TEXT_RULE_NO_RIGHT, ruleActionForm, ruleFormFromValues, ruleFormOf,
  ruleFormRefusal, ruleTargets, type RuleEditorForm,
} from './automation'
import { messageRule, messageRuleBody, messageTaskLog, messageTemplate } from './rules'
import { useMessageStore } from './store'

const RULE_VIEW = 'message.rule.view'
const RULE_UPDATE = 'message.rule.update'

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

export function useMessageRules() {
  const store = useMessageStore()
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const may = (code: string) => hasPermission(session.user, code, fallback.value)
  const canView = computed(() => may(RULE_VIEW))
  const canUpdate = computed(() => may(RULE_VIEW) && may(RULE_UPDATE))
  const saving = ref(false)
  const loading = ref(false)
  const dialogOpen = ref(false)
  const dialogForm = ref<RuleEditorForm>(ruleFormOf(null))
  const opened = ref<OpenedRuleForm | null>(null)

  async function loadRules(): Promise<void> {
    if (!canView.value) return
    loading.value = true
    try {
      // the editor offers the enabled templates; load them when no other tab has
      if (!store.messageTemplates.length && may('message.template.view')) {
        await messagesApi.listMessageTemplates().then(
          (rows) => store.setTabItems('templates', list(rows).map((t) => messageTemplate(t, store.messageTypes))),
          () => undefined,
        )
      }
      const [rules, logs] = await Promise.allSettled([messagesApi.listMessageRules(), messagesApi.listMessageTaskLogs({ page: 1, per_page: 100 })])
      if (rules.status === 'fulfilled') store.setTabItems('rules', list(rules.value).map(messageRule))
      else toast('error', errorText(rules.reason, '加载自动规则失败'))
      if (logs.status === 'fulfilled') store.setTaskLogs(list((logs.value as { data?: unknown })?.data).map(messageTaskLog))
      else toast('error', errorText(logs.reason, '加载自动任务日志失败'))
    } finally {
      loading.value = false
    }
  }

  /** Sends one save; the caller has checked the form. */
  async function save(form: RuleEditorForm, open: OpenedRuleForm): Promise<string> {
    const isNew = !open.row
    const targets = ruleTargets(form.targetMode, { isNew, userId: session.user?.user_id ?? '', stored: open.row?.config, orders: form.orders })
    const body = messageRuleBody(form, { isNew, userId: session.user?.user_id ?? '', now: open.stamp, targets })
    const id = String(open.row?.id ?? '')
    const saved = isNew ? await messagesApi.createMessageRule(body, open.key) : await messagesApi.updateMessageRule(id, body, open.key)
    if (saved && typeof saved === 'object') store.save({ ...messageRule(saved), tab: 'rules' })
    void loadRules()
    return isNew ? '自动规则已新增' : '自动规则已保存'
  }

  async function openEditor(row: ModuleRow | null): Promise<void> {
    if (!canUpdate.value) {
      toast('warning', row ? '当前账号暂无编辑自动规则权限' : '当前账号暂无新增自动规则权限')
      return
    }
    const open = openRuleForm(row)
    if (isDesktopRuntime()) {
      const model = ruleActionForm(row, store.messageTemplates, open)
      const shown = await openDesktopDialogWindow({ ...RULE_WINDOW, title: model.title, payload: model }).catch(() => false)
      if (shown) return
    }
    opened.value = open
    dialogForm.value = ruleFormOf(row)
    dialogOpen.value = true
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
      toast('success', await save(dialogForm.value, open))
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
    await loadRules()
  }

  /** The window's 保存自动规则, answered by the page while it is shown. */
  async function answer(submission: ModuleActionSubmission) {
    const row = submission.dialog.recordId ? store.messageRules.find((r) => r.id === submission.dialog.recordId) ?? null : null
    if (submission.dialog.recordId && !row) return { success: false, message: '自动规则不存在或已删除，请刷新后重试' }
    const form = ruleFormFromValues(submission.values as Record<string, unknown>, ruleFormOf(row))
    const refusal = ruleFormRefusal(form)
    if (refusal?.push) {
      toast('warning', refusal.message)
      return { success: false, message: TEXT_RULE_CHECK_PUSH }
    }
    if (refusal) return { success: false, message: refusal.message }
    const key = typeof submission.dialog.idempotencyKey === 'string' && submission.dialog.idempotencyKey ? submission.dialog.idempotencyKey : submission.submissionId
    const stamp = typeof submission.dialog.ruleCodeStamp === 'number' ? submission.dialog.ruleCodeStamp : Date.now()
    try {
      return { success: true, message: await save(form, { row, key, stamp }) }
    } catch (error) {
      return { success: false, message: errorText(error, '消息保存失败') }
    }
  }

  /** Options of the page's answerer for 保存自动规则 (one save at a time, repeats answered from memory). */
  const answerOptions: ModuleActionAnswererOptions = {
    pageKey: MESSAGES_PAGE_KEY,
    actionLabels: [SAVE_RULE],
    user: () => session.user,
    roleCodes: () => fallback.value,
    permission: () => [RULE_VIEW, RULE_UPDATE],
    deniedMessage: TEXT_RULE_NO_RIGHT,
    singleFlight: true,
    busy: saving,
    rememberResults: true,
    handle: answer,
  }

  return { canView, canUpdate, saving, loading, dialogOpen, dialogForm, loadRules, openEditor, closeEditor, submitDialog, remove, answer, answerOptions }
}
