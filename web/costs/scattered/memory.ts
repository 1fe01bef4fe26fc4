// What the main window remembers per scattered-tour order for the sign-in: the idempotency key
// of a pending creation and the draft a failed submission left, so a retry from a window or
// after leaving the page updates that draft instead of creating again; and which orders have
// a save running, so a second one for the same order waits its turn.
import { defineStore } from 'pinia'

export interface RememberedDraft {
  claimID: string
  version: number
}

export const useScatteredClaimMemory = defineStore('scatteredCostClaims', {
  state: () => ({
    keys: {} as Record<string, string>,
    drafts: {} as Record<string, RememberedDraft>,
    running: [] as string[],
  }),
  actions: {
    keyFor(orderId: string): string {
      if (!this.keys[orderId]) this.keys[orderId] = `desktop-cost-claim:${orderId}:${crypto.randomUUID()}`
      return this.keys[orderId]
    },
    remember(orderId: string, draft: RememberedDraft): void {
      this.drafts[orderId] = { ...draft }
    },
    forget(orderId: string): void {
      delete this.drafts[orderId]
      delete this.keys[orderId]
    },
    /** False when a save for the order is already running. */
    begin(orderId: string): boolean {
      if (this.running.includes(orderId)) return false
      this.running.push(orderId)
      return true
    },
    end(orderId: string): void {
      this.running = this.running.filter((id) => id !== orderId)
    },
  },
})
