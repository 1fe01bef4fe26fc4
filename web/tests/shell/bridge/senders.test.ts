// Every window topic and notice defined in the front end, from every window
// kind that is not among its senders (and the main window itself where the
// topic does not let it ask itself): never answered, nothing done. Each
// definition's guard is its own owner's test; here every payload passes it,
// so only the sender decides.
import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, describe, expect, test, vi } from 'vitest'
import { windowKinds } from '../../../core/pages/table'
import { answerBridgeRequests, listenBridgeNotice } from '../../../shell/bridge/answerer'
import { bridgeDefinitions, type BridgeNotice, type BridgeTopic } from '../../../shell/bridge/topics'
import { makeDialogWindowLabel, MAIN_WINDOW_LABEL } from '../../../shell/windows/labels'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'

const web = join(dirname(fileURLToPath(import.meta.url)), '../../..')

/** The source files that define topics (directly or through a subsystem's own definer). */
function definingFiles(dir = web): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) return ['node_modules', 'tests', 'dist', 'dist-e2e'].includes(entry.name) ? [] : definingFiles(path)
    if (!entry.name.endsWith('.ts') || path.endsWith(join('shell', 'bridge', 'topics.ts'))) return []
    return /\bdefine(BridgeTopic|BridgeNotice|LeadBridge)\b/.test(readFileSync(path, 'utf8')) ? [path] : []
  })
}

const files = definingFiles()
// imported before the table is built: test.each needs the definitions when it is collected
for (const file of files) await import(/* @vite-ignore */ `/${relative(web, file)}`)
const definitions = bridgeDefinitions()
const topics = definitions.filter((d): d is BridgeTopic<never, never> => d.kind === 'topic')
const notices = definitions.filter((d): d is BridgeNotice<never> => d.kind === 'notice')
const allKinds = [...windowKinds.map((k) => k.kind), MAIN_WINDOW_LABEL]
const labelOf = (kind: string) => (kind === MAIN_WINDOW_LABEL ? MAIN_WINDOW_LABEL : makeDialogWindowLabel(kind, 1_700_000_000_000, 0.5))
const outsiders = (from: readonly string[]) => allKinds.filter((kind) => !from.includes(kind))


let host: FakeHost
beforeAll(() => {
  host = new FakeHost()
  host.install(MAIN_WINDOW_LABEL)
})
afterAll(uninstallHost)

/** A request of the topic as a window of that kind sends it (the guard passes whatever it holds). */
function requestFrom(topic: BridgeTopic<never, never>, kind: string, instance = 0.5) {
  const label = kind === MAIN_WINDOW_LABEL ? MAIN_WINDOW_LABEL : makeDialogWindowLabel(kind, 1_700_000_000_000, instance)
  const payload: Record<string, unknown> = { [topic.address]: label }
  if (topic.correlation) payload[topic.correlation] = `c-${kind}-${instance}`
  // the answer's echo reads the topic's own fields: not what is looked at here
  return { label, payload, open: { ...topic, isRequest: (v: unknown): v is never => !!v, echo: undefined } as BridgeTopic<never, never> }
}

/**
 * Asks as a window of `kind` (an own sender's answer is waited for); then, as a barrier, as
 * another window of one of the topic's own senders: once that one is answered, the first was
 * judged (an answer of its own would have come first, its work begun).
 */
async function ask(topic: BridgeTopic<never, never>, kind: string, answered = false) {
  const { label, payload, open } = requestFrom(topic, kind)
  const marker = requestFrom(topic, topic.from.find((k) => k !== kind && k !== MAIN_WINDOW_LABEL) ?? topic.from[0]!, 0.25)
  const handler = vi.fn(() => ({}) as never)
  const stop = answerBridgeRequests(open, handler)
  await flush()
  const since = host.mark()
  const to = (request: { label: string; payload: Record<string, unknown> }) => (p: unknown, sent: { to?: string | null }) =>
    sent.to === request.label && (!topic.correlation || (p as Record<string, unknown>)[topic.correlation] === request.payload[topic.correlation])
  host.deliver(open.requestEvent, payload, label)
  host.deliver(open.requestEvent, marker.payload, marker.label)
  if (answered) await host.next(open.resultEvent, to({ label, payload }), since)
  await host.next(open.resultEvent, to(marker), since)
  stop()
  const answers = host.sent.slice(since).filter((s) => s.event === open.resultEvent && to({ label, payload })(s.payload, s))
  return { answers, calls: handler.mock.calls.length - 1 }
}

async function hear(notice: BridgeNotice<never>, kind: string) {
  const handler = vi.fn()
  const stop = listenBridgeNotice({ ...notice, isPayload: (v: unknown): v is never => !!v } as BridgeNotice<never>, handler)
  await flush()
  host.deliver(notice.event, { from: kind }, labelOf(kind))
  await flush()
  stop()
  return handler
}

describe('window topics and their senders', () => {
  test('the definitions of every subsystem are read', () => {
    expect(new Set(definitions.map((d) => d.owner))).toEqual(new Set(files.map((file) => relative(web, file).split(/[\\/]/)[0])))
    expect(topics.map((t) => t.topic)).toEqual(expect.arrayContaining(['customer:balance:adjust', 'account-settings', 'order-online-payment', 'module-action', 'intent-customer-form']))
  })

  test.each(topics.map((topic) => [topic.requestEvent, topic] as const))('%s: answered for its own senders only', async (_event, topic) => {
    for (const kind of topic.from) {
      const { calls, answers } = await ask(topic, kind, true)
      expect([calls, answers.length], `from ${kind}`).toEqual([1, 1])
    }
    const answered: string[] = []
    for (const kind of outsiders(topic.from)) {
      const { calls, answers } = await ask(topic, kind)
      if (calls > 0 || answers.length > 0) answered.push(kind)
    }
    expect(answered, 'kinds that got an answer or had work done').toEqual([])
  })

  test.each(notices.map((notice) => [notice.event, notice] as const))('%s: heard from its own senders only', async (_event, notice) => {
    for (const kind of notice.from) expect((await hear(notice, kind)).mock.calls.length, `from ${kind}`).toBe(1)
    const heard: string[] = []
    for (const kind of outsiders(notice.from)) if ((await hear(notice, kind)).mock.calls.length > 0) heard.push(kind)
    expect(heard).toEqual([])
  })
})
