// The `ground-agent` store (suppliers and their accounts) and the
// `ground-agent:form` topic through which the supplier form window submits
// to the supplier page (no correlation id; the window waits `groundAgentFormMs`).
import { errorText } from '../../core/utils/errorText'
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { ApiRequestError, type ApiQuery } from '../../core/api/types'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { emitEventTo } from '../../core/desktop/events'
import { limits } from '../../core/limits'
import { latestOnly } from '../../core/utils/latest'
import { defineBridgeTopic, isRecord, isText } from '../../shell/bridge/topics'
import { groundAgentsApi } from './api'
import {
  accountInactive, accountProblem, existingAccountBody, groundAgentRecord, newAccountBody, supplierBody, unreadAccountsProblem, type GroundAgentRecord, type SupplierBankAccount,
} from './rules'

export const TEXT_NO_ACCOUNT_MANAGE = '当前账号暂无维护收款账户权限'
export const TEXT_GROUND_AGENT_TIMEOUT = '主窗口未完成本次保存，请关闭后重新打开页面核对数据'

/**
 * A supplier as the page holds it; `accountsUnavailable` when its accounts could not be read,
 * `accountsReadOnly` when the user may see them but not maintain them (the form shows them only).
 */
export type HeldGroundAgent = GroundAgentRecord & { accountsUnavailable?: boolean; accountsReadOnly?: boolean }

const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : isRecord(v) && Array.isArray(v.data) ? v.data : [])
const unavailable = (error: unknown) => error instanceof ApiRequestError && error.status === 503

/** The supplier was written but its accounts were not (all): says which, the form shows the saved state again. */
export class GroundAgentPartialSave extends Error {
  constructor(readonly agentId: string, reason: string) {
    super(`供应商资料已保存，收款账户未全部保存：${reason}。请核对当前保存的收款账户后再试`)
    this.name = 'GroundAgentPartialSave'
  }
}

const reasonOf = (error: unknown): string => errorText(error, '收款账户保存失败').trim()

export interface SaveOptions {
  /** One per opened form: a retried create (and each new account) replays the first. */
  formKey?: string
  /** Whether the user may read accounts (else they are neither read nor written back). */
  canReadAccounts?: boolean
  /** Whether the user may maintain accounts (else the accounts are left as the service holds them). */
  canManageAccounts?: boolean
}

export const useGroundAgentStore = defineStore('ground-agent', () => {
  const items = ref<HeldGroundAgent[]>([])
  const total = ref(0)
  const loads = latestOnly()
  const loaded = ref(false)
  const getByID = computed(() => (agentId: string) => items.value.find((a) => a.agent_id === agentId))

  function put(agent: HeldGroundAgent): HeldGroundAgent {
    const at = items.value.findIndex((a) => a.agent_id === agent.agent_id)
    const next = [...items.value]
    if (at >= 0) next[at] = agent
    else next.unshift(agent)
    items.value = next
    return agent
  }

  async function load(filters: ApiQuery = {}, force = false): Promise<HeldGroundAgent[]> {
    if (loaded.value && !force && Object.keys(filters).length === 0) return items.value
    const mine = loads.begin()
    items.value = []
    const answer = await groundAgentsApi.listGroundAgentPage({ page: 1, per_page: 100, ...filters })
    const rows = list(answer).map((r) => groundAgentRecord(r))
    if (mine()) {
      items.value = rows
      total.value = isRecord(answer) && typeof answer.total === 'number' ? answer.total : rows.length
      loaded.value = true
    }
    return rows
  }

  async function loadDetail(agentId: string, canReadAccounts = true): Promise<HeldGroundAgent> {
    const supplier = await groundAgentsApi.getGroundAgent(agentId)
    let accounts: unknown[] = []
    let accountsUnavailable = !canReadAccounts
    if (canReadAccounts) {
      try {
        accounts = list(await groundAgentsApi.listGroundAgentAccounts(agentId))
      } catch (error) {
        if (!unavailable(error)) throw error
        accountsUnavailable = true
      }
    }
    const record: HeldGroundAgent = { ...groundAgentRecord(supplier, accounts), ...(accountsUnavailable ? { accountsUnavailable } : {}) }
    return put(record)
  }

  async function syncBankAccounts(agentId: string, accounts: readonly SupplierBankAccount[], formKey = ''): Promise<void> {
    let existing: SupplierBankAccount[]
    try {
      existing = list(await groundAgentsApi.listGroundAgentAccounts(agentId)).map((a) => groundAgentRecord({}, [a]).bank_accounts[0]!)
    } catch (error) {
      if (unavailable(error) && accounts.length === 0) return
      throw error
    }
    const kept = new Set(accounts.map((a) => a.account_id).filter(Boolean))
    for (const [at, account] of accounts.entries()) {
      // a disabled account is read-only in the form: nothing to write
      if (accountInactive(account)) continue
      if (account.account_id) {
        await groundAgentsApi.updateGroundAgentAccount(agentId, account.account_id, existingAccountBody(account))
        continue
      }
      const made = await groundAgentsApi.createGroundAgentAccount(agentId, newAccountBody(account), formKey ? `${formKey}-account-${at}` : '')
      const id = typeof made?.account_id === 'string' ? made.account_id : ''
      // a replayed add answers an account the list above already holds: it stays
      if (id) kept.add(id)
      if (account.is_default && id) await groundAgentsApi.setDefaultGroundAgentAccount(agentId, id)
    }
    for (const old of existing) if (old.account_id && !kept.has(old.account_id)) await groundAgentsApi.disableGroundAgentAccount(agentId, old.account_id)
    const chosen = accounts.find((a) => a.is_default && a.account_id)
    if (chosen?.account_id) await groundAgentsApi.setDefaultGroundAgentAccount(agentId, chosen.account_id)
  }

  async function save(agent: HeldGroundAgent, options: SaveOptions = {}): Promise<HeldGroundAgent> {
    const canRead = options.canReadAccounts !== false
    const canManage = options.canManageAccounts !== false
    if (agent.agent_id) {
      // what would fail half-way is refused before anything is written
      const problem = canManage ? unreadAccountsProblem(canRead ? agent : { ...agent, accountsUnavailable: true }) || accountProblem(agent.bank_accounts) : ''
      if (problem) throw new Error(problem)
      await groundAgentsApi.updateGroundAgent(agent.agent_id, supplierBody(agent))
      // accounts that were never read are left as they are, never disabled for looking absent
      if (canManage && canRead && !agent.accountsUnavailable) {
        try {
          await syncBankAccounts(agent.agent_id, agent.bank_accounts, options.formKey)
        } catch (error) {
          throw new GroundAgentPartialSave(agent.agent_id, reasonOf(error))
        }
      }
      // everything is written: a failed read-back does not make the save a failure
      const id = agent.agent_id
      return loadDetail(id, canRead).catch(() => put({ ...groundAgentRecord({ ...supplierBody(agent), agent_id: id }), accountsUnavailable: true }))
    }
    if (!canManage && agent.bank_accounts.length > 0) throw new Error(TEXT_NO_ACCOUNT_MANAGE)
    const answer = await groundAgentsApi.createGroundAgent({ ...supplierBody(agent), bank_accounts: agent.bank_accounts.map(newAccountBody) }, options.formKey)
    const created = groundAgentRecord(answer)
    // created with its accounts: a failed read-back does not make the creation a failure either
    if (agent.bank_accounts.length > 0 && created.agent_id) return loadDetail(created.agent_id, canRead).catch(() => put({ ...created, accountsUnavailable: true }))
    const held = items.value.some((a) => a.agent_id === created.agent_id)
    put(created)
    if (loaded.value && !held) total.value += 1
    return created
  }

  async function remove(agentId: string): Promise<void> {
    await groundAgentsApi.deleteGroundAgent(agentId)
    items.value = items.value.filter((a) => a.agent_id !== agentId)
  }

  return { items, total, loaded, getByID, load, loadDetail, save, syncBankAccounts, remove }
})

// ---- ground-agent:form ----

export interface GroundAgentFormSubmission extends Record<string, unknown> {
  agent: HeldGroundAgent
  replyTo: string
  /** One per opened form window, resent with a repeated save. */
  formKey?: string
}

export interface GroundAgentFormResult extends Record<string, unknown> {
  success: boolean
  message: string
  replyTo: string
}

export const isGroundAgentFormSubmission = (v: unknown): v is GroundAgentFormSubmission =>
  isRecord(v) && isRecord(v.agent) && isText(v.agent.name) && isText(v.replyTo) && v.replyTo !== '' && (v.formKey === undefined || isText(v.formKey))

export const isGroundAgentFormResult = (v: unknown): v is GroundAgentFormResult =>
  isRecord(v) && typeof v.success === 'boolean' && isText(v.message) && isText(v.replyTo) && v.replyTo !== ''

export const groundAgentFormTopic = defineBridgeTopic<GroundAgentFormSubmission, GroundAgentFormResult>({
  topic: 'ground-agent:form',
  owner: 'products',
  answeredBy: 'page',
  from: ['ground-agent-form'],
  requestVerb: 'submit',
  resultVerb: 'result',
  address: 'replyTo',
  correlation: null,
  // the window waits this long, then 保存 may be pressed again (the repeat gets the first answer)
  timeoutMs: limits.groundAgentFormMs,
  timeoutMessage: TEXT_GROUND_AGENT_TIMEOUT,
  answerStyle: 'success',
  failureMessage: '供应商保存失败',
  isRequest: isGroundAgentFormSubmission,
  isResult: isGroundAgentFormResult,
  matchesRequest: (request, result) => result.replyTo === request.replyTo,
  echo: (request) => ({ replyTo: request.replyTo }),
  // the form window's save sent again is one supplier with one set of accounts
  repeat: {
    key: (request) => (isText(request.formKey) ? request.formKey : ''),
    values: (request) => ({ agent: request.agent }),
  },
})

/** The window's submission to the page; false outside the desktop or when it cannot be sent. */
export async function sendGroundAgentForm(submission: GroundAgentFormSubmission): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  try {
    await emitEventTo('main', groundAgentFormTopic.requestEvent, submission)
    return true
  } catch {
    return false
  }
}

/** The page's answer to the window; false outside the desktop or when it cannot be sent. */
export async function sendGroundAgentFormResult(result: GroundAgentFormResult): Promise<boolean> {
  if (!isDesktopRuntime() || !result.replyTo) return false
  try {
    await emitEventTo(result.replyTo, groundAgentFormTopic.resultEvent, result)
    return true
  } catch {
    return false
  }
}
