// Talking to the stand-in's test control from the unit tests.
import { beforeAll, expect, inject } from 'vitest'
import { control, DEMO_PASSWORD, standInAvailable, type LoggedRequest, type Rule } from '../../../local-service/testing/start.mjs'
import { flush } from './fakeHost'
import { waitUntil } from './wait'

export { DEMO_PASSWORD, standInAvailable, type LoggedRequest, type Rule }

let standInUrl = ''

/**
 * Takes this worker's stand-in (tests/setup/standIn.ts starts one per worker)
 * for the tests that follow and resets it first: back to the seed data, no
 * rules, no tokens, an empty request log, as if just started.
 */
export function useStandIn(onReady: (url: string) => void = () => undefined): void {
  beforeAll(async () => {
    const urls = inject('standInUrls')
    const url = urls[Number(process.env.VITEST_POOL_ID) - 1]
    if (!url) throw new Error(`no stand-in for worker ${process.env.VITEST_POOL_ID} among ${urls.length}`)
    await control(url).reset()
    standInUrl = url
    onReady(standInUrl)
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
  /** Lets the requests a holdUntilReleased rule keeps go on, and sends the bodies a holdBodyUntilReleased rule keeps. */
  release: () => control(standInUrl).release(),
  /** How many requests or bodies wait for a release now: a barrier. */
  held: () => control(standInUrl).held(),
  invalidateTokens: (username?: string) => control(standInUrl).invalidateTokens(username),
  requests: () => control(standInUrl).requests(),
  clearRequests: () => control(standInUrl).clearRequests(),
}

/**
 * A write sent again while the first is at the service: `first` is sent, the stand-in holds
 * its `method` `path` request (a barrier, not a wait), `again` is sent, then the first is let
 * go; gives both outcomes. The rule and any held request are gone afterwards.
 */
export async function sentAgainWhileHeld<A, B>(path: string, first: () => Promise<A>, again: () => Promise<B>, method = 'POST'): Promise<[A, B]> {
  await standIn.rule({ method, path, holdUntilReleased: true, times: 1 })
  try {
    const one = first()
    await waitUntil('the first write held', async () => expect(await standIn.held()).toEqual({ waiting: 1 }))
    const two = again()
    await flush()
    await standIn.release()
    return await Promise.all([one, two])
  } finally {
    await standIn.clearRules()
    await standIn.release()
  }
}
