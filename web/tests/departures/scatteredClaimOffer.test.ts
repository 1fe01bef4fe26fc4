// 散客计划's cost claims: 新增报账 is offered only with the right to upload the business voucher
// every claim is submitted with.
import { mount } from '@vue/test-utils'
import { expect, test } from 'vitest'
import { defineComponent, h } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { useScatteredPlans } from '../../departures/scattered/useScatteredPlans'
import { freshStores } from '../helpers/signIn'

test.each<[string[], boolean]>([
  [['tour_cost_claim.view', 'tour_cost_claim.create'], false],
  [['tour_cost_claim.view', 'tour_cost_claim.create', 'file.create'], true],
])('codes %j: claims may be created: %s', (codes, offered) => {
  freshStores()
  const session = useSessionStore()
  session.user = { ...session.user, user_id: 'u1', role_code: 'planner', permission_codes: codes }
  let plans!: ReturnType<typeof useScatteredPlans>
  const host = mount(defineComponent({ setup: () => ((plans = useScatteredPlans()), () => h('div')) }))
  expect(plans.claimPermissions.value).toMatchObject({ canView: true, canCreate: offered, canUpload: offered })
  host.unmount()
})
