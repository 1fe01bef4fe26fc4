// A write that went through is said as done even when reading back what it
// changed then fails: that failure says the list could not be refreshed, never
// that the write failed (the user would repeat a write already made).
import { errorText } from './errorText'

export type ReadBack<T> = { refreshed: true; value: T } | { refreshed: false; error: unknown }

/** The read-back after a write that went through; its failure is kept, not thrown. */
export async function readBack<T>(reload: () => Promise<T>): Promise<ReadBack<T>> {
  try {
    return { refreshed: true, value: await reload() }
  } catch (error) {
    return { refreshed: false, error }
  }
}

/** "<done>，<what>刷新失败：<the error's message, else `fallback`>". */
export function refreshFailedText(done: string, error: unknown, what = '列表', fallback = '请点击刷新'): string {
  return `${done}，${what}刷新失败：${errorText(error, fallback)}`
}

/** The one notice after a write that went through: `done` (or `refreshedText`), else the warning above. */
export function afterWriteNotice(
  done: string,
  after: ReadBack<unknown>,
  what = '列表',
  refreshedText = done,
): { kind: 'success' | 'warning'; message: string } {
  return after.refreshed ? { kind: 'success', message: refreshedText } : { kind: 'warning', message: refreshFailedText(done, after.error, what) }
}

/**
 * What a store's write throws when the write went through and only reading
 * back what it changed failed: the caller says the write is done (with
 * `refreshFailedText`), never that it failed, so nobody repeats it.
 */
export class ReadBackFailed extends Error {
  constructor(readonly reason: unknown) {
    super(errorText(reason, '请点击刷新'))
    this.name = 'ReadBackFailed'
  }
}

/** A store's read-back after its write: a failure comes out as `ReadBackFailed`. */
export async function thenReadBack<T>(reload: () => Promise<T>): Promise<T> {
  try {
    return await reload()
  } catch (error) {
    throw new ReadBackFailed(error)
  }
}

/** For an error a write threw: the done-but-not-refreshed text when only its read-back failed, else undefined (the write failed). */
export function readBackFailedText(error: unknown, done: string, what = '列表'): string | undefined {
  return error instanceof ReadBackFailed ? refreshFailedText(done, error.reason, what) : undefined
}
