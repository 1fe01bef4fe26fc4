// The operation-log page: filtered pages, the CSV export of everything matching and the clean-up.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, onMounted, ref, watch } from 'vue'
import { downloadCsv } from '../../core/utils/exportFile'
import { useListFilters } from '../../shell/listFilters'
import { rangeText } from '../../shell/pageChrome'
import { useAccess } from '../../shell/useAccess'
import { toast } from '../../shell/workbench/toast'
import { enterpriseApi } from '../api'
import { confirmAsk } from '../confirmAsk'
import { readListForExport } from '../../core/api/pages'
import { cleanupMessage, csvRows, EXPORT_PAGE_SIZE, logQuery, logRow, type LogFilters, type LogRow } from './logRules'
import { businessDate } from '../../core/utils/dates'

export function useOperationLog() {
  const { can } = useAccess()
  const mayExport = computed(() => can('operation_log.export'))
  const mayClean = computed(() => can('operation_log.delete'))

  const { filters, reset } = useListFilters<LogFilters>(() => ({ keyword: '', action: 'all', day: '' }), () => toFirstPage(), { onSearch: ['keyword'] })
  const page = ref(1)
  const pageSize = ref(10)
  const rows = ref<LogRow[]>([])
  const total = ref(0)
  const loading = ref(false)
  const exporting = ref(false)
  const cleaning = ref(false)
  const footer = computed(() => rangeText(page.value, pageSize.value, rows.value.length, total.value))

  const latest = latestOnly()
  async function load(): Promise<void> {
    const mine = latest.begin()
    loading.value = true
    try {
      const answer = await enterpriseApi.listOperationLogs({ page: page.value, per_page: pageSize.value, ...logQuery(filters) })
      if (!mine()) return
      rows.value = (answer.data ?? []).map(logRow)
      total.value = Number(answer.total) || 0
    } catch (error) {
      if (mine()) toast('error', errorText(error, '加载操作日志失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }

  function toFirstPage(): void {
    if (page.value === 1) void load()
    else page.value = 1
  }
  watch(pageSize, toFirstPage)
  watch(page, () => void load())
  onMounted(() => void load())


  async function exportLogs(): Promise<void> {
    if (!mayExport.value) return void toast('warning', '当前账号暂无导出日志权限')
    if (exporting.value) return
    exporting.value = true
    try {
      const query = logQuery(filters)
      const entries = (await readListForExport((page, perPage) => enterpriseApi.listOperationLogs({ page, per_page: perPage, ...query }), EXPORT_PAGE_SIZE)).map(logRow)
      if (!entries.length) return void toast('info', '暂无可导出日志')
      if (!(await downloadCsv(`operation-logs-${businessDate()}.csv`, csvRows(entries)))) return
      toast('success', `导出成功，共 ${entries.length} 条`)
    } catch (error) {
      toast('error', errorText(error, '导出日志失败'))
    } finally {
      exporting.value = false
    }
  }

  async function cleanUp(): Promise<void> {
    if (!mayClean.value) return void toast('warning', '当前账号暂无清理日志权限')
    if (total.value === 0) return void toast('info', '当前筛选条件下没有可清理日志')
    if (cleaning.value) return
    if (!(await confirmAsk('确认清理日志', '将按当前筛选条件清理日志，操作后不可恢复，确定继续吗？', '确认清理', true))) return
    cleaning.value = true
    try {
      const answer = await enterpriseApi.cleanupOperationLogs(logQuery(filters))
      toFirstPage()
      toast('success', cleanupMessage(answer))
    } catch (error) {
      toast('error', errorText(error, '清理日志失败'))
    } finally {
      cleaning.value = false
    }
  }

  return { filters, page, pageSize, rows, total, loading, exporting, cleaning, footer, mayExport, mayClean, load, toFirstPage, reset, exportLogs, cleanUp }
}
