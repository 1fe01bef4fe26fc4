// Every field a message form lets the user edit reaches the body its save or
// send carries: the fields are read from each form's own template.
import { describe, expect, test } from 'vitest'
import ruleDialogSource from '../../messages/components/MessageRuleDialog.vue?raw'
import sendTabSource from '../../messages/components/MessageSendTab.vue?raw'
import templatesTabSource from '../../messages/components/MessageTemplatesTab.vue?raw'
import typesTabSource from '../../messages/components/MessageTypesTab.vue?raw'
import { emptyRuleForm, ruleTargets } from '../../messages/automation'
import { emptyTemplateForm, emptyTypeForm, templateBody, typeBody } from '../../messages/centre/editing'
import { emptySendForm, sendBody, type OrderChoice } from '../../messages/centre/send'
import { messageRuleBody } from '../../messages/rules'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const order = (id: string, departureId: string): OrderChoice => ({ id, label: id, departureId, departureLabel: departureId, handler: '张伟' })
const orders = new Map([order('o1', 'd1'), order('o2', 'd2')].map((o) => [o.id, o]))

type Case = { form: string; source: string; model: string; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown> }

describe('message forms: every editable field reaches the body', () => {
  test.each<Case>([
    {
      form: '自动规则 (messageRuleBody with its recipients)',
      source: ruleDialogSource,
      model: 'form',
      draft: { ...emptyRuleForm(), title: '出发提醒', ruleType: '团期即将出发', templateId: 'tp1', targetMode: 'order_handlers', orders: [{ id: 'o1', departureId: 'd1', label: 'A' }] },
      body: (d) => {
        const form = d as unknown as ReturnType<typeof emptyRuleForm>
        return messageRuleBody(form, { isNew: false, userId: 'u1', targets: ruleTargets(form.targetMode, { isNew: false, userId: 'u1', orders: form.orders }) })
      },
      vary: { ruleType: '生日提醒', channels: ['inbox', 'sms'], targetMode: 'departure_staff', orders: [{ id: 'o2', departureId: 'd2', label: 'B' }] },
    },
    {
      form: '消息类型 (typeBody)',
      source: typesTabSource,
      model: 'dialog.form',
      draft: { ...emptyTypeForm(), title: '通知', typeCode: 'notice' },
      body: (d) => typeBody(d as never),
      vary: { channels: ['inbox', 'sms'] },
    },
    {
      form: '消息模板 (templateBody)',
      source: templatesTabSource,
      model: 'dialog.form',
      draft: { ...emptyTemplateForm(), title: '出发', typeID: 't1', content: '明天出发' },
      body: (d) => templateBody(d as never, 'desktop_template_1'),
      vary: { status: '停用', channels: ['inbox', 'sms'] },
    },
    {
      form: '发送消息 (sendBody)',
      source: sendTabSource,
      model: 'form',
      draft: {
        ...emptySendForm(), typeID: 't1', title: '通知', content: '明天出发', scheduledAt: '2030-01-02 09:00:00', userIDs: ['u1'], departmentIDs: ['dp1'],
        roleIDs: ['r1'], customerIDs: ['c1'], orderIDs: ['o1'], departureIDs: ['o1'],
      },
      body: (d) => sendBody(d as never, 'key-1', orders),
      vary: { channels: ['inbox', 'sms'], scheduledAt: '2030-01-03 09:00:00', targetMode: 'roles', departureIDs: ['o1', 'o2'] },
    },
  ])('$form', async ({ source, model, draft, body, vary }) => {
    expect(await fieldsMissingFromBody(editableFields(source, model), draft, () => body(draft), vary)).toEqual([])
  })
})
