// Reference lists a page or form offers (employees, ground agents, products,
// stores, accounts) load side by side but settle on their own: one list the
// user may not read, or one that fails, leaves its field empty with a short
// note and never takes the page or the dialog with it.
import { ApiRequestError } from './types'

/** The note under a field whose list the account may not read. */
export const REFERENCE_REFUSED_NOTE = '当前账号无权查看此列表，可留空或联系管理员'
/** The note under a field whose list did not load for another reason. */
export const REFERENCE_FAILED_NOTE = '此列表加载失败，请稍后重试'

export type ReferenceOutcome<T> = { ok: true; value: T; note: '' } | { ok: false; value: undefined; note: string; error: unknown }

export type ReferenceOutcomes<L extends Record<string, () => Promise<unknown>>> = {
  [K in keyof L]: ReferenceOutcome<Awaited<ReturnType<L[K]>>>
}

/** Whether a list did not load because the account may not read it (not because it failed). */
export function refusedByRights(error: unknown): boolean {
  return error instanceof ApiRequestError && error.status === 403
}

export function referenceNote(error: unknown): string {
  return refusedByRights(error) ? REFERENCE_REFUSED_NOTE : REFERENCE_FAILED_NOTE
}

/** Starts every loader at once; never rejects: each list answers with its value or its note. */
export async function loadReferenceLists<L extends Record<string, () => Promise<unknown>>>(loaders: L): Promise<ReferenceOutcomes<L>> {
  const keys = Object.keys(loaders) as (keyof L)[]
  const settled = await Promise.allSettled(keys.map((key) => loaders[key]!()))
  const out = {} as Record<keyof L, ReferenceOutcome<unknown>>
  keys.forEach((key, i) => {
    const s = settled[i]!
    out[key] = s.status === 'fulfilled' ? { ok: true, value: s.value, note: '' } : { ok: false, value: undefined, note: referenceNote(s.reason), error: s.reason }
  })
  return out as ReferenceOutcomes<L>
}

/** The notes of the lists that did not load, by key (empty when all did). */
export function referenceNotes<L extends Record<string, () => Promise<unknown>>>(outcomes: ReferenceOutcomes<L>): Partial<Record<keyof L, string>> {
  const notes: Partial<Record<keyof L, string>> = {}
  for (const key of Object.keys(outcomes) as (keyof L)[]) if (!outcomes[key].ok) notes[key] = outcomes[key].note
  return notes
}
