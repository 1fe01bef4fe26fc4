// The main window's permanent answers to customer requests of secondary
// windows (loaded by the shell): look-ups, the order windows' relatives and
// balance, a balance panel's ledger and adjustment, and everything a
// customer-detail window and its small window ask for.
import { registerMainWindowHandler } from '../shell/handlers/registry'
import { startAdjustResponder, startLedgerResponder } from './balanceBridge'
import { startCustomerLookupResponder } from './customerLookupBridge'
import { customersApi, customerBalancesApi } from './api'
import {
  startAssociationsResponder,
  startFollowUpResponder,
  startMutationResponder,
  startPlaybackResponder,
  startRelativeMutationResponder,
} from './detailHandlers'
import { answerGuarded } from '../shell/bridge/guardedAnswer'
import { TEXT_BALANCE_DENIED, TEXT_RELATIVES_DENIED, customerBalanceTopic, customerIdOf, customerRelativesTopic } from './topics'

export function startRelativesResponder(): () => void {
  return answerGuarded(customerRelativesTopic, {
    permission: 'customer.view',
    denied: TEXT_RELATIVES_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (_request, customerId) => {
      const list = await customersApi.listCustomerRelatives(customerId)
      return { relatives: Array.isArray(list) ? list : [] }
    },
  })
}

export function startBalanceResponder(): () => void {
  return answerGuarded(customerBalanceTopic, {
    permission: 'customer_balance.view',
    denied: TEXT_BALANCE_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (_request, customerId) => {
      const balance = await customerBalancesApi.getCustomerBalance(customerId)
      return { balance: balance && typeof balance === 'object' ? balance : {} }
    },
  })
}

registerMainWindowHandler('customer:lookup', startCustomerLookupResponder)
registerMainWindowHandler('customer:relatives:load', startRelativesResponder)
registerMainWindowHandler('customer:balance:load', startBalanceResponder)
registerMainWindowHandler('customer:balance:ledgers', startLedgerResponder)
registerMainWindowHandler('customer:balance:adjust', startAdjustResponder)
registerMainWindowHandler('customer:associations', startAssociationsResponder)
registerMainWindowHandler('customer:mutation', startMutationResponder)
registerMainWindowHandler('customer:follow-up', startFollowUpResponder)
registerMainWindowHandler('customer:relative:mutation', startRelativeMutationResponder)
registerMainWindowHandler('customer:call-recording:playback', startPlaybackResponder)
