// @vitest-environment jsdom
// 确认退款 in the page or a finance window: a refund paid back another way than its original
// route carries a voucher, so without the right to upload one only the original route is offered.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test } from 'vitest'
import { useSessionStore } from '../../core/session/store'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import type { FinanceOps } from '../../finance/actions/ops'
import FinanceBusinessActionDialog from '../../finance/components/FinanceBusinessActionDialog.vue'
import type { FinanceRow } from '../../finance/rows'
import { freshStores } from '../helpers/signIn'
import { waitUntil } from '../helpers/wait'

const global = { components: { ElDialog: WebModeDialog } }
const ops = { listReceivingAccounts: async () => ({ data: [] }) } as unknown as FinanceOps
const row = { id: 'r1', amount: 300, remark: '' } as unknown as FinanceRow

beforeEach(() => freshStores())
afterEach(() => {
  document.body.innerHTML = ''
})

test.each<[string, string[], { methods: string[]; voucher: boolean }]>([
  ['with the voucher upload right', ['finance.audit', 'finance.payment_voucher.upload'], { methods: ['原路退回（退回付款账号）', '银行转账'], voucher: true }],
  ['without it', ['finance.audit'], { methods: ['原路退回（退回付款账号）'], voucher: false }],
])('refund confirmation %s', async (_n, codes, offered) => {
  const session = useSessionStore()
  session.user = { ...session.user, is_root: false, role_code: 'finance', permission_codes: codes }
  const wrapper = mount(FinanceBusinessActionDialog, { props: { mode: 'refund-confirm', row, ops, defaultDate: '2026-03-02' }, global, attachTo: document.body })
  await flushPromises()
  expect(document.querySelector('.finance-action__voucher') !== null).toBe(offered.voucher)
  ;(document.querySelector('.finance-action__method .el-select__wrapper') as HTMLElement).click()
  await waitUntil('the method options', () => expect(document.querySelectorAll('.el-select-dropdown__item').length).toBeGreaterThan(0))
  const labels = [...document.querySelectorAll('.el-select-dropdown__item')].map((o) => o.textContent?.trim())
  expect(labels.filter((l) => offered.methods.includes(l ?? ''))).toEqual(offered.methods)
  if (!offered.voucher) expect(labels).toEqual(['原路退回（退回付款账号）'])
  wrapper.unmount()
})
