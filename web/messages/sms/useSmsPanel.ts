// The SMS panel's own state: the account, the estimate and the records, each
// failing on its own; only the newest answer of each is applied, none after
// the panel is gone or the permission left.
import { errorText } from '../../core/utils/errorText'
import { latestOnly } from '../../core/utils/latest'
import { computed, onBeforeUnmount, reactive, watch } from 'vue'
import { toast } from '../../shell/workbench/toast'
import { messagesApi } from '../api'
import { exceedsAvailable, smsAccountView, smsEstimate, smsRecord, type SmsAccountView, type SmsEstimate, type SmsRecord } from './rules'
import { numberRefusal } from '../../core/ui/numberField'
import { useAccess } from '../../shell/useAccess'

type Row = Record<string, unknown>

export function useSmsPanel() {
  let gone = false
  const { can: may } = useAccess()
  const rights = computed(() => ({
    account: may('message.sms.account.view'),
    estimate: may('message.sms.account.view') || may('message.send'),
    records: may('message.sms.record.view'),
  }))

  const account = reactive<{ view: SmsAccountView | null; loading: boolean; error: string }>({ view: null, loading: false, error: '' })
  const estimate = reactive<{ text: string; recipients: number | null; result: SmsEstimate | null; loading: boolean }>({ text: '', recipients: 1, result: null, loading: false })
  const records = reactive<{ page: number; pageSize: number; total: number; rows: SmsRecord[]; loading: boolean; error: string }>({
    page: 1, pageSize: 20, total: 0, rows: [], loading: false, error: '',
  })
  const accountSeq = latestOnly(() => !gone)
  const recordSeq = latestOnly(() => !gone)

  async function loadAccount(): Promise<void> {
    if (!rights.value.account) {
      accountSeq.drop()
      Object.assign(account, { view: null, loading: false, error: '' })
      return
    }
    const current = accountSeq.begin()
    account.loading = true
    try {
      const answer = await messagesApi.getSmsAccount()
      if (!current() || !rights.value.account) return
      Object.assign(account, { view: smsAccountView(answer), error: '' })
    } catch (error) {
      if (current()) account.error = errorText(error, '加载短信账户失败')
    } finally {
      if (current()) account.loading = false
    }
  }

  async function loadRecords(): Promise<void> {
    if (!rights.value.records) {
      recordSeq.drop()
      Object.assign(records, { rows: [], total: 0, loading: false, error: '' })
      return
    }
    const current = recordSeq.begin()
    records.loading = true
    try {
      let answer = await messagesApi.listSmsRecords({ page: records.page, per_page: records.pageSize })
      if (!current()) return
      let list = Array.isArray(answer?.data) ? answer.data : []
      if (list.length === 0 && records.page > 1) {
        // the page emptied meanwhile (records purged): back to the first
        records.page = 1
        answer = await messagesApi.listSmsRecords({ page: 1, per_page: records.pageSize })
        if (!current()) return
        list = Array.isArray(answer?.data) ? answer.data : []
      }
      records.rows = list.filter((x): x is Row => !!x && typeof x === 'object').map(smsRecord)
      if (typeof answer?.current_page === 'number') records.page = answer.current_page
      if (typeof answer?.per_page === 'number' && answer.per_page > 0) records.pageSize = answer.per_page
      records.total = typeof answer?.total === 'number' ? answer.total : records.rows.length
      records.error = ''
    } catch (error) {
      if (current()) records.error = errorText(error, '加载短信发送记录失败')
    } finally {
      if (current()) records.loading = false
    }
  }

  async function refresh(): Promise<void> {
    records.page = 1
    await Promise.allSettled([loadAccount(), loadRecords()])
  }
  function goPage(page: number): void {
    records.page = page
    void loadRecords()
  }
  function setPageSize(size: number): void {
    records.pageSize = size
    records.page = 1
    void loadRecords()
  }

  async function runEstimate(): Promise<void> {
    if (estimate.loading) return
    // the count as typed: one that is not a whole number from 1 is refused, not changed
    const refusal = numberRefusal(estimate.recipients, { label: '预估人数', min: 1, decimals: 0, required: true })
    if (refusal) return void toast('warning', refusal)
    estimate.loading = true
    try {
      const count = estimate.recipients as number
      const answer = await messagesApi.estimateSms({ content: estimate.text, recipient_count: count })
      if (!gone) estimate.result = smsEstimate(answer)
    } catch (error) {
      if (!gone) toast('warning', errorText(error, '短信费用预估失败'))
    } finally {
      estimate.loading = false
    }
  }
  const short = computed(() => {
    const a = account.view
    const r = estimate.result
    return !!(rights.value.account && a && r && exceedsAvailable(r.amount, a.balance, a.frozenBalance))
  })

  // a new session profile may change what the panel shows
  watch(() => `${rights.value.account}|${rights.value.estimate}|${rights.value.records}`, () => void refresh())
  onBeforeUnmount(() => {
    gone = true
  })

  return { rights, account, estimate, records, short, refresh, loadAccount, loadRecords, goPage, setPageSize, runEstimate }
}
