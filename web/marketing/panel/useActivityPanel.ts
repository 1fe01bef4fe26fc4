// The event panel's state and operations: loading everything, the invitation
// page with its filters, check-ins, plan changes, deletes, new invitations and
// walk-ins, the exports, and the numbers handed on with `change`.
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref, shallowRef } from 'vue'
import type { ApiQuery } from '../../core/api/types'
import { afterWriteNotice, readBack } from '../../core/utils/afterWrite'
import { useSessionStore } from '../../core/session/store'
import { downloadCsv } from '../../core/utils/exportFile'
import { useAccess } from '../../shell/useAccess'
import { toast } from '../../shell/workbench/toast'
import { serverDay } from '../rules'
import {
  changePatch, checkinGroups, dayInRange, dayOf, emptyFilters, exportRows, fetchAll, invitationOrder, invitationQuery, invitationRecord, periodOf,
  staffChoices, type CheckinGroup, type Invitation, type InvitationFilters, type Period, type StaffChoice,
} from '../marketingActivityDetailPanel'
import type { ActivityPanelData } from './dataSource'

type Row = Record<string, unknown>
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const num = (v: unknown): number => (Number.isFinite(Number(v)) ? Number(v) : 0)

export const TEXT_PLAN_INVALID = '请选择客户参加日期和参加时段'
export const TEXT_NO_INVITE_RIGHT = '当前账号暂无邀约客户权限'

export interface EventProduct {
  product_id: string
  product_name: string
  price: number
  sort: number
}

export interface Counts {
  invitation_count: number
  participation_count: number
  order_amount: number
}

export interface PlanInput {
  attendanceDate: string
  attendancePeriod: string
  remark: string
}

export interface TemporaryInput extends PlanInput {
  customerName: string
  customerPhone: string
  storeID: string
  autoCheckin: boolean
}

export function useActivityPanel(eventId: () => string, data: ActivityPanelData, hooks: { onChange: (id: string, patch: ReturnType<typeof changePatch>) => void }) {
  const session = useSessionStore()
  const { can } = useAccess()
  const rights = computed(() => ({
    invite: can('huixiao.invite'),
    checkin: can('huixiao.checkin'),
    remove: can('huixiao.invitation.delete'),
    order: can('order.create'),
    departures: can('tour_departure.view'),
  }))

  const event = shallowRef<Row>({})
  const products = ref<EventProduct[]>([])
  const productNames = ref<Record<string, string>>({})
  const invitations = ref<Invitation[]>([])
  const total = ref(0)
  const page = ref(1)
  const pageSize = ref(20)
  const filters = reactive<InvitationFilters>(emptyFilters())
  const checkedIn = ref<Invitation[]>([])
  const signed = ref<Set<string>>(new Set())
  const employees = ref<Row[]>([])
  const staff = ref<StaffChoice[]>([])
  const counts = reactive<Counts>({ invitation_count: 0, participation_count: 0, order_amount: 0 })
  const busy = reactive({ event: false, invitations: false, checkins: false, exporting: false, groupExport: '', saving: false })
  const listError = ref('')

  const startDay = computed(() => dayOf(event.value.start_date))
  const endDay = computed(() => dayOf(event.value.end_date))
  const upcoming = computed(() => text(event.value.status).toLowerCase() === 'upcoming')
  const eventName = computed(() => text(event.value.name))
  const groups = computed<CheckinGroup[]>(() => checkinGroups(checkedIn.value))

  const mergeStaff = () => {
    staff.value = staffChoices(employees.value, [...invitations.value, ...checkedIn.value])
  }

  // a load's failure, said on its own (at start, on a search) or gathered into the notice of a write
  type Say = (message: string) => void
  const sayError: Say = (message) => toast('error', message)

  async function loadEvent(id: string, say: Say = sayError): Promise<void> {
    busy.event = true
    try {
      const [record, list, stats, tour] = await Promise.all([
        data.getEvent(id),
        data.listEventProducts(id),
        data.getEventStats(id),
        data.listTourProducts().catch(() => [] as Row[]),
      ])
      const names: Record<string, string> = {}
      for (const p of tour) {
        const pid = text(p.product_id) || text(p.id)
        if (pid) names[pid] = text(p.product_name) || text(p.name) || text(p.title) || '未命名产品'
      }
      event.value = record ?? {}
      productNames.value = names
      products.value = list
        .map((p) => ({ product_id: text(p.product_id), product_name: names[text(p.product_id)] || text(p.product_name) || text(p.product_id), price: num(p.price), sort: num(p.sort) }))
        .sort((a, b) => a.sort - b.sort)
      counts.invitation_count = num(stats?.invitation_count)
      counts.participation_count = num(stats?.participation_count)
      counts.order_amount = num(stats?.order_amount)
    } catch (error) {
      say(errorText(error, '加载活动详情失败'))
    } finally {
      busy.event = false
    }
  }

  async function loadInvitationPage(say: Say = sayError): Promise<void> {
    const id = eventId()
    if (!id) return
    busy.invitations = true
    try {
      const answer = await data.listInvitations(id, { page: page.value, per_page: pageSize.value, page_size: pageSize.value, ...invitationQuery(filters) })
      invitations.value = invitationOrder((Array.isArray(answer?.data) ? answer.data : []).map(invitationRecord))
      total.value = num(answer?.total)
      if (num(answer?.current_page) > 0) page.value = num(answer.current_page)
      listError.value = ''
      mergeStaff()
    } catch (error) {
      invitations.value = []
      total.value = 0
      listError.value = errorText(error, '加载邀约列表失败')
      say(listError.value)
    } finally {
      busy.invitations = false
    }
  }

  async function loadCheckins(id: string): Promise<void> {
    busy.checkins = true
    try {
      const all = await fetchAll((query) => data.listInvitations(id, query), { status: 'checked_in' })
      const rows = all.map(invitationRecord).filter((r) => r.checkin_status === 'checked_in')
      const orders = await data.listEventOrders(id)
      checkedIn.value = rows
      signed.value = new Set(orders.map((o) => text(o.customer_id)).filter(Boolean))
    } catch {
      checkedIn.value = []
      signed.value = new Set()
    } finally {
      busy.checkins = false
    }
  }

  async function loadStaff(): Promise<void> {
    try {
      employees.value = await data.listActiveEmployees()
    } catch {
      employees.value = []
    }
    mergeStaff()
  }

  /** At start, on a new event and after every successful write. */
  async function loadEverything(say: Say = sayError): Promise<void> {
    const id = eventId()
    if (!id) return
    await Promise.all([loadEvent(id, say), loadInvitationPage(say), loadCheckins(id), loadStaff()])
  }

  /** After a write that went through: everything read again, and one notice saying the write is done. */
  async function reloadAfterWrite(done: string): Promise<void> {
    const after = await readBack(async () => {
      const failed: string[] = []
      await loadEverything((message) => failed.push(message))
      if (failed.length) throw new Error(failed[0])
    })
    const notice = afterWriteNotice(done, after)
    toast(notice.kind, notice.message)
  }

  function search(): Promise<void> {
    page.value = 1
    return loadInvitationPage()
  }

  const emitChange = () => hooks.onChange(eventId(), changePatch(counts))

  async function checkIn(row: Invitation): Promise<void> {
    if (!rights.value.checkin) return toast('warning', '当前账号暂无会销签到权限')
    if (upcoming.value) return toast('warning', '活动尚未开始，暂不能签到')
    try {
      await data.updateInvitation(row.invitation_id, { checkin_status: 'checked_in' })
    } catch (error) {
      return toast('error', errorText(error, '客户签到失败'))
    }
    await reloadAfterWrite(`${row.customer_name || '客户'}已签到`)
  }

  const planValid = (day: string, period: string) => dayInRange(day, startDay.value, endDay.value) && periodOf(period) !== ''

  async function savePlan(invitationId: string, input: PlanInput): Promise<boolean> {
    if (!planValid(input.attendanceDate, input.attendancePeriod)) {
      toast('warning', TEXT_PLAN_INVALID)
      return false
    }
    try {
      await data.updateInvitation(invitationId, { attendance_date: serverDay(input.attendanceDate), attendance_period: periodOf(input.attendancePeriod), remark: input.remark.trim() })
    } catch (error) {
      toast('error', errorText(error, '更新邀约信息失败'))
      return false
    }
    await reloadAfterWrite('邀约信息已更新')
    return true
  }

  async function removeInvitation(row: Invitation, confirm: (name: string) => Promise<boolean>): Promise<void> {
    if (!rights.value.remove) return toast('warning', '当前账号暂无删除邀约权限')
    if (!(await confirm(row.customer_name || '客户'))) return
    try {
      await data.deleteInvitation(row.invitation_id)
    } catch (error) {
      return toast('error', errorText(error, '删除邀约失败'))
    }
    if (invitations.value.length === 1 && page.value > 1) page.value -= 1
    await reloadAfterWrite('邀约已删除')
  }

  /** `key`: the opened form's idempotency key, the same on every try of that form. */
  async function createInvitations(customerIds: readonly string[], day: string, period: string, key: string): Promise<boolean> {
    if (!rights.value.invite) {
      toast('warning', TEXT_NO_INVITE_RIGHT)
      return false
    }
    const staffId = text(session.user.user_id)
    const ids = customerIds.map(text).filter(Boolean)
    if (!ids.length || !staffId) {
      toast('warning', '请选择至少一位客户')
      return false
    }
    if (!planValid(day, period)) {
      toast('warning', TEXT_PLAN_INVALID)
      return false
    }
    busy.saving = true
    try {
      let made: unknown
      try {
        made = await data.createInvitations(eventId(), {
          staff_id: staffId, customer_ids: ids, invite_type: 'normal', attendance_date: serverDay(day), attendance_period: periodOf(period),
        }, key)
      } catch (error) {
        toast('error', errorText(error, '添加活动邀约失败'))
        return false
      }
      await reloadAfterWrite(`已向 ${Array.isArray(made) ? made.length : 0} 位客户发出邀约`)
      emitChange()
      return true
    } finally {
      busy.saving = false
    }
  }

  async function createTemporary(input: TemporaryInput, key: string): Promise<boolean> {
    if (!rights.value.invite) {
      toast('warning', TEXT_NO_INVITE_RIGHT)
      return false
    }
    const name = input.customerName.trim()
    const phone = input.customerPhone.trim()
    if (!name || !phone) {
      toast('warning', '请填写客户姓名和联系电话')
      return false
    }
    if (!planValid(input.attendanceDate, input.attendancePeriod)) {
      toast('warning', TEXT_PLAN_INVALID)
      return false
    }
    const staffId = text(session.user.user_id)
    if (!staffId) {
      toast('warning', '当前登录用户信息不完整')
      return false
    }
    busy.saving = true
    try {
      const body: Row = {
        staff_id: staffId, customer_name: name, customer_phone: phone, auto_checkin: input.autoCheckin && !upcoming.value,
        remark: input.remark.trim(), attendance_date: serverDay(input.attendanceDate), attendance_period: periodOf(input.attendancePeriod),
      }
      if (input.storeID.trim()) body.store_id = input.storeID.trim()
      try {
        await data.createTemporaryInvitation(eventId(), body, key)
      } catch (error) {
        toast('warning', errorText(error, '新增临时邀约失败'))
        return false
      }
      await reloadAfterWrite('临时邀约已添加')
      emitChange()
      return true
    } finally {
      busy.saving = false
    }
  }

  const fileBase = (fallbackTitle: string) => eventName.value || fallbackTitle

  async function exportInvitations(fallbackTitle: string): Promise<void> {
    if (busy.exporting) return
    busy.exporting = true
    try {
      const all = invitationOrder((await fetchAll((query: ApiQuery) => data.listInvitations(eventId(), query), invitationQuery(filters))).map(invitationRecord))
      if (!all.length) return toast('info', '暂无符合条件的邀约记录')
      if (await downloadCsv(`${fileBase(fallbackTitle)}-邀约客户.csv`, exportRows(all))) toast('success', `已导出 ${all.length} 条邀约记录`)
    } catch (error) {
      toast('error', errorText(error, '导出邀约列表失败'))
    } finally {
      busy.exporting = false
    }
  }

  async function exportGroup(group: CheckinGroup, fallbackTitle: string): Promise<void> {
    if (busy.groupExport) return
    busy.groupExport = group.key
    try {
      if (await downloadCsv(`${fileBase(fallbackTitle)}-${group.heading}.csv`, exportRows(group.rows))) toast('success', `已导出 ${group.rows.length} 位已签到客户`)
    } catch (error) {
      toast('error', errorText(error, '导出已签到客户失败'))
    } finally {
      busy.groupExport = ''
    }
  }

  return {
    rights, event, products, productNames, invitations, total, page, pageSize, filters, checkedIn, signed, staff, counts, busy, listError,
    startDay, endDay, upcoming, eventName, groups,
    loadEverything, loadInvitationPage, search, checkIn, savePlan, removeInvitation, createInvitations, createTemporary, exportInvitations, exportGroup, emitChange,
  }
}

export type ActivityPanel = ReturnType<typeof useActivityPanel>
export type { Period }
