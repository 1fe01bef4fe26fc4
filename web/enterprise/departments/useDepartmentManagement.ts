// The departments page: the tree with leaders and head counts, the local filter, the form
// (action window or in-page dialog), the detail (record-detail window or drawer) and deletion.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, onMounted, reactive, ref } from 'vue'
import type { ActionDialogModel } from '../../engine/actionField'
import type { ModuleDetailPayload } from '../../engine/moduleDetail'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import { newFormKey } from '../../engine/moduleActionBridge'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { saveEditorInPage, usePageAccess } from '../managementPage'
import { confirmAsk } from '../confirmAsk'
import { enterpriseApi, type ServerDepartmentRecord } from '../api'
import { useEmployeeDirectory } from '../useEmployeeDirectory'
import {
  departmentRows,
  departmentStatusLabel,
  departmentWriteBody,
  filteredTree,
  footerText,
  headCount,
  leaderCandidates,
  leaderText,
  parentChoices,
  parentText,
  type DepartmentForm,
  type DepartmentRow,
} from './departmentRules'
import { numberRefusal } from '../../core/ui/numberField'
import { businessDateTime } from '../../core/utils/dates'

export const PAGE_KEY = 'enterprise-departments'
export const SAVE_LABEL = '保存部门'
export const FORM_WINDOW = { width: 680, height: 680, minWidth: 600, minHeight: 560 } as const
export const DETAIL_WINDOW = { width: 820, height: 680, minWidth: 660, minHeight: 520 } as const
export const VIEW_CODES = ['department.view', 'department.update', 'department.delete'] as const
export const TEXT_NO_VIEW = '当前账号暂无查看部门权限。'
export const TEXT_ORGANISATION_ONLY = '部门只表示组织归属；主门店和可访问门店由员工门店成员关系独立维护。'

type Answer = { success: boolean; message: string }
const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : '')
const emptyForm = (): DepartmentForm => ({ name: '', parent_id: '', leader_id: '', status: 'active', sort: 0, description: '' })

export function useDepartmentManagement() {
  const { session, fallback, can, mayView } = usePageAccess(VIEW_CODES)
  const mayEmployees = computed(() => can('employee.view'))

  const rows = ref<DepartmentRow[]>([])
  const loading = ref(false)
  const filters = reactive({ name: '', status: 'all' as 'all' | 'active' | 'inactive' })
  const directory = useEmployeeDirectory(() => mayEmployees.value)

  const view = computed(() => filteredTree(rows.value, filters))
  const footer = computed(() => footerText(view.value.matches, rows.value.length))
  const cards = computed(() => ({
    total: rows.value.length,
    active: rows.value.filter((r) => r.status === 'active').length,
    people: rows.value.reduce((sum, r) => sum + headCount(r), 0),
    undescribed: rows.value.filter((r) => !r.description).length,
  }))
  const parentOf = (r: DepartmentRow) => parentText(r, rows.value)
  const leaderOf = (r: DepartmentRow) => leaderText(r, directory.employees.value, mayEmployees.value)

  const latest = latestOnly()
  async function load(): Promise<void> {
    if (!mayView.value) return
    const mine = latest.begin()
    loading.value = true
    try {
      const answer = await enterpriseApi.listDepartments({ include_inactive: true })
      if (!mine()) return
      rows.value = departmentRows(answer)
      void directory.ensure(rows.value.map((r) => r.leader_id).filter(Boolean), true)
    } catch (error) {
      if (!mine()) return
      rows.value = []
      toast('error', errorText(error, '加载部门数据失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }
  onMounted(() => void load())

  function resetFilters(): void {
    filters.name = ''
    filters.status = 'all'
  }


  /** The save both the window and the in-page dialog hand in. */
  async function save(id: string, form: DepartmentForm, key = ''): Promise<Answer> {
    if (id ? !can('department.update') : !can('department.create')) return { success: false, message: id ? '当前账号暂无编辑部门权限' : '当前账号暂无新增部门权限' }
    if (!form.name.trim()) return { success: false, message: '请输入部门名称' }
    const sortRefusal = numberRefusal(form.sort === '' ? null : form.sort, { label: '排序', min: 0, decimals: 0 })
    if (sortRefusal) return { success: false, message: sortRefusal }
    await enterpriseApi.saveDepartment(id, departmentWriteBody(form), key)
    void load()
    return { success: true, message: id ? '部门更新成功' : '部门创建成功' }
  }

  const formOf = (r: DepartmentRow | null): DepartmentForm =>
    r ? { name: r.name, parent_id: r.parent_id, leader_id: r.leader_id, status: r.status, sort: r.sort, description: r.description } : emptyForm()

  // `key`: one per opened form, sent with a creation
  const editor = reactive({ open: false, id: '', form: emptyForm(), saving: false, key: '' })
  async function openEditor(r: DepartmentRow | null): Promise<void> {
    const id = r?.id ?? ''
    if (id ? !can('department.update') : !can('department.create')) return void toast('warning', id ? '当前账号暂无编辑部门权限' : '当前账号暂无新增部门权限')
    const f = formOf(r)
    const leaders = leaderCandidates(directory.employees.value)
    const model: ActionDialogModel = {
      title: id ? '编辑部门' : '新增部门',
      subtitle: '部门层级与负责人将同步用于组织归属和审批范围。',
      width: '640px',
      primaryText: '保存',
      pageKey: PAGE_KEY,
      actionLabel: SAVE_LABEL,
      actionKind: 'edit',
      ...(id ? { recordId: id } : {}),
      fields: [
        { key: 'name', label: '部门名称', type: 'text', placeholder: '请输入部门名称', value: f.name },
        { key: 'parent_id', label: '上级部门', type: 'select', options: parentChoices(rows.value, id), value: f.parent_id },
        {
          key: 'leader_id', label: '部门负责人', type: 'select', remoteSource: 'employees', disabled: !mayEmployees.value,
          options: [{ label: '暂不指定', value: '' }, ...leaders], value: f.leader_id,
        },
        { key: 'status', label: '状态', type: 'select', options: [{ label: '启用', value: 'active' }, { label: '停用', value: 'inactive' }], value: f.status },
        { key: 'sort', label: '排序', type: 'number', min: 0, precision: 0, value: f.sort },
        { key: 'description', label: '职责说明', type: 'textarea', rows: 4, placeholder: '请输入部门职责说明', value: f.description },
      ],
    }
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...FORM_WINDOW }, () => Object.assign(editor, { open: true, id, form: f, saving: false, key: newFormKey(PAGE_KEY) }))
  }

  async function saveInPage(): Promise<void> {
    if (editor.saving) return
    await saveEditorInPage(editor, () => save(editor.id, editor.form, editor.key), '保存部门失败')
  }

  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: ['action'],
    actionLabels: [SAVE_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    singleFlight: true,
    failureMessage: '保存部门失败',
    handle: (s) => {
      const v = (s.values ?? {}) as Record<string, unknown>
      return save(text(s.dialog.recordId), {
        name: text(v.name), parent_id: text(v.parent_id), leader_id: text(v.leader_id), status: text(v.status), sort: v.sort, description: text(v.description),
      }, text(s.dialog.idempotencyKey))
    },
  })

  // Detail: the record-detail window, else the drawer.
  const shown = ref<DepartmentRow | null>(null)
  const drawer = ref(false)
  function detailPayload(r: DepartmentRow): ModuleDetailPayload {
    const field = (key: string, label: string, value: string) => ({ key, label, value })
    return {
      pageKey: PAGE_KEY,
      pageTitle: '部门管理',
      actionLabel: '查看详情',
      recordId: r.id,
      title: `${r.name} · 部门详情`,
      subtitle: r.description || '未填写职责说明',
      tone: r.status === 'active' ? 'success' : 'info',
      tags: [departmentStatusLabel(r.status)],
      primaryText: '关闭',
      readOnly: true,
      secondaryActions: [],
      sections: [{
        title: '部门资料',
        fields: [
          field('name', '部门名称', r.name),
          field('parent', '上级部门', parentOf(r)),
          field('leader', '部门负责人', leaderOf(r)),
          { ...field('status', '状态', departmentStatusLabel(r.status)), tone: r.status === 'active' ? 'success' : 'info' },
          field('employee_count', '员工数量', `${headCount(r)} 人`),
          field('sort', '排序', String(r.sort)),
          field('description', '职责说明', r.description || '未填写'),
          field('updated_at', '最后更新', businessDateTime(r.record.updated_at)),
        ],
      }],
      tabs: [{ key: 'employees', title: '部门员工', departmentEmployees: true, description: TEXT_ORGANISATION_ONLY }],
    }
  }

  async function openDetail(r: DepartmentRow): Promise<void> {
    if (!mayView.value) return void toast('warning', '当前账号暂无查看部门权限')
    shown.value = r
    drawer.value = true
    try {
      const fresh = departmentRows([await enterpriseApi.getDepartment(r.id)])[0]
      if (!fresh || shown.value?.id !== r.id) return
      rows.value = rows.value.map((x) => (x.id === r.id ? fresh : x))
      shown.value = fresh
      // the drawer already shows it: a window replaces it
      if (await openModuleDetail(detailPayload(fresh), () => undefined, DETAIL_WINDOW)) drawer.value = false
    } catch (error) {
      toast('error', errorText(error, '加载部门详情失败'))
    }
  }

  async function remove(r: DepartmentRow): Promise<void> {
    if (!can('department.delete')) return void toast('warning', '当前账号暂无删除部门权限')
    if (!(await confirmAsk('确认删除', `确定删除部门“${r.name}”吗？有子部门或员工归属时无法删除。`, '确定', true))) return
    try {
      await enterpriseApi.deleteDepartment(r.id)
      if (shown.value?.id === r.id) drawer.value = false
      void load()
      toast('success', '删除成功')
    } catch (error) {
      toast('error', errorText(error, '删除部门失败'))
    }
  }

  return {
    can, mayView, mayEmployees, rows, loading, filters, view, footer, cards, directory, parentOf, leaderOf, headCount,
    load, resetFilters, openEditor, editor, saveInPage, shown, drawer, openDetail, remove, businessDateTime,
  }
}

export type { ServerDepartmentRecord }
