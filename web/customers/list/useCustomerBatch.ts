// The customer list's bulk work: the CSV import dialog and the batch operations
// on the ticked customers (one operation at a time; pool moves five at a time).
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, type Ref } from 'vue'
import { toast } from '../../shell/workbench/toast'
import { customersApi } from '../api'
import type { CustomerRecord, ReferenceOption } from '../types'
import {
  BATCH_OPTIONS,
  batchConfirmable,
  batchReport,
  batchTexts,
  doneCount,
  importReport,
  optionSpec,
  readImportFile,
  runLimited,
  type BatchOption,
} from './batch'
import type { OwnerChoice } from './rules'

export const POOL_MOVES_AT_ONCE = 5

interface BatchContext {
  selection: Ref<string[]>
  selected: Ref<CustomerRecord | null>
  owners: Readonly<Ref<OwnerChoice[]>>
  stores: () => readonly ReferenceOption[]
  may: (code: string) => boolean
  refresh: () => void
}

export function useCustomerBatch(ctx: BatchContext) {
  // ---- import ----
  const importing = reactive({ open: false, busy: false, ownerId: '', storeId: '' })
  const canImport = computed(() => ctx.may('customer.import'))

  function openImport(): void {
    importing.ownerId = ctx.owners.value[0]?.value ?? ''
    importing.storeId = ctx.stores()[0]?.value ?? ''
    importing.open = true
  }

  /** The chosen owner and store as they stand now, or the message to show. */
  function importTarget(): { ok: true; ownerId: string; store: { id: string; label: string } } | { ok: false; message: string } {
    if (!importing.ownerId || !importing.storeId) return { ok: false, message: '请选择导入客户的负责人和所属门店' }
    const owner = ctx.owners.value.find((o) => o.value === importing.ownerId)
    const store = ctx.stores().find((s) => s.value === importing.storeId)
    if (!owner || !store) return { ok: false, message: '导入负责人或所属门店无效，请刷新后重试' }
    return { ok: true, ownerId: owner.value, store: { id: store.value, label: store.label } }
  }

  /** Before the file chooser opens: false (with a warning) when the choices do not hold. */
  function mayChooseFile(): boolean {
    const target = importTarget()
    if (!target.ok) toast('warning', target.message)
    return target.ok
  }

  async function importFile(file: { name: string; text(): Promise<string> }): Promise<void> {
    if (importing.busy) return
    if (!/\.csv$/i.test(file.name)) return void toast('warning', '当前仅支持 CSV 文件导入')
    const target = importTarget()
    if (!target.ok) return void toast('warning', target.message)
    importing.busy = true
    try {
      const read = readImportFile(await file.text(), target.store)
      if (!read.ok) return void toast('warning', read.message)
      const answer = await customersApi.batchImportCustomers({
        customers: read.rows as unknown as Record<string, unknown>[],
        owner_id: target.ownerId,
        store_id: target.store.id,
        store_name_snapshot: target.store.label,
      })
      ctx.refresh()
      importing.open = false
      const report = importReport(answer, read.skipped)
      toast(report.kind, report.text)
    } catch (error) {
      toast('error', errorText(error, '客户导入失败'))
    } finally {
      importing.busy = false
    }
  }

  // ---- batch operations ----
  const batch = reactive({ open: false, busy: false, option: '' as BatchOption | '', ownerIds: [] as string[], assignStoreId: '', targetStoreId: '' })
  const ticked = computed(() => [...new Set(ctx.selection.value)])
  const allowed = computed(() => Object.fromEntries(BATCH_OPTIONS.map((o) => [o.value, ctx.may(o.permission)])) as Record<BatchOption, boolean>)
  const canBatch = computed(() => Object.values(allowed.value).some(Boolean))
  const texts = computed(() => batchTexts(batch.option, ticked.value.length))
  const canSubmit = computed(() => !batch.busy && batchConfirmable(batch.option, batch.ownerIds, batch.targetStoreId))

  function openBatch(): void {
    if (ticked.value.length === 0) return void toast('warning', '请先选择客户')
    Object.assign(batch, { open: true, option: '', ownerIds: [], assignStoreId: '', targetStoreId: '' })
  }

  /** The done count (none when the server gave none), or nothing when the operation did not run. */
  async function runOperation(option: BatchOption, ids: string[]): Promise<{ done: number | null } | null> {
    const n = ids.length
    if (option === 'assign') {
      const owners = [...new Set(batch.ownerIds.filter((o) => o !== ''))]
      if (owners.length === 0) return toast('warning', '请选择已开通账号且在职的员工'), null
      if (!ctx.may('customer.batch_assign')) return toast('warning', '当前账号暂无执行批量分配的权限'), null
      try {
        const answer = await customersApi.batchAssignCustomers({
          customer_ids: ids,
          owner_id: owners[0]!,
          owner_ids: owners,
          ...(batch.assignStoreId ? { store_id: batch.assignStoreId } : {}),
        })
        return { done: doneCount(answer?.assigned_count, n) }
      } catch (error) {
        return toast('error', errorText(error, '批量分配失败，请稍后重试')), null
      }
    }
    if (option === 'store') {
      const store = ctx.stores().find((s) => s.value === batch.targetStoreId)
      if (!batch.targetStoreId || !store) return toast('warning', '请选择目标门店'), null
      if (!ctx.may('customer.batch_update_store')) return toast('warning', '当前账号暂无执行修改门店的权限'), null
      try {
        const answer = await customersApi.batchUpdateCustomerStore({ customer_ids: ids, store_id: store.value, store_name_snapshot: store.label })
        return { done: doneCount(answer?.updated_count, n) }
      } catch (error) {
        return toast('error', errorText(error, '批量修改门店失败，请稍后重试')), null
      }
    }
    if (option === 'delete') {
      try {
        return { done: doneCount((await customersApi.batchDeleteCustomers(ids))?.deleted_count, n) }
      } catch (error) {
        return toast('error', errorText(error, '批量删除失败，请稍后重试')), null
      }
    }
    return { done: await runLimited(ids, POOL_MOVES_AT_ONCE, (id) => customersApi.abandonCustomer(id)) }
  }

  async function confirmBatch(): Promise<void> {
    if (batch.busy) return
    const option = batch.option
    const spec = optionSpec(option)
    if (!option || !spec) return void toast('warning', '请选择批量处理类型')
    if (!ctx.may(spec.permission)) return void toast('warning', '当前账号暂无执行该批量操作的权限')
    const ids = ticked.value
    if (ids.length === 0) return void toast('warning', '请先选择客户')
    batch.busy = true
    try {
      const ran = await runOperation(option, ids)
      if (ran === null) return
      const { done } = ran
      // an unknown count may still mean every customer changed: reload rather than keep stale ticks
      if (done === null || done > 0) {
        batch.open = false
        ctx.selection.value = []
        ctx.selected.value = null
        ctx.refresh()
      }
      const report = batchReport(option, done, ids.length)
      toast(report.kind, report.text)
    } finally {
      batch.busy = false
    }
  }

  return { importing, canImport, openImport, mayChooseFile, importFile, batch, ticked, allowed, canBatch, texts, canSubmit, openBatch, confirmBatch }
}

export type CustomerBatch = ReturnType<typeof useCustomerBatch>
