// Talking to the stand-in's test control from the unit tests.
import { afterAll, beforeAll } from 'vitest'
import { control, DEMO_PASSWORD, type LoggedRequest, type Rule } from '../../../local-service/testing/start.mjs'
import { startStandIn, standInAvailable, type RunningStandIn } from '../setup/standIn'

export { DEMO_PASSWORD, standInAvailable, type LoggedRequest, type Rule }

let running: RunningStandIn | null = null
let standInUrl = ''

/** Starts this file's stand-in before its tests and stops it after them. */
export function useStandIn(onReady: (url: string) => void = () => undefined): void {
  beforeAll(async () => {
    running = await startStandIn()
    standInUrl = running.url
    onReady(standInUrl)
  }, 60000)
  afterAll(async () => {
    await running?.stop()
    running = null
  })
}

export function currentStandInUrl(): string {
  return standInUrl
}

/** The test control of this file's stand-in. */
export const standIn = {
  reset: () => control(standInUrl).reset(),
  /** Adds generated records to a family's main list (paging past 100 and 500). */
  generate: (family: string, count: number) => control(standInUrl).generate(family, count),
  /** A family's own control operation, at /__control/<family>/<operation>. */
  family: (family: string, operation: string, body: Record<string, unknown> = {}) => control(standInUrl).family(family, operation, body),
  rule: (rule: Rule) => control(standInUrl).rule(rule),
  clearRules: () => control(standInUrl).clearRules(),
  /** Lets the requests a holdUntilReleased rule keeps go on. */
  release: () => control(standInUrl).release(),
  invalidateTokens: (username?: string) => control(standInUrl).invalidateTokens(username),
  requests: () => control(standInUrl).requests(),
  clearRequests: () => control(standInUrl).clearRequests(),
}
