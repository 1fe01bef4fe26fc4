// The message centre's state: tabs by permission, loading per tab, the summary,
// the inbox, types and templates with their in-page dialogs and windows, and
// the page's answers to window submissions (a repeat of a saved form is
// answered from memory, one save at a time).
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref, shallowRef } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { useEnterpriseStore } from '../../enterprise/store'
import { useModuleActionAnswerer, type ModuleActionAnswer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import type { ModuleRow } from '../../engine/modulePages'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { askToConfirm } from '../../shell/confirm'
import { messagesApi } from '../api'
import { messageTemplate, messageType } from '../rules'
import { useMessageStore } from '../store'
import {
  emptyTemplateFilters, emptyTypeForm, emptyTemplateForm, newTemplateCode, PAGE_KEY, SAVE_TEMPLATE, SAVE_TYPE, TEMPLATE_WINDOW, TYPE_WINDOW,
  templateBody, templateFormFromValues, templateFormOf, templateWindowModel, typeBody, typeFormFromValues, typeFormOf, typeWindowModel,
  type TemplateForm, type TypeForm,
} from './editing'
import { mayDo, smsAccountFields, summaryCards, visibleTabs } from './frame'
import { extraAnswers, extraTabs, type MessageCentreContext, type MessageCentreTabName } from './tabs'
import { useInbox } from './useInbox'
import { useSendForm } from './useSendForm'
import { useSendLogs } from './useSendLogs'
import { useAccess } from '../../shell/useAccess'

type Row = Record<string, unknown>
const rowsOf = (list: unknown): Row[] => (Array.isArray(list) ? list.filter((x): x is Row => !!x && typeof x === 'object') : [])

export function useMessageCentre() {
  const session = useSessionStore()
  const store = useMessageStore()
  const enterprise = useEnterpriseStore()
  const { can: may } = useAccess()
  const rights = computed(() => mayDo(may))
  const tabs = computed(() => visibleTabs(may, extraTabs))
  const active = ref<MessageCentreTabName>('inbox')
  const statistics = shallowRef<Record<string, unknown> | null>(null)
  const saving = ref(false)

  const extraOf = (name: MessageCentreTabName) => extraTabs.find((t) => t.name === name && may(t.permission))
  async function runExtra(name: MessageCentreTabName): Promise<void> {
    const tab = extraOf(name)
    if (tab?.load) await tab.load(context)
  }
  const context: MessageCentreContext = {
    may,
    userId: () => String(session.user?.user_id ?? ''),
    store,
    statistics,
    reloadStatistics: () => runExtra('statistics'),
  }

  async function refreshBell(): Promise<void> {
    try {
      await store.refreshUnreadCount()
    } catch (error) {
      console.error('刷新未读消息数量失败', error)
    }
  }

  const inbox = useInbox({ rights, store, afterChange: async () => void (await Promise.all([context.reloadStatistics(), refreshBell()])) })
  const logs = useSendLogs({ rights, store })
  const send = useSendForm({
    rights,
    store,
    afterSend: async () => {
      active.value = 'logs'
      logs.state.page = 1
      // a send may reach the sender's own inbox: the bell follows
      await Promise.all([logs.load(), context.reloadStatistics(), inbox.load(), refreshBell()])
    },
  })

  async function loadTypes(): Promise<void> {
    if (!may('message.type.view')) return
    try {
      store.setTabItems('types', rowsOf(await messagesApi.listMessageTypes()).map(messageType))
    } catch (error) {
      toast('error', errorText(error, '加载消息类型失败'))
    }
  }
  async function loadTemplates(): Promise<void> {
    if (!may('message.template.view')) return
    try {
      store.setTabItems('templates', rowsOf(await messagesApi.listMessageTemplates()).map((t) => messageTemplate(t, store.messageTypes)))
    } catch (error) {
      toast('error', errorText(error, '加载消息模板失败'))
    }
  }
  async function loadSmsAccount(): Promise<void> {
    if (!rights.value.smsAccount) return
    try {
      store.setSmsAccount(smsAccountFields(await messagesApi.getSmsAccount()))
    } catch (error) {
      toast('error', errorText(error, '加载短信账户失败'))
    }
  }
  async function loadPeople(): Promise<void> {
    if (!rights.value.send) return
    const steps: Array<Promise<unknown>> = []
    if (may('employee.view')) steps.push(enterprise.loadEmployees())
    if (may('department.view')) steps.push(enterprise.loadDepartments())
    if (may('role.view')) steps.push(enterprise.loadRoles())
    const results = await Promise.allSettled(steps)
    for (const r of results) if (r.status === 'rejected') console.error('加载接收人列表失败', r.reason)
  }

  async function open(): Promise<void> {
    await Promise.all([
      (async () => {
        await loadTypes()
        await loadTemplates()
      })(),
      inbox.load(),
      logs.load(),
      runExtra('rules'),
      runExtra('statistics'),
      loadSmsAccount(),
      loadPeople(),
    ])
  }

  /** What the tab shows, read again. */
  async function reloadTab(name: MessageCentreTabName): Promise<void> {
    if (name === 'inbox') await inbox.load()
    else if (name === 'types' || name === 'templates') {
      if (name === 'types') await loadTypes()
      await loadTemplates()
    } else if (name === 'logs') await logs.load()
    else if (name === 'rules' || name === 'statistics') await runExtra(name)
  }
  function selectTab(name: MessageCentreTabName): void {
    if (active.value === name) return
    active.value = name
    inbox.clearSelection()
    inbox.detail.open = false
    void reloadTab(name)
  }

  const cards = computed(() =>
    summaryCards(statistics.value, { inbox: store.inboxItems, logs: store.sendLogs, types: store.messageTypes, rules: store.messageRules }),
  )

  // ---- types and templates ----
  const typeDialog = reactive<{ open: boolean; id: string; form: TypeForm; key: string }>({ open: false, id: '', form: emptyTypeForm(), key: '' })
  const templateDialog = reactive<{ open: boolean; id: string; form: TemplateForm; code: string; key: string }>({
    open: false, id: '', form: emptyTemplateForm(), code: '', key: '',
  })

  async function saveType(id: string, form: TypeForm, key: string): Promise<string> {
    const body = typeBody(form)
    if (typeof body === 'string') throw new Error(body)
    const saved = id ? await messagesApi.updateMessageType(id, body, key) : await messagesApi.createMessageType(body, key)
    if (saved && typeof saved === 'object') store.save({ ...messageType(saved), tab: 'types' })
    await loadTypes()
    await loadTemplates()
    return id ? '消息类型已保存' : '消息类型已新增'
  }
  async function saveTemplate(id: string, form: TemplateForm, code: string, key: string): Promise<string> {
    const body = templateBody(form, code)
    if (typeof body === 'string') throw new Error(body)
    const saved = id ? await messagesApi.updateMessageTemplate(id, body, key) : await messagesApi.createMessageTemplate(body, key)
    if (saved && typeof saved === 'object') store.save({ ...messageTemplate(saved, store.messageTypes), tab: 'templates' })
    await loadTemplates()
    return id ? '消息模板已保存' : '消息模板已新增'
  }

  async function openType(row?: ModuleRow): Promise<void> {
    if (row ? !rights.value.typeUpdate : !rights.value.typeCreate) return void toast('warning', row ? '当前账号暂无编辑消息类型权限' : '当前账号暂无新增消息类型权限')
    const model = typeWindowModel(row)
    await openWindowOrDialog({ ...TYPE_WINDOW, title: model.title, payload: model }, () => Object.assign(typeDialog, { open: true, id: row ? String(row.id) : '', form: typeFormOf(row), key: String(model.idempotencyKey) }))
  }
  /** One in-page save at a time, shared with the window answers; the dialog closes after a success. */
  async function saveFromDialog(dialog: { open: boolean }, save: () => Promise<string>, failure: string): Promise<void> {
    if (saving.value) return
    saving.value = true
    try {
      toast('success', await save())
      dialog.open = false
    } catch (error) {
      toast('error', errorText(error, failure))
    } finally {
      saving.value = false
    }
  }
  const submitTypeDialog = () => saveFromDialog(typeDialog, () => saveType(typeDialog.id, typeDialog.form, typeDialog.key), '保存消息类型失败')
  async function removeType(row: ModuleRow): Promise<void> {
    if (!rights.value.typeDelete) return void toast('warning', '当前账号暂无删除消息类型权限')
    if (row.status === '系统内置') return
    const ok = await askToConfirm({ title: '删除消息类型', message: `确认删除消息类型“${String(row.title)}”吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      await messagesApi.deleteMessageType(String(row.id))
      await loadTypes()
      await loadTemplates()
      toast('success', '消息类型已删除')
    } catch (error) {
      toast('error', errorText(error, '删除消息类型失败'))
    }
  }

  async function openTemplate(row?: ModuleRow): Promise<void> {
    if (row ? !rights.value.templateUpdate : !rights.value.templateCreate) return void toast('warning', row ? '当前账号暂无编辑消息模板权限' : '当前账号暂无新增消息模板权限')
    const model = templateWindowModel(row, store.messageTypes)
    await openWindowOrDialog({ ...TEMPLATE_WINDOW, title: model.title, payload: model }, () =>
      Object.assign(templateDialog, {
        open: true, id: row ? String(row.id) : '', form: templateFormOf(row), code: String(model.templateCode || newTemplateCode()), key: String(model.idempotencyKey),
      }),
    )
  }
  const submitTemplateDialog = () =>
    saveFromDialog(templateDialog, () => saveTemplate(templateDialog.id, templateDialog.form, templateDialog.code, templateDialog.key), '保存消息模板失败')
  async function removeTemplate(row: ModuleRow): Promise<void> {
    if (!rights.value.templateDelete) return void toast('warning', '当前账号暂无删除消息模板权限')
    const ok = await askToConfirm({ title: '删除消息模板', message: `确认删除消息模板“${String(row.title)}”吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      await messagesApi.deleteMessageTemplate(String(row.id))
      await loadTemplates()
      toast('success', '消息模板已删除')
    } catch (error) {
      toast('error', errorText(error, '删除消息模板失败'))
    }
  }

  // ---- window submissions ----
  const keyOf = (s: ModuleActionSubmission) => (typeof s.dialog.idempotencyKey === 'string' && s.dialog.idempotencyKey ? s.dialog.idempotencyKey : s.submissionId)
  const recordOf = (s: ModuleActionSubmission) => (typeof s.dialog.recordId === 'string' ? s.dialog.recordId : '')
  const valuesOf = (s: ModuleActionSubmission) => (s.values ?? {}) as Record<string, unknown>

  async function answer(s: ModuleActionSubmission): Promise<ModuleActionAnswer> {
    const label = s.dialog.actionLabel
    const id = recordOf(s)
    if (label === SAVE_TYPE) {
      if (id ? !rights.value.typeUpdate : !rights.value.typeCreate) return { success: false, message: '当前账号暂无保存消息类型权限' }
      try {
        return { success: true, message: await saveType(id, typeFormFromValues(valuesOf(s)), keyOf(s)) }
      } catch (error) {
        return { success: false, message: errorText(error, '消息保存失败') }
      }
    }
    if (label === SAVE_TEMPLATE) {
      if (id ? !rights.value.templateUpdate : !rights.value.templateCreate) return { success: false, message: '当前账号暂无保存消息模板权限' }
      const code = typeof s.dialog.templateCode === 'string' && s.dialog.templateCode ? s.dialog.templateCode : newTemplateCode()
      try {
        return { success: true, message: await saveTemplate(id, templateFormFromValues(valuesOf(s)), code, keyOf(s)) }
      } catch (error) {
        return { success: false, message: errorText(error, '消息保存失败') }
      }
    }
    const extra = extraAnswers.find((a) => a.label === label)
    if (extra) return extra.answer(s, context)
    return { success: false, message: '不支持的消息操作' }
  }
  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: ['action'],
    user: () => session.user,
    busy: saving,
    handle: answer,
  })

  return {
    rights, tabs, active, statistics, cards, context, saving, inbox, logs, send,
    open, reloadTab, selectTab, loadTypes, loadTemplates, loadSmsAccount, refreshBell,
    typeDialog, templateDialog, openType, submitTypeDialog, removeType, openTemplate, submitTemplateDialog, removeTemplate,
    emptyTemplateFilters,
  }
}
export type MessageCentre = ReturnType<typeof useMessageCentre>
