// The message centre answering window submissions against the stand-in: a
// type saved once across a repeat with its key sent along, the code rule, the
// save rights, an unknown label, and a template's code made by its form. The
// answers are the composable's; it is mounted bare, without the page around it.
import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent } from 'vue'
import { configureApiClient } from '../../core/api/client'
import { messagesApi } from '../../messages/api'
import { PAGE_KEY, TYPE_CODE_INVALID } from '../../messages/centre/editing'
import { useMessageCentre } from '../../messages/centre/useMessageCentre'
import { expectConsole } from '../helpers/console'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { moduleActionAsker } from '../helpers/moduleActions'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const Answering = defineComponent({
  setup() {
    useMessageCentre()
    return () => null
  },
})

describe.skipIf(!standInAvailable)('the message centre answers its windows', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const WINDOW = 'dialog-action-1700000000000-1'
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null

  async function open(user: string) {
    await standIn.reset()
    await signInAs(user)
    host = new FakeHost()
    host.install('main')
    wrapper = mount(Answering, { global: { plugins: [getActivePinia()!] } })
  }
  const { ask, settled } = moduleActionAsker(() => host, WINDOW, PAGE_KEY)
  afterEach(async () => {
    try {
      await settled()
    } finally {
      wrapper?.unmount()
      wrapper = null
      uninstallHost()
    }
  })

  test('as administrator: a type once across a repeat, the code rule', async () => {
    await open('admin')
    const values = { title: '收款提醒', type_code: ' Payment_Reminder ', channels: ['inbox', 'sms'] }
    const first = await ask('保存消息类型', values, { idempotencyKey: 'type-form-1' })
    const again = await ask('保存消息类型', values, { idempotencyKey: 'type-form-1' })
    expect([first.success, first.message, again.success, again.message]).toEqual([true, '消息类型已新增', true, '消息类型已新增'])
    const posts = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/messages/types')
    expect(posts.map((p) => p.body)).toEqual([{ type_name: '收款提醒', type_code: 'payment_reminder', default_channels: ['internal', 'sms'] }])
    expect(await ask('保存消息类型', { ...values, type_code: '9pay' }, { idempotencyKey: 'type-form-2' })).toMatchObject({ success: false, message: TYPE_CODE_INVALID })
  })

  test('as administrator: a template with its form code, an unknown label', async () => {
    await open('admin')
    const type = ((await messagesApi.listMessageTypes()) as Array<Record<string, unknown>>)[0]!
    const tpl = { title: '尾款提醒', type_id: type.type_id, status: '启用', channels: ['inbox'], content: '请付清尾款。' }
    expect(await ask('保存消息模板', tpl, { idempotencyKey: 'tpl-form-1', templateCode: 'desktop_template_42' })).toMatchObject({ success: true, message: '消息模板已新增' })
    // a new key after a changed form, same form code: the server keeps one template per code
    expect(await ask('保存消息模板', { ...tpl, content: '改' }, { idempotencyKey: 'tpl-form-1b', templateCode: 'desktop_template_42' })).toMatchObject({ success: false, message: '模板编码已存在' })
    await expectConsole('error', /templates 409/)
    const saved = ((await messagesApi.listMessageTemplates()) as Array<Record<string, unknown>>).filter((t) => t.template_name === '尾款提醒')
    expect(saved.map((t) => t.template_code)).toEqual(['desktop_template_42'])

    expect(await ask('保存自动规则的别名', {}, {})).toMatchObject({ success: false, message: '不支持的消息操作' })
  })

  test('without the rights the save is refused before any write', async () => {
    await open('manager')
    await standIn.clearRequests()
    expect(await ask('保存消息类型', { title: '无权', type_code: 'no_right', channels: ['inbox'] })).toMatchObject({ success: false, message: '当前账号暂无保存消息类型权限' })
    expect(await ask('保存消息模板', { title: '无权', type_id: 'x', channels: ['inbox'], content: 'x' })).toMatchObject({ success: false, message: '当前账号暂无保存消息模板权限' })
    expect((await standIn.requests()).filter((r) => r.method !== 'GET')).toEqual([])
  })
})
