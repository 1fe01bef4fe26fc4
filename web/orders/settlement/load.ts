// Reading an order's settlement: its versions and the commissions they produced.
import { ApiRequestError } from '../../core/api/types'
import { readAllPages } from '../../core/api/pages'
import { plainRows } from '../../core/utils/rows'
import { orderSettlementsApi } from './api'
import type { Row, SettlementVersion } from './rules'

export interface SettlementHistory {
  history: SettlementVersion[]
  commissions: Row[]
}

const COMMISSION_PAGE = 100

/**
 * The order's commissions: asked by its order id, every page (readAllPages), then kept only
 * for that order (a server that ignores the filter answers other orders' rows too).
 */
export async function loadOrderCommissions(orderId: string): Promise<Row[]> {
  const { rows } = await readAllPages((page, perPage) => orderSettlementsApi.listOrderCommissions({ page, per_page: perPage, order_id: orderId }), COMMISSION_PAGE)
  return plainRows(rows).filter((row) => row.order_id === orderId)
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
