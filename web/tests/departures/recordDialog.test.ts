// The departure record dialog in the page (browser mode): the form's checks
// and what a save hands back, then the roster against the stand-in.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import TourDepartureRecordDialog from '../../departures/components/TourDepartureRecordDialog.vue'
import { newDepartureRecord } from '../../departures/mappers'
import { useDepartureStore } from '../../departures/store'
import type { DepartureRecord } from '../../departures/types'
import DialogFrame from '../../shell/windows/DialogFrame.vue'
import { expectConsole } from '../helpers/console'
import { freshStores, signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'

// the first mount in a worker loads the component library: room for a loaded machine
const COMPONENT_TEST_MS = 60000

const global = { components: { ElDialog: WebModeDialog } }
const messages = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim())
const click = (selector: string) => (document.querySelector(selector) as HTMLButtonElement).click()
const text = () => document.body.textContent ?? ''
const present = (selector: string) => waitUntil(selector, () => expect(document.querySelector(selector)).not.toBeNull())

beforeEach(() => freshStores())
afterEach(() => {
  document.body.innerHTML = ''
})

describe('TourDepartureRecordDialog', { timeout: COMPONENT_TEST_MS }, () => {
  const products = [{ value: 'p1', label: '云南六日游', departureCity: '昆明', days: 6, price: 3980 }]
  const employees = [{ id: 'e1', name: '王海燕' }]

  test('create: the product fills city, price and return date; checks stop the save; a blank code is made', async () => {
    const record: DepartureRecord = { ...newDepartureRecord('DEP-001', '2026-07-10'), tourCode: ' ' }
    const wrapper = mount(TourDepartureRecordDialog, {
      props: { modelValue: true, departure: record, mode: 'create', productOptions: products, employeeOptions: employees },
      global,
      attachTo: document.body,
    })
    await flushPromises()
    expect(text()).toContain('创建团期')
    expect(text()).not.toContain('团期基本信息')
    click('.departure-record__confirm')
    await flushPromises()
    expect(messages().at(-1)).toBe('请选择所属线路')

    const selects = wrapper.findAllComponents({ name: 'ElSelect' })
    await selects[0]!.vm.$emit('update:modelValue', 'p1')
    await selects[0]!.vm.$emit('change', 'p1')
    await flushPromises()
    click('.departure-record__confirm')
    await flushPromises()
    expect(messages().at(-1)).toBe('请选择旅游管家')
    await selects[1]!.vm.$emit('update:modelValue', 'e1')
    await selects[1]!.vm.$emit('change', 'e1')
    await flushPromises()
    click('.departure-record__confirm')
    await flushPromises()
    const saved = wrapper.emitted('save')![0]![0] as DepartureRecord
    expect(saved).toMatchObject({
      productName: '云南六日游', departureCity: '昆明', adultPrice: 3980, returnDate: '2026-07-15',
      tourCode: 'MVDEMO-20260710', leaderId: 'e1', leaderName: '王海燕', operatorName: '王海燕',
    })
    expect(wrapper.emitted('update:modelValue')!.at(-1)).toEqual([false])
    // the dialog edits a copy
    expect(record.productId).toBe('')
  })

  test('a host save that fails keeps the dialog open with its message', async () => {
    const record = { ...newDepartureRecord('d1', '2026-07-10'), productId: 'p1', returnDate: '2026-07-11', departureCity: '昆明', leaderId: 'e1', leaderName: '王海燕' }
    const wrapper = mount(TourDepartureRecordDialog, {
      props: { modelValue: true, departure: record, mode: 'edit', productOptions: products, employeeOptions: employees, operations: { save: () => Promise.reject(new Error('团期已被删除')) } },
      global,
      attachTo: document.body,
    })
    await flushPromises()
    click('.departure-record__confirm')
    await waitUntil('the save failure', () => expect(messages().at(-1)).toBe('团期已被删除'))
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()
  })
})

describe.skipIf(!standInAvailable)('the roster against the stand-in', { timeout: COMPONENT_TEST_MS }, () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => signInAs('planner'))

  const firstPast = async (): Promise<DepartureRecord> => {
    const store = useDepartureStore()
    await store.ensureReferences()
    const page = await store.listPage({ per_page: 50, desktop_status: 'completed' })
    // a past departure whose roster has tourists
    for (const item of page.items) {
      const full = await store.loadDetail(item.id)
      if (full.tourists.length > 0) return full
    }
    throw new Error('no past departure with tourists')
  }

  test('detail shows no add or row actions; edit adds a tourist through the store', async () => {
    const departure = await firstPast()
    const detail = mount(TourDepartureRecordDialog, { props: { modelValue: true, departure, mode: 'detail', initialTab: 'tourists', canExport: true }, global, attachTo: document.body })
    // the roster's rows are drawn, so row actions would be there by now
    await waitUntil('the roster rows', () => expect(document.querySelectorAll('.departure-record__roster .el-table__body tr')).toHaveLength(departure.tourists.length))
    expect(text()).toContain(`共 ${departure.tourists.length} 位游客`)
    expect(document.querySelector('.departure-record__add-tourist')).toBeNull()
    expect(document.querySelector('.departure-record__remove-tourist')).toBeNull()
    expect(document.querySelector('.departure-record__confirm')).toBeNull()
    detail.unmount()
    document.body.innerHTML = ''

    const wrapper = mount(TourDepartureRecordDialog, { props: { modelValue: true, departure, mode: 'edit', initialTab: 'tourists' }, global, attachTo: document.body })
    await present('.departure-record__add-tourist')
    // the roster's own row actions are there in editing
    await present('.departure-record__remove-tourist')
    click('.departure-record__add-tourist')
    await present('.departure-tourist__form input')
    const inputs = document.querySelectorAll<HTMLInputElement>('.departure-tourist__form input')
    inputs[0]!.value = ' 新游客 '
    inputs[0]!.dispatchEvent(new Event('input'))
    click('.departure-tourist__confirm')
    await flushPromises()
    expect(messages().at(-1)).toBe('请输入手机号')
    const phone = [...document.querySelectorAll<HTMLInputElement>('.departure-tourist__form input')].find((i) => i.placeholder === '请输入手机号')!
    phone.value = '13900001111'
    phone.dispatchEvent(new Event('input'))
    click('.departure-tourist__confirm')
    await waitUntil('the visitor added message', () => expect(messages()).toContain('游客已添加'))
    const updated = wrapper.emitted('updated')!.at(-1)![0] as DepartureRecord
    expect(updated.tourists.find((t) => t.name === '新游客')).toMatchObject({ phone: '13900001111', touristType: '成人' })
    expect(text()).toContain(`共 ${departure.tourists.length + 1} 位游客`)
  })

  test('a tourist added while the departure could not be read again: the form closes with one warning, one write', async () => {
    const departure = await firstPast()
    const wrapper = mount(TourDepartureRecordDialog, { props: { modelValue: true, departure, mode: 'edit', initialTab: 'tourists' }, global, attachTo: document.body })
    const touristForm = () => wrapper.findAllComponents(DialogFrame).find((frame) => frame.props('block') === 'departure-tourist')!
    await present('.departure-record__add-tourist')
    click('.departure-record__add-tourist')
    await present('.departure-tourist__form input')
    const inputs = [...document.querySelectorAll<HTMLInputElement>('.departure-tourist__form input')]
    for (const [input, value] of [[inputs[0]!, '刷新游客'], [inputs.find((i) => i.placeholder === '请输入手机号')!, '13900004444']] as const) {
      input.value = value
      input.dispatchEvent(new Event('input'))
    }
    await standIn.clearRequests()
    await standIn.rule({ method: 'GET', path: `/api/tour-departures/${departure.id}*`, fail: { status: 500, body: { message: '团期服务暂不可用' } } })
    click('.departure-tourist__confirm')
    await waitUntil('the warning', () => expect(messages()).toEqual(['游客已添加，团期刷新失败：团期服务暂不可用']))
    await standIn.clearRules()
    await waitUntil('the form closed', () => expect(touristForm().props('modelValue')).toBe(false))
    const registers = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path.endsWith('/register'))
    expect(registers).toHaveLength(1)
    // sent with the opened form's key, so a retry of it registers once
    expect(registers[0]!.idempotencyKey).toMatch(/^departure-tourist:/)
    await expectConsole('error', / 500 /, { optional: true })
  })

  test("a new tourist saved again with its form's key (a retry after a lost answer) is registered once", async () => {
    const departure = await firstPast()
    const store = useDepartureStore()
    const tourist = { name: '重试游客', phone: '13900005555', touristType: '成人' }
    await store.saveTourist(departure.id, tourist, true, 'departure-tourist:retry-1')
    const again = await store.saveTourist(departure.id, tourist, true, 'departure-tourist:retry-1')
    expect(again.tourists.filter((t) => t.name === '重试游客')).toHaveLength(1)
    // another opened form is another tourist
    const other = await store.saveTourist(departure.id, tourist, true, 'departure-tourist:retry-2')
    expect(other.tourists.filter((t) => t.name === '重试游客')).toHaveLength(2)
  })

  test('an empty roster file is an error, never a saved file', async () => {
    const departure = await firstPast()
    await standIn.family('tour-departures', 'roster-export-empty', { on: true })
    try {
      mount(TourDepartureRecordDialog, { props: { modelValue: true, departure, mode: 'detail', initialTab: 'tourists', canExport: true }, global, attachTo: document.body })
      await present('.departure-record__export')
      click('.departure-record__export')
      await waitUntil('the empty export message', () => expect(messages().at(-1)).toBe('导出文件为空，请稍后重试'))
    } finally {
      await standIn.family('tour-departures', 'roster-export-empty', { on: false })
    }
  })
})
