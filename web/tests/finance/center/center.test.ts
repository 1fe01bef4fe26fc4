// The reconciliation page against the stand-in: 刷新 says a failed reload as failed and
// nothing else, and a batch receipt confirmation leaves no row selected to be sent again.
import { mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { configureApiClient } from '../../../core/api/client'
import { useFinanceCenter } from '../../../finance/center/useFinanceCenter'
import { expectConsole } from '../../helpers/console'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const shown = vi.hoisted(() => [] as string[])
vi.mock('element-plus', async (original) => {
  const real = await original<typeof import('element-plus')>()
  const say = (kind: string) => (message: string) => void shown.push(`${kind}:${message}`)
  return { ...real, ElMessage: Object.assign(say('info'), { success: say('success'), warning: say('warning'), error: say('error'), info: say('info') }) }
})

describe.skipIf(!standInAvailable)('对账中心', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let unmount = () => {}
  afterEach(async () => {
    unmount()
    await standIn.clearRules()
    document.body.innerHTML = ''
  })

  async function open() {
    await standIn.reset()
    await signInAs('admin')
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
    await router.push('/finance/reconciliation')
    let center!: ReturnType<typeof useFinanceCenter>
    const wrapper = mount(defineComponent({ setup: () => ((center = useFinanceCenter(ref('finance-reconciliation'))), () => h('div')) }), {
      global: { plugins: [getActivePinia()!, router] },
      attachTo: document.body,
    })
    unmount = () => wrapper.unmount()
    center.start()
    await waitUntil('the first load', () => expect(center.loading.value).toBe(false))
    shown.length = 0
    return center
  }

  test('刷新 whose reload fails says so and no success; one that works says it refreshed', async () => {
    const center = await open()
    await standIn.rule({ method: 'GET', path: '/api/financial-records', fail: { status: 500, body: { message: '' } }, times: 1 })
    await center.refresh()
    await expectConsole('error', /financial-records\S* 500 /)
    // the service's own text (a 500 reads as the client's), and nothing after it
    expect(shown).toEqual(['warning:服务器处理异常，请稍后重试；若持续出现请联系管理员'])
    await center.refresh()
    expect(shown.slice(1)).toEqual(['success:对账数据已从后端刷新'])
  })

  test('批量确认收款: a failing row leaves the selection empty, so the next batch re-sends nothing', async () => {
    const center = await open()
    const waiting = center.rows.value.filter((r) => r.reconciliationStatus === 'pending_finance')
    expect(waiting.length).toBeGreaterThanOrEqual(2)
    const [ok, bad] = waiting
    center.setSelection([ok!, bad!])
    await standIn.rule({ method: 'POST', path: `/api/financial-records/${bad!.id}/confirm`, fail: { status: 409, body: { message: '该记录已被他人处理' } }, times: 1 })
    await standIn.clearRequests()
    await center.confirmSelected()
    await expectConsole('error', /confirm 409 /)
    const confirms = async () => (await standIn.requests()).filter((r) => r.method === 'POST' && r.path.endsWith('/confirm')).map((r) => r.path)
    expect(await confirms()).toEqual([`/api/financial-records/${ok!.id}/confirm`, `/api/financial-records/${bad!.id}/confirm`])
    expect(center.selection.value).toEqual([])
    await standIn.clearRequests()
    await center.confirmSelected()
    expect(await confirms()).toEqual([])
  })
})
