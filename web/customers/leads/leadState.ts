// The lead half of the `customer` store: the numbered page and its summary,
// cached details, sources and follow-ups, and every lead write with its
// closing message (list and detail suffixes after the reload).
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { businessDateOf } from '../../core/utils/dates'
import { ref, type Ref } from 'vue'
import { apiDownload, apiRequest, jsonBody, pathSegment } from '../../core/api/client'
import type { ApiQuery } from '../../core/api/types'
import { answeredCount, loadAllPages } from '../rules'
import type { CustomerOwner, CustomerPage, CustomerRecord, ServerCustomerRecord } from '../types'
import { intentCustomerRecord, leadTime, type LeadForm, type LeadRecord, intentCustomerWriteBody, leadNumbersProblem } from './rules'

type Row = Record<string, unknown>
const post = (body?: unknown) => ({ method: 'POST', ...(body === undefined ? {} : { body: jsonBody(body) }) })

export const leadsApi = {
  listLeads: (query: ApiQuery) => apiRequest<CustomerPage<Row>>('intent-customers', { query }),
  getLead: (id: string) => apiRequest<Row>(`intent-customers/${pathSegment(id)}`),
  createLead: (body: Row, key?: string) => apiRequest<Row>('intent-customers', { ...post(body), idempotencyKey: key }),
  updateLead: (id: string, body: Row) => apiRequest<Row>(`intent-customers/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }),
  deleteLead: (id: string) => apiRequest<void>(`intent-customers/${pathSegment(id)}`, { method: 'DELETE' }),
  assignLead: (id: string, ownerID: string) => apiRequest<unknown>(`intent-customers/${pathSegment(id)}/assign`, post({ owner_id: ownerID })),
  assignLeads: (ids: string[], ownerID: string) => apiRequest<{ assigned_count?: number }>('intent-customers/batch-assign', post({ intent_customer_ids: ids, owner_id: ownerID })),
  listLeadFollowUps: (id: string, page: number, perPage: number) => apiRequest<CustomerPage<Row>>(`intent-customers/${pathSegment(id)}/follow-ups`, { query: { page, per_page: perPage } }),
  /** `idempotencyKey`: the opened follow-up form's, so a repeated send records one follow-up. */
  createLeadFollowUp: (id: string, body: Row, idempotencyKey = '') => apiRequest<Row>(`intent-customers/${pathSegment(id)}/follow-ups`, { ...post(body), idempotencyKey }),
  convertLead: (id: string) => apiRequest<ServerCustomerRecord>(`intent-customers/${pathSegment(id)}/convert`, post()),
  listLeadSources: () => apiRequest<Array<{ name?: string }>>('intent-customers/sources'),
  /** `idempotencyKey`: the opened source form's. */
  createLeadSource: (name: string, idempotencyKey = '') => apiRequest<{ name?: string }>('intent-customers/sources', { ...post({ name }), idempotencyKey }),
  exportLeads: (query: ApiQuery) => apiDownload('intent-customers/export', { query }),
  importLeads: (items: Row[]) =>
    apiRequest<{ total?: number; created?: number; skipped?: number; failed?: number; items?: Array<{ source_row_no?: number; status?: string; reason?: string }> }>('intent-customers/batch-import', post({ items })),
}

export interface LeadFollowUp {
  follow_up_id: string
  actor_name: string
  created_at: string
  content: string
  next_follow_date: string
  channel: string
}

export const leadFollowUp = (r: Row): LeadFollowUp => ({
  follow_up_id: String(r.follow_up_id ?? ''),
  actor_name: String(r.user_name || '当前操作人'),
  created_at: leadTime(r.created_at),
  content: String(r.content ?? ''),
  next_follow_date: businessDateOf(r.next_follow_at, { empty: '' }),
  channel: String(r.type || '其他'),
})

export interface LeadAnswer {
  success: boolean
  message: string
  customerID?: string
  report?: { total: number; created: number; skipped: number; failed: number; rows: Array<{ row: number; result: string; reason: string }> }
}

const failed = (error: unknown, fallback: string): LeadAnswer => ({ success: false, message: errorText(error, fallback) })
/** The object without the named keys. */
export const omit = <T>(o: Record<string, T>, keys: readonly string[]): Record<string, T> =>
  Object.fromEntries(Object.entries(o).filter(([k]) => !keys.includes(k)))
const count = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0)

export function createLeadState(owners: Ref<CustomerOwner[]>, storeCustomer: (r: ServerCustomerRecord) => CustomerRecord) {
  const leadItems = ref<LeadRecord[]>([])
  const leadItemsTotal = ref(0)
  const leadItemsLoaded = ref(false)
  const leadQuery = ref<Record<string, unknown>>({ page: 1, per_page: 20 })
  const leadQueryValid = ref(true)
  const leadLoads = latestOnly()
  const leadLoading = ref(false)
  const leadSummary = ref({ total: 0, pending: 0, following: 0, converted: 0 })
  const leadSummaryLoaded = ref(false)
  const leadDetails = ref<Record<string, LeadRecord>>({})
  const leadSources = ref<string[]>([])
  const leadSourcesLoaded = ref(false)
  const leadFollowUps = ref<Record<string, LeadFollowUp[]>>({})

  const normal = (r: Row) => intentCustomerRecord(r, owners.value)
  const getLeadByID = (id: string) => leadItems.value.find((l) => l.id === id) ?? leadDetails.value[id]
  const leadFollowUpsByID = (id: string) => (leadFollowUps.value[id] ?? []).map((f) => ({ ...f }))

  /** Loads the page of `query` over the last one; an answer of a superseded load is dropped. */
  async function loadLeads(reset = false, query?: Record<string, unknown>): Promise<void> {
    if (!leadQueryValid.value && !query) return
    leadQueryValid.value = true
    const next: Record<string, unknown> = { ...leadQuery.value, ...(query ?? {}), ...(reset ? { page: 1 } : {}) }
    if (!reset && JSON.stringify(next) === JSON.stringify(leadQuery.value) && (leadLoading.value || leadItemsLoaded.value)) return
    leadQuery.value = next
    const mine = leadLoads.begin()
    leadItems.value = []
    leadItemsLoaded.value = false
    leadLoading.value = true
    try {
      const counting = !leadSummaryLoaded.value || reset
      const filters = omit(next, ['page', 'per_page', 'status'])
      const counts = counting
        ? Promise.all([undefined, 'pending', 'following', 'converted'].map((status) => leadsApi.listLeads({ ...(filters as ApiQuery), page: 1, per_page: 1, ...(status ? { status } : {}) })))
        : Promise.resolve(null)
      const [answer, totals] = await Promise.all([leadsApi.listLeads(next as ApiQuery), counts])
      if (!mine()) return
      leadItems.value = (Array.isArray(answer?.data) ? answer.data : []).map(normal)
      leadItemsTotal.value = count(answer?.total)
      leadItemsLoaded.value = true
      if (totals) {
        const [all, pending, following, converted] = totals.map((t) => count(t?.total))
        leadSummary.value = { total: all!, pending: pending!, following: following!, converted: converted! }
        leadSummaryLoaded.value = true
      }
    } catch (error) {
      // a superseded load's failure is no one's: only the latest load's reaches the page
      if (mine()) throw error
    } finally {
      if (mine()) leadLoading.value = false
    }
  }

  function invalidateLeadQuery(): void {
    leadQueryValid.value = false
    leadLoads.drop()
    leadItems.value = []
    leadItemsLoaded.value = false
    leadLoading.value = false
  }

  /** Reloads page 1 after a write; the suffix says when the list could not follow. */
  async function listSuffix(): Promise<string> {
    if (!leadQueryValid.value) {
      leadItemsLoaded.value = false
      leadSummaryLoaded.value = false
      return '，当前筛选无效，请调整筛选后重新加载'
    }
    try {
      await loadLeads(true)
      return ''
    } catch {
      leadItemsLoaded.value = false
      leadSummaryLoaded.value = false
      return '，列表刷新失败，请重新加载'
    }
  }

  async function detailSuffix(id: string): Promise<string> {
    try {
      leadDetails.value = { ...leadDetails.value, [id]: normal(await leadsApi.getLead(id)) }
      return ''
    } catch {
      return '，详情刷新失败，请重新加载'
    }
  }

  /** The lead as the server holds it now, or null when it is gone. */
  async function fresh(id: string): Promise<LeadRecord | null> {
    try {
      const lead = normal(await leadsApi.getLead(id))
      leadDetails.value = { ...leadDetails.value, [id]: lead }
      return lead
    } catch {
      return null
    }
  }

  const GONE: LeadAnswer = { success: false, message: '意向客户不存在或已删除' }

  async function createLead(form: LeadForm, key?: string): Promise<LeadAnswer> {
    if (!form.customerName.trim() || !form.phone.trim()) return { success: false, message: '请填写客户姓名和手机号' }
    const numbers = leadNumbersProblem(form)
    if (numbers) return { success: false, message: numbers }
    try {
      await leadsApi.createLead(intentCustomerWriteBody(form), key)
    } catch (error) {
      return failed(error, '意向客户登记失败')
    }
    return { success: true, message: `意向客户登记成功${await listSuffix()}` }
  }

  async function updateLead(id: string, form: LeadForm): Promise<LeadAnswer> {
    const lead = await fresh(id)
    if (!lead) return GONE
    if (lead.status_code === 'converted') return { success: false, message: '已转化意向客户不能编辑' }
    if (!form.customerName.trim() || !form.phone.trim()) return { success: false, message: '请填写客户姓名和手机号' }
    const numbers = leadNumbersProblem(form)
    if (numbers) return { success: false, message: numbers }
    try {
      await leadsApi.updateLead(id, intentCustomerWriteBody(form, lead))
    } catch (error) {
      return failed(error, '意向客户保存失败')
    }
    return { success: true, message: `意向客户已保存${await detailSuffix(id)}${await listSuffix()}` }
  }

  async function deleteLead(id: string): Promise<LeadAnswer> {
    const lead = await fresh(id)
    if (!lead) return GONE
    if (lead.status_code === 'converted') return { success: false, message: '已转化意向客户不能删除' }
    try {
      await leadsApi.deleteLead(id)
    } catch (error) {
      return failed(error, '删除意向客户失败')
    }
    leadDetails.value = omit(leadDetails.value, [id])
    leadFollowUps.value = omit(leadFollowUps.value, [id])
    return { success: true, message: `已删除意向客户${await listSuffix()}` }
  }

  async function assignLead(id: string, ownerID: string): Promise<LeadAnswer> {
    const lead = await fresh(id)
    if (!lead) return GONE
    if (lead.status_code === 'converted') return { success: false, message: '已转化意向客户不能重新分配' }
    if (!ownerID) return { success: false, message: '请选择负责人' }
    try {
      await leadsApi.assignLead(id, ownerID)
    } catch (error) {
      return failed(error, '分配负责人失败')
    }
    return { success: true, message: `负责人已更新${await detailSuffix(id)}${await listSuffix()}` }
  }

  async function assignManyLeads(ids: string[], ownerID: string): Promise<LeadAnswer> {
    if (ids.length === 0) return { success: false, message: '请先选择意向客户' }
    if (!ownerID) return { success: false, message: '请选择负责人' }
    try {
      const answer = await leadsApi.assignLeads(ids, ownerID)
      const assigned = answeredCount(answer?.assigned_count)
      const done = assigned === null ? '批量分配已提交，服务端未返回分配数量，请在列表中核对结果' : `已分配 ${assigned} 名意向客户`
      return { success: true, message: `${done}${await listSuffix()}` }
    } catch (error) {
      return failed(error, '批量分配负责人失败')
    }
  }

  async function followLead(id: string, followUp: { content: string; type?: string; next_follow_at?: string }, idempotencyKey = ''): Promise<LeadAnswer> {
    const lead = await fresh(id)
    if (!lead) return GONE
    if (lead.status_code === 'converted') return { success: false, message: '已转化意向客户不能继续跟进' }
    if (!followUp.content.trim()) return { success: false, message: '请填写跟进内容' }
    try {
      const saved = await leadsApi.createLeadFollowUp(id, { content: followUp.content.trim(), type: followUp.type || '其他', next_follow_at: followUp.next_follow_at || null }, idempotencyKey)
      leadFollowUps.value = { ...leadFollowUps.value, [id]: [leadFollowUp(saved ?? {}), ...(leadFollowUps.value[id] ?? [])] }
    } catch (error) {
      return failed(error, '跟进保存失败')
    }
    return { success: true, message: `跟进已保存${await detailSuffix(id)}${await listSuffix()}` }
  }

  async function convertLead(id: string): Promise<LeadAnswer> {
    const lead = await fresh(id)
    if (!lead) return GONE
    if (lead.status_code === 'converted') return { success: false, message: '该意向客户已完成转化' }
    let customerID = ''
    try {
      customerID = storeCustomer(await leadsApi.convertLead(id)).customer_id
    } catch (error) {
      return failed(error, '转为正式客户失败')
    }
    leadDetails.value = { ...leadDetails.value, [id]: { ...lead, status: '已转客户', status_code: 'converted', tab: 'converted', tone: 'success', tags: ['已转化'], converted_customer_id: customerID } }
    return { success: true, message: `已转为正式客户${await detailSuffix(id)}${await listSuffix()}`, customerID }
  }

  async function loadLeadSources(force = false): Promise<string[]> {
    if (leadSourcesLoaded.value && !force) return leadSources.value
    const list = await leadsApi.listLeadSources()
    leadSources.value = (Array.isArray(list) ? list : []).map((s) => String(s?.name ?? '')).filter(Boolean)
    leadSourcesLoaded.value = true
    return leadSources.value
  }

  async function addLeadSource(name: string, idempotencyKey = ''): Promise<LeadAnswer> {
    const trimmed = name.trim()
    if (!trimmed) return { success: false, message: '请输入来源名称' }
    if ([...trimmed].length > 50) return { success: false, message: '来源名称不能超过 50 个字符' }
    try {
      await leadsApi.createLeadSource(trimmed, idempotencyKey)
    } catch (error) {
      return failed(error, '新增客户来源失败')
    }
    if (!leadSources.value.includes(trimmed)) leadSources.value = [...leadSources.value, trimmed]
    return { success: true, message: '客户来源已新增' }
  }

  async function loadLeadFollowUps(id: string, force = false): Promise<LeadFollowUp[]> {
    if (leadFollowUps.value[id] && !force) return leadFollowUpsByID(id)
    const all = await loadAllPages<Row>((page, perPage) => leadsApi.listLeadFollowUps(id, page, perPage))
    leadFollowUps.value = { ...leadFollowUps.value, [id]: all.data.map(leadFollowUp) }
    return leadFollowUpsByID(id)
  }

  async function loadLeadDetail(id: string): Promise<LeadRecord> {
    const lead = normal(await leadsApi.getLead(id))
    leadDetails.value = { ...leadDetails.value, [id]: lead }
    return lead
  }

  async function importLeads(items: Row[]): Promise<LeadAnswer> {
    try {
      const answer = await leadsApi.importLeads(items)
      const suffix = await listSuffix()
      await loadLeadSources(true).catch(() => void (leadSourcesLoaded.value = false))
      const rows = (Array.isArray(answer?.items) ? answer.items : []).map((i) => ({
        row: count(i?.source_row_no),
        result: i?.status === 'created' ? '成功' : i?.status === 'skipped' ? '跳过' : '失败',
        reason: String(i?.reason || '') || (i?.status === 'created' ? '已登记' : '导入失败'),
      }))
      const report = { total: count(answer?.total), created: count(answer?.created), skipped: count(answer?.skipped), failed: count(answer?.failed), rows }
      return { success: true, message: suffix, report }
    } catch (error) {
      return failed(error, '批量导入意向客户失败')
    }
  }

  return {
    leadItems, leadItemsTotal, leadItemsLoaded, leadQuery, leadQueryValid, leadLoading, leadSummary, leadSummaryLoaded,
    leadDetails, leadSources, leadSourcesLoaded, leadFollowUps, getLeadByID, leadFollowUpsByID,
    loadLeads, invalidateLeadQuery, createLead, updateLead, deleteLead, assignLead, assignManyLeads, followLead, convertLead,
    loadLeadSources, addLeadSource, loadLeadFollowUps, loadLeadDetail, importLeads,
    exportLeads: (query: ApiQuery) => leadsApi.exportLeads(query),
    /** Page 1 again after a write made elsewhere (an order for a lead); the suffix when it could not follow. */
    reloadLeadsAfterWrite: listSuffix,
  }
}
