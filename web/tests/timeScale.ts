// The unit tests' one time scale. TEST_TIME_SCALE (a positive number, default
// 1) stretches the case and hook limits and the wait budget alike; a slow
// machine raises it. The limits are there to catch hangs, not to time: at the
// default they hold two cores shared with two busy processes, where a case
// that mounts whole dialogs takes three times what it takes on a quiet machine.
const given = process.env.TEST_TIME_SCALE
const scale = given === undefined || given === '' ? 1 : Number(given)
if (!Number.isFinite(scale) || scale <= 0) throw new Error(`TEST_TIME_SCALE must be a positive number, not "${given}"`)

export const TIME_SCALE = scale
/** How long one test case may run. */
export const CASE_LIMIT_MS = 60000 * scale
/** How long a case that signs in and draws whole pages may run. */
export const LONG_CASE_LIMIT_MS = 3 * CASE_LIMIT_MS
/** How long one hook (a stand-in start, a sign-in before each) may run. */
export const HOOK_LIMIT_MS = 120000 * scale
/** How long one wait may take: under the case limit, so a hang fails with the wait's own reason. */
export const WAIT_BUDGET_MS = 45000 * scale
