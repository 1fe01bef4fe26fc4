// Work reports: the row, the submit checks and body, the detail as tables; the
// page against the stand-in (a title made from the user's name, deleting the
// only row of a later page).
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { configureApiClient } from '../../../core/api/client'
import { freshDraft, reportBody, reportRow } from '../../../office/reports/rules'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const toasts: Array<[string, string]> = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))
vi.mock('../../../shell/confirm', async (original) => ({ ...(await original<typeof import('../../../shell/confirm')>()), askToConfirm: async () => true }))
const { reportDetailPayload, useWorkReports } = await import('../../../office/reports/useWorkReports')

describe('work report rules', () => {
  test('rows: unknown types read as daily, the content as work text, Shanghai stamps', () => {
    const r = reportRow({ id: 'r1', report_type: 'quarterly', content: '接待', owner: '王', status: 'submitted', created_at: '2026-03-01T16:30:05Z' })
    expect([r.id, r.type, r.work_summary, r.owner, r.status, r.created_at]).toEqual(['r1', 'daily', '接待', '王', '已提交', '2026-03-02 00:30:05'])
    const p = reportDetailPayload({ ...r, title: '' })
    expect([p.subtitle, p.tags, p.sections[0]!.fields.find((f) => f.key === 'plan')!.value]).toEqual(['接待', ['日报'], '-'])
  })

  test.each<[string, Partial<ReturnType<typeof freshDraft>>, unknown]>([
    ['no date', { report_date: '' }, '请选择报表类型和报表日期'],
    ['blank work', { work_summary: '  ' }, '请输入工作内容'],
    ['a weekly report without title', { type: 'weekly', work_summary: ' 接待 ', plan: ' 回访 ' },
      { type: 'weekly', report_date: '2026-03-02', title: '张伟周报', work_summary: '接待', content: '接待', plan: '回访', issues: '' }],
  ])('body: %s', (_n, over, out) => {
    expect(reportBody({ ...freshDraft('2026-03-02'), work_summary: '内容', ...over }, '张伟')).toEqual(out)
  })
})

describe.skipIf(!standInAvailable)('the work-report page against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let wrapper: ReturnType<typeof mount> | null = null
  afterEach(() => wrapper?.unmount())

  test('a titled-by-name submit; deleting the only row of page 3 shows page 2', async () => {
    await standIn.reset()
    await signInAs('admin')
    let page!: ReturnType<typeof useWorkReports>
    wrapper = mount(defineComponent({ setup: () => ((page = useWorkReports()), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    Object.assign(page.draft, { type: 'monthly', work_summary: '月度复盘' })
    await page.submit()
    await flushPromises()
    expect(toasts.at(-1)).toEqual(['success', '工作报表已提交'])
    await waitUntil('the monthly report row', () => expect(page.rows.value[0]).toMatchObject({ title: '系统管理员月报', type: 'monthly' }))
    expect(page.draft.work_summary).toBe('')
    page.state.pageSize = 2
    page.state.page = 3
    await page.load()
    expect(page.rows.value).toHaveLength(1)
    await page.remove(page.rows.value[0]!)
    expect(page.state.page).toBe(2)
    expect(toasts.at(-1)).toEqual(['success', '工作报表已删除'])
  })
})
