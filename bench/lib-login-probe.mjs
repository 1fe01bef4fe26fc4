// Shared by the benchmarks: the test of a usable sign-in form, an in-page
// probe that notes when the form first becomes usable, and cold runs of the
// desktop host under Xvfb driven by WebKitWebDriver (the end-to-end harness).
import { readFile } from 'node:fs/promises'
import { defaultBinary, descendants, sleep, startDesktop } from '../e2e/desktop/harness.mjs'

/** Script source of a function that tells whether the sign-in form can be used. */
export const FORM_READY = `function () {
  var input = document.querySelector('input[name="username"]');
  var button = document.querySelector('button[type="submit"]');
  return !!input && !input.disabled && !!button && !button.disabled && !document.getElementById('app-startup');
}`

// Installs itself once per document. A mutation observer notes the first
// moment the form is ready, so the figure does not depend on how often we poll.
// Returns { at, origin, installedReady }: `at` is performance.now() at that
// moment (null while not ready), `origin` is performance.timeOrigin, and
// `installedReady` says the form was already ready when the probe arrived
// (then `at` is only an upper bound).
export const PROBE = `(function () {
  var w = window;
  if (!w.__loginProbe) {
    var ready = ${FORM_READY};
    var p = w.__loginProbe = { at: null, origin: performance.timeOrigin, installedReady: false };
    var check = function () {
      if (p.at !== null || !ready()) return;
      p.at = performance.now();
      if (observer) observer.disconnect();
    };
    var observer = null;
    if (ready()) { p.installedReady = true; check(); }
    else {
      observer = new MutationObserver(check);
      observer.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
    }
  }
  return w.__loginProbe;
})()`

// Process start as epoch ms, from /proc (clock ticks since boot; the boot
// moment from /proc/uptime, which is finer than btime's whole seconds).
const CLK_TCK = 100
async function processStartEpochMs(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8')
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  const startTicks = Number(fields[19])
  const uptime = Number((await readFile('/proc/uptime', 'utf8')).split(' ')[0])
  const bootEpoch = Date.now() - uptime * 1000
  return bootEpoch + (startTicks / CLK_TCK) * 1000
}

/**
 * One cold run of the host: fresh Xvfb, HOME and WebKitWebDriver; a new
 * session launches the program. Returns, in ms:
 *   page     navigation start -> form interactive, from inside the page
 *   process  program process start -> form interactive
 *   session  new-session request -> form interactive (page clock)
 *   polled   new-session request -> the poll that saw it (node clock)
 * and `files`, the script and style paths the page references.
 */
export async function hostRun({ binary = defaultBinary, timeoutMs = 30000 } = {}) {
  // pageLoadStrategy none: scripts run without waiting for the load event,
  // so the probe can arrive before the form does.
  const app = await startDesktop({ binary, capabilities: { pageLoadStrategy: 'none' } })
  const { driver } = app
  try {
    // /proc truncates command names to 15 characters.
    const comm = binary.split('/').pop().slice(0, 15)
    const program = (await descendants(app.driverPid)).find((p) => p.name === comm)
    const programStart = program ? await processStartEpochMs(program.pid) : null
    const until = Date.now() + timeoutMs
    for (;;) {
      const r = await driver.executeScript(`return location.protocol === 'app:' ? ${PROBE} : null`).catch(() => null)
      if (r && r.at !== null) {
        const polled = Date.now() - app.sessionEpoch
        const readyEpoch = r.origin + r.at
        // Which scripts and styles the page references. Resource timing stays
        // empty for the app: scheme, so read the elements (Vite adds a link
        // for every lazy chunk it loads).
        const files = await driver.executeScript(`return [...document.querySelectorAll('script[src], link[href]')]
          .map((e) => new URL(e.src || e.href).pathname).filter((p) => /\\.(js|css)$/.test(p))`)
        return { files, page: r.at, process: programStart === null ? NaN : readyEpoch - programStart,
          session: readyEpoch - app.sessionEpoch, polled, installedReady: r.installedReady }
      }
      if (Date.now() > until) throw new Error(`the sign-in form did not become interactive in the host\n${app.output()}`)
      await sleep(10)
    }
  } finally {
    await app.stop()
  }
}
