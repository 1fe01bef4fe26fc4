// The shell's answer to the event panel against the stand-in, in a fake host: an invitation
// sent again with its form's key while the first is still at the service waits for it and
// gets its answer; the invitation is made once.
import { afterEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { marketingEventsApi } from '../../marketing/api'
import { startActivityDataResponder } from '../../marketing/shellHandlers'
import { activityDataTopic } from '../../marketing/topics'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const WINDOW = 'dialog-module-detail-1700000000000-9'

describe.skipIf(!standInAvailable)('invitations through main', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  afterEach(() => uninstallHost())

  test('a walk-in invitation sent again while the first is held at the service waits for it: one write, one answer for both', async () => {
    await standIn.reset()
    await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    const stop = startActivityDataResponder()
    await flush()
    const event = (await marketingEventsApi.listHuixiaoEvents({ per_page: 1 })).data[0]!
    const day = String(event.start_time ?? event.start_date ?? '').slice(0, 10)
    const body = { customer_name: '重发临时客', customer_phone: '13900006666', attendance_date: day, attendance_period: 'morning' }
    const request = { replyTo: WINDOW, operation: 'createTemporaryInvitation', args: [String(event.event_id ?? event.id), body, 'temporary-invitation-held'] }
    const answerTo = (requestID: string) => {
      const since = host.mark()
      host.deliver(activityDataTopic.requestEvent, { ...request, requestID }, WINDOW)
      return host.next(activityDataTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID, since)
    }
    const path = `/api/huixiao/events/${request.args[0] as string}/invitations/temporary`
    await standIn.clearRequests()
    try {
      const [a, b] = await sentAgainWhileHeld(path, () => answerTo('m1'), () => answerTo('m2'))
      expect(a.payload).toMatchObject({ requestID: 'm1', data: { customer_name: '重发临时客' } })
      expect(b.payload).toEqual({ ...(a.payload as Record<string, unknown>), requestID: 'm2' })
    } finally {
      stop()
    }
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === path)).toHaveLength(1)
  })
})
