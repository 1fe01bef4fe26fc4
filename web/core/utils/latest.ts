// Only the latest answer counts. Each request begins a turn; an answer whose
// turn has passed (a later request began, the owner dropped what was under way
// on a reset, close or unmount, or the owner is gone) is left unused: it sets
// no rows, shows no error and ends no loading, which belongs to the newer one.
// A load that asks nothing this time (no subject, no right) drops the one under way.
export interface LatestOnly {
  /** Starts a request; the check it returns holds while this request is the latest. */
  begin: () => () => boolean
  /** Invalidates the request under way (reset, close, unmount). */
  drop: () => void
}

export function latestOnly(alive: () => boolean = () => true): LatestOnly {
  let turn = 0
  return {
    begin() {
      turn += 1
      const mine = turn
      return () => mine === turn && alive()
    },
    drop() {
      turn += 1
    },
  }
}
