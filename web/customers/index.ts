// What other folders use of the customers: the store, the look-up and the
// loaders of order windows, the balance bridge of customer windows, and the
// relative rules. Pickers and panels are components (`components/`).
export { useCustomerStore } from './store'
export { lookupCustomers, installCustomerLookupHandler, type CustomerLookupQuery } from './customerLookupBridge'
export { useCustomerRelativesLoader, useCustomerBalanceLoader } from './useOrderCustomerRelativesBridge'
export { ledgerThroughMain, adjustThroughMain, type LedgerLoader, type BalanceAdjuster } from './balanceBridge'
export * as customerRelations from './relations'
export { saveCustomerRelative, deleteCustomerRelative } from './relativeWrites'
export { customerRecord, customerUpdateBody } from './rules'
export type { CustomerRecord, CustomerOwner, ReferenceOption } from './types'
