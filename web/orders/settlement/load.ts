// Reading an order's settlement: its versions and the commissions they produced.
import { ApiRequestError } from '../../core/api/types'
import { moneyNumber } from '../../core/utils/money'
import { plainRows } from '../../core/utils/rows'
import { orderSettlementsApi } from './api'
import type { Row, SettlementVersion } from './rules'

export interface SettlementHistory {
  history: SettlementVersion[]
  commissions: Row[]
}

const COMMISSION_PAGE = 100
// a runaway total must not keep the panel reading for ever
const COMMISSION_PAGE_LIMIT = 50

/**
 * The order's commissions: asked by its order id and read page by page while the total says
 * there are more, then kept only for that order (a server that ignores the filter answers
 * other orders' rows too).
 */
export async function loadOrderCommissions(orderId: string): Promise<Row[]> {
  const rows: Row[] = []
  for (let page = 1; page <= COMMISSION_PAGE_LIMIT; page += 1) {
    const answer = await orderSettlementsApi.listOrderCommissions({ page, per_page: COMMISSION_PAGE, order_id: orderId })
    const data = plainRows(answer?.data)
    rows.push(...data)
    if (data.length === 0 || rows.length >= (moneyNumber(answer?.total) ?? 0)) break
  }
  return rows.filter((row) => row.order_id === orderId)
}

/** The history and commissions; without the commissions right the list is empty. */
export async function loadSettlementHistory(orderId: string): Promise<SettlementHistory> {
  const answer = await orderSettlementsApi.getOrderSettlementsByOrder(orderId)
  let commissions: Row[] = []
  try {
    commissions = await loadOrderCommissions(orderId)
  } catch (error) {
    if (!(error instanceof ApiRequestError && error.status === 403)) throw error
  }
  return { history: plainRows(answer) as SettlementVersion[], commissions }
}
