// The merchant application's draft: reading with markers, labels, the first-save rule, the
// If-Match header; the draft store against the stand-in: the automatic save's timing, markers
// going back unchanged, a conflict, and submit and upload stopping when their first save fails.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import MerchantOnboardingMaterials from '../../payments/components/MerchantOnboardingMaterials.vue'
import { configureApiClient } from '../../core/api/client'
import { ifMatch, wechatMerchantApi } from '../../payments/api'
import { canCreate, defaultDraft, eventLabel, readDraft, statusLabel, statusTone } from '../../payments/onboarding/draft'
import { checkedSigningURL, materialFileProblem, materialLabel, requiredMaterials, scanLabel, sizeText } from '../../payments/onboarding/materials'
import { AUTOSAVE_MS, CONFLICT_TEXT, useMerchantDraft, type Timers } from '../../payments/onboarding/useMerchantDraft'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { currentStandInUrl, DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { domSettled } from '../helpers/wait'

type Doc = Record<string, unknown>

describe('draft rules', () => {
  test('a server draft over the defaults: markers kept, lists copied, the declaration only when truthy', () => {
    const server = { subject_type: 'individual_business', identity_info: { legal_person_id_number: { has_value: true } }, ubo_info_list: [{ client_key: 'ubo_1', ubo_id_doc_name: '张三' }], declaration_confirmed: 'yes', settlement_info: null }
    const draft = readDraft(server)
    expect(draft.subject_type).toBe('individual_business')
    expect(draft.identity_info).toMatchObject({ legal_person_id_number: { has_value: true }, merchant_name: '' })
    expect(draft.settlement_info).toEqual({ settlement_id: '716', qualification_type: '休闲娱乐/旅游服务' })
    expect(draft.declaration_confirmed).toBe(true)
    draft.ubo_info_list[0]!.ubo_id_doc_name = '李四'
    expect(server.ubo_info_list[0]!.ubo_id_doc_name).toBe('张三')
    expect(readDraft('x')).toEqual(defaultDraft())
  })

  test.each<[string, (d: ReturnType<typeof defaultDraft>) => void, boolean]>([
    ['empty', () => undefined, false],
    ['only a contact phone', (d) => (d.contact_info.mobile_phone = '13800000000'), true],
    ['only a store name', (d) => (d.business_info.store_name = '王府井店'), false],
    ['a blank short name', (d) => (d.merchant_shortname = '  '), false],
    ['a legal person', (d) => (d.identity_info.legal_person_name = '张三'), true],
  ])('first save: %s', (_name, edit, ok) => {
    const d = defaultDraft()
    edit(d)
    expect(canCreate(d)).toBe(ok)
  })

  test.each<[unknown, string, string]>([
    ['wechat_editting', '微信要求修改', 'warn'],
    ['wechat_finished', '进件已完成', 'success'],
    ['platform_rejected', '平台已驳回', 'danger'],
    ['wechat_unknown', '微信状态待人工处理', 'danger'],
    ['pending_platform_review', '平台审核中', 'warn'],
    ['draft', '草稿待完善', 'muted'],
    ['', '暂无申请', 'muted'],
  ])('status %s', (status, label, tone) => {
    expect([statusLabel(status), statusTone(status)]).toEqual([label, tone])
  })

  test.each([
    ['draft_created', '创建进件草稿'],
    ['submitted_for_platform_review', '提交平台审核'],
    ['platform_review_withdrawn', '撤回平台审核'],
    ['native_authorization_confirmed', '已确认 Native 支付授权'],
    ['status_wechat_auditing', '状态更新：微信审核中'],
    ['status_odd', '状态更新'],
    ['', '状态更新'],
  ])('timeline event %s reads %s', (type, label) => expect(eventLabel(type)).toBe(label))

  test('If-Match only above version 0', () => {
    expect([ifMatch(0), ifMatch(-1), ifMatch(3)]).toEqual([undefined, undefined, { 'If-Match': '3' }])
  })
})

test("the first save keeps the opened page's key across a failure; a newly opened page has another", async () => {
  let fails = 1
  const createDraft = vi.fn(async (_body: Record<string, unknown>, _key?: string) => {
    if (fails-- > 0) throw new Error('超时')
    return { application: { id: 'A1', status: 'draft', version: 1 } }
  })
  const api = { ...wechatMerchantApi, createDraft, listEvents: async () => [] } as unknown as typeof wechatMerchantApi
  const quiet = { success: () => undefined, warning: () => undefined, error: () => undefined }
  const timers: Timers = { set: () => 0, clear: () => undefined }
  const open = () => {
    const store = useMerchantDraft(quiet, api, timers)
    store.change({ ...store.state.draft, merchant_shortname: '青禾' })
    return store
  }
  const first = open()
  expect([await first.save(true), await first.save(true)]).toEqual([false, true])
  await open().save(true)
  const keys = createDraft.mock.calls.map((c) => c[1])
  expect(keys[0]).toMatch(/^wechat-merchant:/)
  expect([keys[1], keys[2] === keys[0]]).toEqual([keys[0], false])
})

describe.runIf(standInAvailable)('the draft store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let said: string[] = []
  const notices = { success: (t: string) => said.push(t), warning: (t: string) => said.push(t), error: (t: string) => said.push(t) }
  // a clock the test runs by hand: what is due and after how long
  let due: Array<{ run: () => void; ms: number; cleared: boolean }> = []
  const timers: Timers = {
    set: (run, ms) => {
      const t = { run, ms, cleared: false }
      due.push(t)
      return t
    },
    clear: (t) => ((t as { cleared: boolean }).cleared = true),
  }
  const pending = () => due.filter((t) => !t.cleared)
  async function runDue(): Promise<void> {
    const now = pending()
    due = []
    for (const t of now) t.run()
    await domSettled()
    await flushPromises()
  }
  const writes = async () => (await standIn.requests()).filter((r) => r.method !== 'GET' && r.path.includes('wechat-merchant')).map((r) => `${r.method} ${r.path.replace(/[0-9a-f-]{36}/g, ':id')}`)

  beforeEach(async () => {
    await standIn.reset()
    await signInAs('admin')
    said = []
    due = []
  })
  afterEach(() => {
    due = []
  })

  test('a contact phone alone creates the draft after 900 ms; a store name alone does not; markers go back unchanged', async () => {
    const store = useMerchantDraft(notices, undefined, timers)
    await store.load()
    expect(store.state.application).toBeNull()

    store.change({ ...store.state.draft, business_info: { ...store.state.draft.business_info, store_name: '王府井店' } })
    expect(pending().map((t) => t.ms)).toEqual([AUTOSAVE_MS])
    await runDue()
    expect(await writes()).toEqual([])

    const draft = readDraft(store.state.draft)
    draft.contact_info.mobile_phone = '13800000000'
    draft.identity_info.legal_person_id_number = '110101199001011234'
    store.change(draft)
    store.change(readDraft(draft)) // a second change inside the wait replaces the first timer
    expect(pending()).toHaveLength(1)
    await runDue()
    expect(await writes()).toEqual(['POST /api/payments/tenant/wechat-merchant-applications'])
    expect(store.state.application?.id).toBeTruthy()
    expect(store.state.dirty).toBe(false)

    // the server's answer masks the number; reloading reads the marker, and a change elsewhere sends it back as it is
    await store.load()
    expect(store.state.draft.identity_info.legal_person_id_number).toEqual({ has_value: true })
    store.change({ ...store.state.draft, merchant_shortname: '青禾' })
    await runDue()
    await store.load()
    expect(store.state.draft.identity_info.legal_person_id_number).toEqual({ has_value: true })
    expect(store.state.draft.merchant_shortname).toBe('青禾')
  })

  test('what is typed before the first answer says there is no application is kept and saved', async () => {
    const store = useMerchantDraft(notices, undefined, timers)
    const loading = store.load()
    store.change({ ...store.state.draft, merchant_shortname: '青禾旅行', contact_info: { ...store.state.draft.contact_info, mobile_phone: '13800000000' } })
    await loading
    expect(store.state.application).toBeNull()
    expect(store.state.draft.merchant_shortname).toBe('青禾旅行')
    expect(store.state.dirty).toBe(true)
    await runDue()
    expect(await writes()).toEqual(['POST /api/payments/tenant/wechat-merchant-applications'])
    expect(store.state.application?.id).toBeTruthy()
  })

  test('a 409 on an automatic save shows the conflict and the draft stays dirty', async () => {
    const store = useMerchantDraft(notices, undefined, timers)
    await store.load()
    const draft = readDraft(null)
    draft.merchant_shortname = '青禾'
    store.change(draft)
    await runDue()
    // another session saves in between
    const app = store.state.application as Doc
    const login = await fetch(`${currentStandInUrl()}/api/users/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    const token = ((await login.json()) as { data: { token: string } }).data.token
    const other = await fetch(`${currentStandInUrl()}/api/payments/tenant/wechat-merchant-applications/${String(app.id)}/draft`, {
      method: 'PUT',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}`, 'if-match': String(app.version) },
      body: JSON.stringify({ payload: { merchant_shortname: '别人' }, version: app.version }),
    })
    expect(other.status).toBe(200)
    store.change({ ...store.state.draft, merchant_shortname: '青禾旅行' })
    await runDue()
    await expectConsole('error', /409/)
    expect(store.state.conflict).toBe(CONFLICT_TEXT)
    expect(store.state.dirty).toBe(true)
  })

  test('submit and upload stop when their first save fails', async () => {
    const store = useMerchantDraft(notices, undefined, timers)
    await store.load()
    await store.submit()
    await expect(store.upload('identity_info.license_copy', new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], 'a.png', { type: 'image/png' }))).rejects.toThrow('请先保存草稿后上传材料')
    expect(await writes()).toEqual([])
    expect(said).toContain('提交平台审核失败')
  })
})

describe('materials and the signing address', () => {
  test.each<[string, unknown, string | null]>([
    ['valid', 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1', 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1'],
    ['trimmed', '  https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1 ', 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1'],
    ['plain http', 'http://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1', null],
    ['another host', 'https://mp.weixin.qq.com.evil.example/cgi-bin/showqrcode?ticket=T1', null],
    ['a port', 'https://mp.weixin.qq.com:8443/cgi-bin/showqrcode?ticket=T1', null],
    ['credentials', 'https://u:p@mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1', null],
    ['another path', 'https://mp.weixin.qq.com/cgi-bin/other?ticket=T1', null],
    ['no ticket', 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=', null],
    ['javascript', 'javascript:alert(1)', null],
    ['too long', `https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=${'x'.repeat(4100)}`, null],
    ['not text', 42, null],
  ])('signing address: %s', (_name, value, expected) => {
    expect(checkedSigningURL(value, 'mp.weixin.qq.com')).toBe(expected)
  })

  test.each<[string, number, string]>([
    ['a.PNG', 6 * 1024 * 1024, '图片文件不能超过 5 MB'],
    ['a.pdf', 7 * 1024 * 1024, ''],
    ['a.pdf', 8 * 1024 * 1024, 'PDF 文件不能超过 7.5 MB'],
    ['a.jpeg', 5 * 1024 * 1024, ''],
    ['a.gif', 10, '仅支持 JPG、JPEG、BMP、PNG 图片或 PDF'],
    ['png', 10, '仅支持 JPG、JPEG、BMP、PNG 图片或 PDF'],
  ])('file %s of %i bytes', (name, size, expected) => {
    expect(materialFileProblem({ name, size })).toBe(expected)
  })

  test('sizes, required materials by scene and contact, labels', () => {
    expect([sizeText(1536), sizeText(3145728), sizeText(0), sizeText('x')]).toEqual(['2 KB', '3.00 MB', '-', '-'])
    expect(requiredMaterials('ONLINE').map((m) => m.label)).toEqual(['营业执照', '身份证正面', '身份证反面'])
    expect(requiredMaterials('BOTH', 'SUPER').map((m) => m.fieldPath)).toEqual([
      'identity_info.license_copy', 'identity_info.id_card_copy', 'identity_info.id_card_national',
      'business_info.store_entrance_pic', 'business_info.indoor_pic', 'contact_info.contact_id_doc_copy', 'contact_info.contact_id_doc_copy_back',
    ])
    expect([materialLabel('business_info.indoor_pic'), materialLabel('x.y'), scanLabel('infected').text, scanLabel('').text]).toEqual(['门店内景照', 'x.y', '扫描异常', '未知'])
  })
})

describe('the materials component', () => {
  afterEach(() => {
    document.body.innerHTML = ''
  })
  const files = [
    { id: 'F1', field_path: 'identity_info.license_copy', file_name: '执照.png', size_bytes: 1536, scan_status: 'clean', frozen_at: '2026-12-01T00:00:00Z' },
    { id: 'F2', field_path: 'identity_info.id_card_copy', file_name: '正面.png', size_bytes: 3145728, scan_status: 'pending', frozen_at: null },
  ]
  const choose = async (fieldPath: string, file: File) => {
    const input = document.querySelector(`[data-field="${fieldPath}"] input[type=file]`) as HTMLInputElement
    Object.defineProperty(input, 'files', { value: [file], configurable: true })
    input.dispatchEvent(new Event('change'))
    await flushPromises()
  }

  test('cards by scene, states, frozen files kept, a file too large refused before the upload', async () => {
    const uploads: string[] = []
    const wrapper = mount(MerchantOnboardingMaterials, {
      props: { files, editable: true, canPreview: false, salesSceneType: 'BOTH', upload: async (path: string, f: File) => void uploads.push(`${path}:${f.name}`) },
      attachTo: document.body,
    })
    expect(wrapper.findAll('.merchant-materials__card')).toHaveLength(5)
    expect(wrapper.find('[data-field="identity_info.license_copy"]').text()).toContain('重新上传')
    expect(wrapper.find('[data-field="identity_info.license_copy"]').text()).toContain('已上传 · 扫描通过')
    const rows = wrapper.findAll('.merchant-materials__table tbody tr')
    expect(rows.map((r) => r.findAll('td').map((c) => c.text()).slice(0, 4))).toEqual([
      ['营业执照', '执照.png', '2 KB', '扫描通过'],
      ['身份证正面', '正面.png', '3.00 MB', '等待扫描'],
    ])
    expect(rows.map((r) => r.find('.merchant-materials__remove').exists())).toEqual([false, true])
    expect(wrapper.find('.merchant-materials__preview').exists()).toBe(false)

    const big = new File([new Uint8Array(6 * 1024 * 1024)], '门头.png', { type: 'image/png' })
    await choose('business_info.store_entrance_pic', big)
    expect(uploads).toEqual([])
    expect(document.body.textContent).toContain('图片文件不能超过 5 MB')
    await choose('business_info.indoor_pic', new File([new Uint8Array(10)], '内景.jpg', { type: 'image/jpeg' }))
    expect(uploads).toEqual(['business_info.indoor_pic:内景.jpg'])
    wrapper.unmount()
  })
})
