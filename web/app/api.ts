// The `api` object: every family's operations in one flat object, for the
// end-to-end hooks and as the listing of what the client can ask of the
// service. Stores call their own family directly. A subsystem adds its
// family here with one line.
import { filesApi } from '../core/api/files'
import { sessionApi } from '../core/api/session'
import { costClaimsApi, productBaseCostApi } from '../costs/api'
import { customerBalancesApi, customerFieldsApi, customerPoolApi, customersApi } from '../customers/api'
import { leadsApi } from '../customers/leads/leadState'
import { departuresApi } from '../departures/api'
import { scatteredPlansApi } from '../departures/scattered/api'
import { enterpriseApi } from '../enterprise/api'
import { financeApi } from '../finance/api'
import { couponsApi, marketingEventsApi } from '../marketing/api'
import { messagesApi } from '../messages/api'
import { approvalRequestsApi, approvalTypesApi, attendanceApi, attendanceSettingsApi, leaveQuotasApi, workReportsApi } from '../office/api'
import { orderOperatingReportApi, ordersApi } from '../orders/api'
import { orderSettlementsApi } from '../orders/settlement/api'
import { orderPaymentIntentsApi, paymentChannelsApi, paymentConfigurationApi, wechatMerchantApi } from '../payments/api'
import { productsApi } from '../products/api'
import { groundAgentsApi } from '../products/groundAgents/api'
import { accountApi } from '../shell/account/api'
import { workbenchApi } from '../shell/workbench/api'
import { joinApiFamilies } from './families'

export const apiFamilies = {
  session: sessionApi,
  files: filesApi,
  workbench: workbenchApi,
  account: accountApi,
  enterprise: enterpriseApi,
  messages: messagesApi,
  customers: customersApi,
  customerPool: customerPoolApi,
  customerFields: customerFieldsApi,
  customerBalances: customerBalancesApi,
  marketingEvents: marketingEventsApi,
  coupons: couponsApi,
  products: productsApi,
  departures: departuresApi,
  orders: ordersApi,
  paymentChannels: paymentChannelsApi,
  orderPaymentIntents: orderPaymentIntentsApi,
  paymentConfiguration: paymentConfigurationApi,
  finance: financeApi,
  costClaims: costClaimsApi,
  orderSettlements: orderSettlementsApi,
  approvalTypes: approvalTypesApi,
  leaveQuotas: leaveQuotasApi,
  approvalRequests: approvalRequestsApi,
  attendance: attendanceApi,
  attendanceSettings: attendanceSettingsApi,
  workReports: workReportsApi,
  groundAgents: groundAgentsApi,
  leads: leadsApi,
  scatteredPlans: scatteredPlansApi,
  productBaseCost: productBaseCostApi,
  orderOperatingReport: orderOperatingReportApi,
  wechatMerchant: wechatMerchantApi,
}

export const api = joinApiFamilies(apiFamilies)

export type Api = typeof api
