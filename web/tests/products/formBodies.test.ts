// Every field a product form lets the user edit reaches the body its save
// sends: the fields are read from each form's own template.
import { describe, expect, test } from 'vitest'
import routeFormSource from '../../products/components/ProductRouteFormDialog.vue?raw'
import typeSettingsSource from '../../products/components/TourProductTypeSettingsDialog.vue?raw'
import { builtRouteRecord, emptyRouteForm } from '../../products/route/routeForm'
import { productWriteBody, tourTypeBody } from '../../products/rules'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const types = [{ value: 'domestic', label: '国内游' }, { value: 'local', label: '周边游' }]
const owners = [{ value: 'e1', label: '张伟' }, { value: 'e2', label: '李娜' }]

type Case = { form: string; source: string; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown> }

describe('product forms: every editable field reaches the body', () => {
  test.each<Case>([
    {
      form: '线路 (productWriteBody of the built record)',
      source: routeFormSource,
      draft: {
        ...emptyRouteForm(), name: '海岛', tour_type: 'domestic', line_type: 'short', departure_city: '北京', destination: '三亚', duration_days: 5,
        leader_id: 'e1', includes: '机票', excludes: '签证', notes: '带证件', description: '<p>行程</p>',
      },
      body: (d) => productWriteBody(builtRouteRecord(d as never, null, types, owners)),
      vary: { tour_type: 'local', line_type: 'long', status: 'inactive', leader_id: 'e2' },
    },
    {
      form: '线路类型 (tourTypeBody)',
      source: typeSettingsSource,
      draft: { name: '研学', code: 'study', sort: 5 },
      body: (d) => tourTypeBody(d),
    },
  ])('$form', async ({ source, draft, body, vary }) => {
    expect(await fieldsMissingFromBody(editableFields(source), draft, () => body(draft), vary)).toEqual([])
  })
})
