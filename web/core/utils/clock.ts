// The clock of waits that poll (scan verdicts and the like): tests hand in
// their own, so a wait of seconds runs at once.
export interface Clock {
  now: () => number
  sleep: (ms: number) => Promise<void>
}

export const realClock: Clock = { now: () => Date.now(), sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)) }
