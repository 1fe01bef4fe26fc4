// The one time scale of the end-to-end tests, and the product's own limits they wait past.

/**
 * Waits that only catch a hang are multiplied by TEST_TIME_SCALE (default 1),
 * so a slow machine is given more time in one place; a wait still ends as soon as its condition holds.
 */
export const timeScale = (() => {
  const value = Number(process.env.TEST_TIME_SCALE || 1)
  return Number.isFinite(value) && value > 0 ? value : 1
})()
/** A hang-catching limit of `ms` at the configured scale. */
export const hangMs = (ms) => Math.round(ms * timeScale)

/**
 * The product's own time limits that tests wait past, mirrored here once:
 * the window opener gives up after 5 s (web/shell/windows/openDialogWindow.ts,
 * web/core/desktop/windows.ts), an order window waits 60 s for main to save
 * (web/orders/topics.ts). A wait that follows one is that limit plus `beyondLimit`.
 */
export const productLimits = Object.freeze({ windowOpenMs: 5000, orderCreateMs: 60000 })
/** A wait for an outcome the product decides within `limitMs`: the limit and a scaled margin. */
export const beyondLimit = (limitMs) => limitMs + hangMs(15000)

/**
 * The one polling wait of the end-to-end tests: runs `attempt` until it gives a
 * truthy value (a throw counts as not yet), within `timeoutMs` at the scale;
 * then fails naming `what`, the attempt's last error, and what `shown()` says
 * the product shows, when given.
 */
export async function pollUntil(what, attempt, timeoutMs = 15000, shown) {
  const deadline = Date.now() + hangMs(timeoutMs)
  for (;;) {
    let failure
    const value = await attempt().catch((error) => {
      failure = error
      return undefined
    })
    if (value) return value
    if (Date.now() > deadline) {
      const seen = shown ? await shown().catch((error) => `? (${error?.message ?? error})`) : ''
      const why = failure ? `: ${failure?.message ?? failure}` : ''
      throw new Error(`timed out waiting for ${what}${why}${seen ? `; ${seen}` : ''}`, failure ? { cause: failure } : undefined)
    }
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

/** The agency's calendar date (Asia/Shanghai) of an instant, YYYY-MM-DD: what the product names its days and files by. */
export const agencyDate = (at = new Date()) =>
  new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Shanghai', year: 'numeric', month: '2-digit', day: '2-digit' }).format(at)
