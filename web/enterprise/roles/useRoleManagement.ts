// The roles page: list, filters, cards, the editor (window or in-page) and
// the saves that both the in-page dialog and role-form windows hand in.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, onMounted, reactive, ref, watch } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { confirmInWindow } from '../../shell/confirm'
import { rangeText } from '../../shell/pageChrome'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { useBridgeAnswerer } from '../../shell/bridge/answerer'
import { toast } from '../../shell/workbench/toast'
import { enterpriseApi, type ServerRoleRecord } from '../api'
import { prefixedRequestId } from '../../shell/bridge/ids'
import {
  deleteConfirmText,
  isSystemRole,
  ownRoleId,
  roleCards,
  roleListRows,
  roleSaveBody,
  saveRefusal,
  TEXT_DELETE_FAILED,
  TEXT_LIST_FAILED,
  TEXT_LOAD_ROLE_FAILED,
  TEXT_NO_CREATE,
  TEXT_NO_DELETE,
  TEXT_NO_UPDATE,
  TEXT_OWN_ROLE_SAVED,
  TEXT_SAVE_FAILED,
  TEXT_SYSTEM_DELETE,
  type RoleDraft,
} from './rules'
import { roleFormTopic, type RoleFormResult } from './topics'
import { useAccess } from '../../shell/useAccess'

export const ROLE_FORM_WINDOW = { kind: 'role-form', width: 980, height: 820, minWidth: 760, minHeight: 620 } as const

type Answer = Pick<RoleFormResult, 'success' | 'message'>

export function useRoleManagement() {
  const session = useSessionStore()
  const user = computed(() => session.user)
  const { can: may } = useAccess()
  const mayView = computed(() => may('role.view'))
  const mayCreate = computed(() => may('role.create'))
  const mayUpdate = computed(() => may('role.update'))
  const mayDelete = computed(() => may('role.delete'))

  const filters = reactive({ keyword: '', status: 'all' as 'all' | 'active' | 'inactive' })
  const page = ref(1)
  const pageSize = ref(20)
  const records = ref<ServerRoleRecord[]>([])
  const total = ref(0)
  const loading = ref(false)
  const ownRole = ref<ServerRoleRecord | null>(null)

  const dialog = reactive({ open: false, role: null as ServerRoleRecord | null, saving: false, key: '' })
  const removal = reactive({ open: false, role: null as ServerRoleRecord | null, resolve: null as ((ok: boolean) => void) | null })

  const rows = computed(() => roleListRows(records.value, page.value, pageSize.value))
  const cards = computed(() => roleCards(records.value, total.value, ownRole.value, user.value))
  const range = computed(() => rangeText(page.value, pageSize.value, records.value.length, total.value))

  const latest = latestOnly()
  async function load(): Promise<void> {
    if (!mayView.value) return
    const mine = latest.begin()
    loading.value = true
    try {
      const query: Record<string, string | number> = { page: page.value, per_page: pageSize.value, keyword: filters.keyword.trim() }
      if (filters.status !== 'all') query.status = filters.status
      const answer = await enterpriseApi.listRoles(query)
      if (!mine()) return
      const data = Array.isArray(answer?.data) ? answer.data : []
      const count = typeof answer?.total === 'number' ? answer.total : data.length
      const last = Math.max(1, Math.ceil(count / pageSize.value))
      records.value = data
      total.value = count
      if (page.value > last) page.value = last
    } catch (error) {
      if (!mine()) return
      records.value = []
      total.value = 0
      toast('error', errorText(error, TEXT_LIST_FAILED))
    } finally {
      if (mine()) loading.value = false
    }
  }

  function search(): void {
    if (page.value === 1) void load()
    else page.value = 1
  }

  function reset(): void {
    filters.keyword = ''
    filters.status = 'all'
    search()
  }

  watch([page, pageSize], () => void load())

  async function readOwnRole(): Promise<void> {
    const id = ownRoleId(user.value.role_id)
    if (!id) return
    try {
      ownRole.value = await enterpriseApi.getRole(id)
    } catch {
      ownRole.value = null
    }
  }

  /** The save steps shared by the in-page dialog and window submissions. */
  async function save(draft: RoleDraft, role: ServerRoleRecord | null, idempotencyKey: string): Promise<Answer> {
    const refusal = saveRefusal(may, role !== null, draft)
    if (refusal) return { success: false, message: refusal }
    try {
      const body = roleSaveBody(draft, role)
      const saved = role
        ? await enterpriseApi.updateRole(String(role.role_id ?? ''), body)
        : await enterpriseApi.createRole(body, idempotencyKey)
      let message = role ? '角色更新成功' : '角色创建成功'
      const savedId = String(saved?.role_id ?? '')
      if (savedId && savedId === user.value.role_id) {
        ownRole.value = saved
        session.refreshRoleAuthorization(
          savedId,
          String(saved.code ?? ''),
          String(saved.name ?? ''),
          Array.isArray(saved.permissions) ? saved.permissions : [],
          Array.isArray(saved.menus) ? saved.menus : [],
        )
        message = TEXT_OWN_ROLE_SAVED
      }
      dialog.open = false
      void load()
      return { success: true, message }
    } catch (error) {
      return { success: false, message: errorText(error, TEXT_SAVE_FAILED) }
    }
  }

  async function saveInPage(draft: RoleDraft): Promise<void> {
    if (dialog.saving) return
    dialog.saving = true
    try {
      const answer = await save(draft, dialog.role, dialog.key)
      toast(answer.success ? 'success' : 'error', answer.message)
    } finally {
      dialog.saving = false
    }
  }

  // A window that timed out sends its submission again with the same id: the
  // topic's repeat gives it the running or successful save, so the role is written once.
  async function saveFromWindow(roleId: string | undefined, draft: RoleDraft, submissionId: string): Promise<Answer> {
    let role: ServerRoleRecord | null = null
    if (roleId) {
      try {
        role = await enterpriseApi.getRole(roleId)
      } catch (error) {
        const message = errorText(error, TEXT_LOAD_ROLE_FAILED)
        toast('error', message)
        return { success: false, message }
      }
    }
    const answer = await save(draft, role, `role-create:${submissionId}`)
    toast(answer.success ? 'success' : 'error', answer.message)
    return answer
  }

  useBridgeAnswerer(roleFormTopic, (request) => saveFromWindow(request.roleId, request.draft, request.submissionId))

  async function openEditor(role: ServerRoleRecord | null): Promise<void> {
    const refusal = role ? (mayUpdate.value ? '' : TEXT_NO_UPDATE) : mayCreate.value ? '' : TEXT_NO_CREATE
    if (refusal) {
      toast('warning', refusal)
      return
    }
    await openWindowOrDialog({ ...ROLE_FORM_WINDOW, title: role ? '编辑角色' : '创建角色', payload: { role } }, (shown) =>
      Object.assign(dialog, { role: shown.role, key: prefixedRequestId('role-create'), open: true }),
    )
  }

  function askInPage(role: ServerRoleRecord): Promise<boolean> {
    return new Promise((resolve) => {
      removal.role = role
      removal.resolve = resolve
      removal.open = true
    })
  }

  function answerRemoval(ok: boolean): void {
    const resolve = removal.resolve
    removal.open = false
    removal.resolve = null
    resolve?.(ok)
  }

  async function remove(role: ServerRoleRecord): Promise<void> {
    if (!mayDelete.value) return toast('warning', TEXT_NO_DELETE)
    if (isSystemRole(role)) return toast('warning', TEXT_SYSTEM_DELETE)
    const name = String(role.name ?? '')
    const request = { title: '确认删除', message: deleteConfirmText(name), confirmText: '删除', danger: true }
    const asked = await confirmInWindow(request)
    const confirmed = asked === null ? await askInPage(role) : asked
    if (!confirmed) return
    try {
      await enterpriseApi.deleteRole(String(role.role_id ?? ''))
      toast('success', '角色删除成功')
      if (page.value === 1) void load()
      else page.value = 1
    } catch (error) {
      toast('error', errorText(error, TEXT_DELETE_FAILED))
    }
  }

  onMounted(() => {
    void readOwnRole()
    void load()
  })

  return {
    filters, page, pageSize, records, total, loading, rows, cards, range, dialog, removal,
    mayView, mayCreate, mayUpdate, mayDelete,
    load, search, reset, openEditor, saveInPage, remove, answerRemoval,
  }
}
