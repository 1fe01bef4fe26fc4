// A page offers an action only when the service will run it: for every demo account, each offer
// below that the account's codes (its own, else its role's) pass is sent to the stand-in and must
// not be refused for a missing right. The record named does not exist, so a permitted request
// ends in a not-found or a check of its body and changes nothing.
import { describe, expect, test } from 'vitest'
import { apiRequest, configureApiClient } from '../../core/api/client'
import { ApiRequestError } from '../../core/api/types'
import { optionSpec } from '../../customers/list/batch'
import { ASSIGN_OWNER_CODE } from '../../customers/rules'
import { rowActions } from '../../finance/center/rules'
import type { FinanceRow } from '../../finance/rows'
import { fallbackCodesFor } from '../../shell/access'
import { permits, type Can } from '../../shell/useAccess'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standInAvailable, useStandIn } from '../helpers/standIn'

const MISSING = '5f0c9a7e-2b1d-4c3e-9f8a-7b6c5d4e3f2a'
const ACCOUNTS = ['admin', 'manager', 'finance', 'staff', 'custom', 'rootmanager', 'nocodes', 'hr', 'planner'] as const

const payable: FinanceRow = { id: MISSING, recordKind: 'payable-bill', date: '2026-03-01', title: 't', subtitle: '', amount: 100, status: 'pending', tone: 'warn' }

interface Offer {
  name: string
  offered: (can: Can) => boolean
  method: 'POST' | 'PUT'
  path: string
}

const OFFERS: readonly Offer[] = [
  {
    name: '客户列表 › 批量转入公海',
    offered: (can) => can(optionSpec('pool')!.permission),
    method: 'POST',
    path: `customers/${MISSING}/abandon`,
  },
  {
    name: '客户详情 › 分配负责人',
    offered: (can) => can(ASSIGN_OWNER_CODE),
    method: 'POST',
    path: `customers/${MISSING}/assign`,
  },
  {
    name: '应付管理 › 确认付款',
    offered: (can) => rowActions('finance-payables', payable, can).some((a) => a.kind === 'payable-payment'),
    method: 'POST',
    path: `payable-bills/${MISSING}/payments`,
  },
]

/** The status the service refuses the offer's request with (0: it ran). */
async function refusal(offer: Offer): Promise<number> {
  try {
    await apiRequest(offer.path, { method: offer.method, headers: { 'Content-Type': 'application/json' }, body: '{}' })
    return 0
  } catch (error) {
    if (!(error instanceof ApiRequestError)) throw error
    await expectConsole('error', notOkAnswer(offer.method, `/api/${offer.path}`, error.status))
    return error.status
  }
}

describe.skipIf(!standInAvailable)('offers and the service agree (stand-in)', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))

  test.each(ACCOUNTS)('%s: no offered action is refused for a missing right', async (account) => {
    const session = await signInAs(account)
    const fallback = await fallbackCodesFor(session.user)
    const can: Can = (codes) => permits(session.user, codes, fallback)
    const refused: string[] = []
    for (const offer of OFFERS) {
      if (offer.offered(can) && (await refusal(offer)) === 403) refused.push(offer.name)
    }
    expect(refused).toEqual([])
  })
})
