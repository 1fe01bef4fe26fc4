// The supplier page: filters and paging on the server (numbered loads), the
// form in its window or in the page, the detail, delete, export, and the
// answers to the form window while the page is shown.
import { latestOnly } from '../../core/utils/latest'
import { ElMessage } from 'element-plus'
import { computed, reactive, ref } from 'vue'
import { downloadCsv } from '../../core/utils/exportFile'
import { askToConfirm } from '../../shell/confirm'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { useBridgeAnswerer } from '../../shell/bridge/answerer'
import { useAccess } from '../../shell/useAccess'
import { failureText } from '../../shell/pickers/remoteSearch'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { GroundAgentPartialSave, groundAgentFormTopic, useGroundAgentStore, type HeldGroundAgent } from './groundAgentWindowBridge'
import { emptyGroundAgentFilters, groundAgentCsvRows, groundAgentDetail, groundAgentQuery, newGroundAgent, supplierProblem } from './rules'
import { businessDate } from '../../core/utils/dates'

export const GROUND_AGENT_FORM_SIZE = { width: 900, height: 720, minWidth: 760, minHeight: 580 }
const formKey = () => `ground-agent-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`

export function useGroundAgentPage() {
  const store = useGroundAgentStore()
  const { can } = useAccess()
  const canView = computed(() => ['ground_agent.view', 'ground_agent.update', 'ground_agent.delete'].some(can))
  const canReadAccounts = () => ['ground_agent.bank_account.view', 'tour_cost_claim.create', 'finance.payable.pay'].some(can)
  const canManageAccounts = () => can('ground_agent.bank_account.manage')
  /** The supplier as the form gets it: accounts only shown to a user who may not maintain them. */
  const forForm = (agent: HeldGroundAgent): HeldGroundAgent => ({ ...agent, accountsReadOnly: !canManageAccounts() })
  const loadForForm = async (agentId: string) => forForm(structuredClone({ ...(await store.loadDetail(agentId, canReadAccounts())) }))

  const filters = reactive(emptyGroundAgentFilters())
  const page = ref(1)
  const pageSize = ref(20)
  const loading = ref(false)
  const form = reactive<{ open: boolean; agent: HeldGroundAgent | null; key: string; saving: boolean }>({ open: false, agent: null, key: '', saving: false })
  const detail = reactive<{ open: boolean; agent: HeldGroundAgent | null }>({ open: false, agent: null })
  const latest = latestOnly()

  async function load(): Promise<void> {
    const mine = latest.begin()
    loading.value = true
    try {
      await store.load(groundAgentQuery(filters, page.value, pageSize.value), true)
      if (!mine()) return
      const last = Math.max(1, Math.ceil(store.total / pageSize.value))
      if (page.value > last) {
        page.value = last
        await load()
      }
    } catch (error) {
      if (mine()) ElMessage.error(failureText(error, '加载供应商列表失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }

  const search = () => {
    page.value = 1
    void load()
  }
  const reset = () => {
    Object.assign(filters, emptyGroundAgentFilters())
    search()
  }

  async function openForm(agent: HeldGroundAgent): Promise<void> {
    await openWindowOrDialog({ kind: 'ground-agent-form', title: agent.agent_id ? '编辑供应商' : '添加供应商', payload: { agent }, ...GROUND_AGENT_FORM_SIZE }, () =>
      Object.assign(form, { open: true, agent: JSON.parse(JSON.stringify(agent)) as HeldGroundAgent, key: agent.agent_id ? '' : formKey(), saving: false }),
    )
  }

  async function openCreate(): Promise<void> {
    if (!can('ground_agent.create')) {
      ElMessage.warning('暂无添加供应商权限')
      return
    }
    await openForm(forForm(newGroundAgent()))
  }

  async function openEdit(row: HeldGroundAgent): Promise<void> {
    if (!can('ground_agent.update')) {
      ElMessage.warning('暂无编辑供应商权限')
      return
    }
    try {
      await openForm(await loadForForm(row.agent_id))
    } catch (error) {
      ElMessage.error(failureText(error, '加载供应商详情失败'))
    }
  }

  /** The save of the page and of the window: the result text, or throws with the reason. */
  async function saveAgent(agent: HeldGroundAgent, key: string, checkStatus: boolean): Promise<string> {
    const editing = !!agent.agent_id
    if (editing && !can('ground_agent.update')) throw new Error('暂无编辑供应商权限')
    if (!editing && !can('ground_agent.create')) throw new Error('暂无添加供应商权限')
    const problem = supplierProblem(agent, checkStatus)
    if (problem) throw new Error(problem)
    try {
      await store.save(agent, { formKey: key, canReadAccounts: canReadAccounts(), canManageAccounts: canManageAccounts() })
    } catch (error) {
      // the supplier itself changed: the list shows it before the failure is said
      if (error instanceof GroundAgentPartialSave) {
        page.value = 1
        await load()
      }
      throw error
    }
    page.value = 1
    await load()
    return editing ? '供应商更新成功' : '供应商添加成功'
  }

  async function submitForm(): Promise<void> {
    if (!form.agent || form.saving) return
    form.saving = true
    try {
      ElMessage.success(await saveAgent(form.agent, form.key, true))
      form.open = false
    } catch (error) {
      ElMessage.error(failureText(error, '供应商保存失败'))
      // half saved: the form shows what the service now holds, so a second save starts from it
      if (error instanceof GroundAgentPartialSave) {
        try {
          form.agent = await loadForForm(error.agentId)
        } catch (reload) {
          ElMessage.error(failureText(reload, '加载供应商详情失败'))
          form.open = false
        }
      }
    } finally {
      form.saving = false
    }
  }

  async function openDetail(row: HeldGroundAgent): Promise<void> {
    if (!canView.value) {
      ElMessage.warning('暂无查看供应商权限')
      return
    }
    Object.assign(detail, { open: true, agent: row })
    try {
      const full = await store.loadDetail(row.agent_id, canReadAccounts())
      detail.agent = full
      // the page already shows it: a window replaces it
      if (await openModuleDetail(groundAgentDetail(full), () => undefined)) detail.open = false
    } catch (error) {
      detail.open = false
      ElMessage.error(failureText(error, '加载供应商详情失败'))
    }
  }

  async function remove(row: HeldGroundAgent): Promise<void> {
    if (!can('ground_agent.delete')) {
      ElMessage.warning('暂无删除供应商权限')
      return
    }
    const yes = await askToConfirm({ title: '确定要删除该供应商吗？', message: `供应商：${row.name || '-'}`, confirmText: '确定', cancelText: '取消', danger: true })
    if (!yes) return
    try {
      await store.remove(row.agent_id)
      if (detail.agent?.agent_id === row.agent_id) detail.open = false
      page.value = 1
      await load()
      ElMessage.success('供应商删除成功')
    } catch (error) {
      ElMessage.error(failureText(error, '供应商删除失败'))
    }
  }

  async function exportRows(): Promise<void> {
    if (store.items.length === 0) {
      ElMessage.warning('暂无可导出的供应商数据')
      return
    }
    try {
      const rows = groundAgentCsvRows(store.items, (page.value - 1) * pageSize.value + 1)
      if (await downloadCsv(`供应商档案_${businessDate()}.csv`, rows)) ElMessage.success('供应商数据导出成功')
    } catch (error) {
      ElMessage.error(failureText(error, '导出供应商失败'))
    }
  }

  // the form window's saves, while this page is shown
  useBridgeAnswerer(groundAgentFormTopic, async (request) => {
    try {
      return { success: true, message: await saveAgent(request.agent, request.formKey ?? '', false), replyTo: request.replyTo }
    } catch (error) {
      return { success: false, message: failureText(error, '供应商保存失败'), replyTo: request.replyTo }
    }
  })

  return { store, filters, page, pageSize, loading, form, detail, can, canView, load, search, reset, openCreate, openEdit, submitForm, openDetail, remove, exportRows }
}
