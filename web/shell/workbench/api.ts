// Workbench-statistics and todos families, with the look-up of current stores and the
// one ledger read (the finance workbench's records and their export) it shares with finance.
import { readCurrentStores } from '../../core/api/currentStores'
import { apiRequest, jsonBody, pathSegment } from '../../core/api/client'
import type { ApiPage, ApiQuery } from '../../core/api/types'

export type Answer = Record<string, unknown>

export interface StoreFilter extends ApiQuery {
  store_id?: string
}

export interface RangeFilter extends StoreFilter {
  start_date?: string
  end_date?: string
}

export interface TodoRecord {
  id?: string | number
  todo_id?: string | number
  title?: string
  description?: string
  completed?: boolean
  readonly?: boolean
  due_date?: string
  priority?: string
  [field: string]: unknown
}

export type FinancialRecord = Record<string, unknown>

export const workbenchApi = {
  getPersonalDashboard: (query: StoreFilter = {}) => apiRequest<Answer>('statistics/personal', { query }),
  getPersonalTasks: (query: StoreFilter = {}) => apiRequest<Answer>('statistics/personal-tasks', { query }),
  getFinanceOverview: (query: RangeFilter = {}) => apiRequest<Answer>('statistics/finance/overview', { query }),
  getAdminDashboardSummary: (query: RangeFilter = {}) =>
    apiRequest<Answer>('statistics/dashboard-summary', { query: { ranking_period: 'range', limit: 20, ...query } }),
  getStatisticsOverview: (query: RangeFilter = {}) => apiRequest<Answer>('statistics/overview', { query }),
  getStatisticsOperations: (query: RangeFilter = {}) => apiRequest<Answer>('statistics/operations', { query }),
  listTodos: () => apiRequest<{ items?: TodoRecord[] }>('todos'),
  updateTodo: async (id: string | number, completed: boolean) =>
    apiRequest<unknown>(`todos/${pathSegment(id)}`, { method: 'PUT', body: jsonBody({ completed }) }),
  listCurrentStores: () => readCurrentStores<Answer>(),
  listLedgerRecords: (query: ApiQuery = {}) => apiRequest<ApiPage<FinancialRecord>>('financial-records', { query }),
}
