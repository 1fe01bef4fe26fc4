// Vitest's global set-up: one stand-in per worker (local-service/testing/start.mjs:
// in-memory data, test control on, a free port), started once for the run. A
// test file uses its worker's (VITEST_POOL_ID) and resets it first, so files
// never see each other's data and none waits for a service of its own to start.
import { availableParallelism } from 'node:os'
import type { TestProject } from 'vitest/node'
import { standInAvailable, startStandIn, type RunningStandIn } from '../../../local-service/testing/start.mjs'

declare module 'vitest' {
  export interface ProvidedContext {
    /** The stand-in of each worker: index VITEST_POOL_ID - 1. */
    standInUrls: string[]
  }
}

export default async function startStandIns(project: TestProject): Promise<() => Promise<void>> {
  const running: RunningStandIn[] = []
  const stop = async () => {
    await Promise.all(running.map((service) => service.stop()))
  }
  if (standInAvailable) {
    // Workers are numbered from 1 up and never outnumber the files.
    const files = project.vitest.state.getFilepaths().length
    // the run's worker limit: a project's own config (vite.config.ts has two) does not carry it
    // (without --maxWorkers it may be unset or a share of the cores: then as many as the cores)
    const given = Number(project.vitest.config.maxWorkers)
    const max = Number.isInteger(given) && given > 0 ? given : availableParallelism()
    const workers = Math.max(1, Math.min(max, files || max))
    const started = await Promise.allSettled(Array.from({ length: workers }, () => startStandIn()))
    for (const result of started) if (result.status === 'fulfilled') running.push(result.value)
    const failed = started.find((result) => result.status === 'rejected')
    if (failed) {
      await stop()
      throw failed.reason
    }
  }
  project.provide('standInUrls', running.map((service) => service.url))
  return stop
}
