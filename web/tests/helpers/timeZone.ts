// Runs a check as if the computer were in the given zone (Node re-reads TZ
// when it is assigned), then puts the run's own zone back. For the displays
// that follow the computer's zone; business times take Asia/Shanghai
// explicitly and need no pinned zone.
export function inTimeZone<T>(zone: string, check: () => T): T {
  const before = process.env.TZ
  process.env.TZ = zone
  try {
    return check()
  } finally {
    if (before === undefined) delete process.env.TZ
    else process.env.TZ = before
  }
}
