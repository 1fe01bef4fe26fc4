// The supplier page's answer to its form window against the stand-in, in a fake host: a save
// the window sends again (its own time-out passed, 保存 pressed again) while the first is still
// at the service waits for it and gets its answer; one supplier, one write.
import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent } from 'vue'
import { configureApiClient } from '../../core/api/client'
import { groundAgentFormTopic, type GroundAgentFormResult } from '../../products/groundAgents/groundAgentWindowBridge'
import { groundAgentsApi } from '../../products/groundAgents/api'
import { newGroundAgent } from '../../products/groundAgents/rules'
import { useGroundAgentPage } from '../../products/groundAgents/useGroundAgentPage'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

const WINDOW = 'dialog-ground-agent-form-1700000000000-3'
const Page = defineComponent({
  setup() {
    useGroundAgentPage()
    return () => null
  },
})

describe.skipIf(!standInAvailable)("the supplier page's answers to its form window", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let wrapper: ReturnType<typeof mount> | null = null
  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    uninstallHost()
  })

  test('a save sent again while the first is held at the service waits for it: one write, the first answer for both', async () => {
    await standIn.reset()
    await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    wrapper = mount(Page)
    await flush()
    const agent = { ...newGroundAgent(), name: '重发地接社', contact_person: '钱经理', contact_phone: '13800007777' }
    const submission = { agent, replyTo: WINDOW, formKey: 'ground-agent-held-form' }
    const answers = () => host.sent.filter((s) => s.event === groundAgentFormTopic.resultEvent).map((s) => s.payload as GroundAgentFormResult)
    await standIn.clearRequests()
    const send = async () => host.deliver(groundAgentFormTopic.requestEvent, submission, WINDOW)
    await sentAgainWhileHeld('/api/ground-agents', send, send)
    await waitUntil('both answered', () => expect(answers()).toHaveLength(2))
    expect(answers()).toEqual([
      { success: true, message: '供应商添加成功', replyTo: WINDOW },
      { success: true, message: '供应商添加成功', replyTo: WINDOW },
    ])
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/ground-agents')).toHaveLength(1)
    const named = await groundAgentsApi.listGroundAgentPage({ keyword: '重发地接社', per_page: 50 })
    expect(named.data.filter((a) => a.name === '重发地接社')).toHaveLength(1)
  })
})
