// Window events the departure views listen to or send.

/** Sent by the cost-claim window after a claim of a departure changed: {departureID}. */
export const COST_CLAIM_UPDATED_EVENT = 'larkspan:cost-claim:updated'
