import { describe, expect, test } from 'vitest'
import {
  addPriceOption, builtRouteRecord, chooseDefault, emptyRouteForm, localId, ownerOptions, readRouteForm, removePriceOption, routeFormErrors,
  type RouteForm,
} from '../../products/route/routeForm'
import { coverFileProblem, imageFileProblem, pdfAnswerAddresses, pdfFileProblem } from '../../products/route/uploads'

const TYPES = [{ label: '国内游', value: 'domestic' }, { label: '出境游', value: 'international' }]
const EMPLOYEES = [
  { id: 'E1', employee_name: '李计调', status: '在职' },
  { id: 'E2', employee_name: '王离职', employee_status: '离职' },
  { id: 'E3', title: ' 赵经理 ' },
  { id: 'E4', employee_name: '  ' },
]

function validForm(patch: Partial<RouteForm> = {}): RouteForm {
  return { ...emptyRouteForm(), name: '丽江五日', tour_type: 'domestic', line_type: 'long', departure_city: '上海', destination: '丽江', ...patch }
}

describe('route form', () => {
  test('local ids: milliseconds and hex digits', () => {
    expect(localId(1700000000000)).toMatch(/^1700000000000-[0-9a-f]+$/)
  })

  test('owners: working employees by name or title, and the form\'s owner when missing', () => {
    expect(ownerOptions(EMPLOYEES, '')).toEqual([{ value: '', label: '无（不指定）' }, { value: 'E1', label: '李计调' }, { value: 'E3', label: '赵经理' }])
    expect(ownerOptions(EMPLOYEES, 'E9', { owner: '钱老板' }).at(-1)).toEqual({ value: 'E9', label: '钱老板' })
    expect(ownerOptions([], 'E9', {}).at(-1)).toEqual({ value: 'E9', label: 'E9' })
  })

  test('reading a product fills every field by its fallbacks', () => {
    const form = readRouteForm({
      title: ' 云南环线 ', tour_type: '出境游', line_type: '长线', departure_city: ' 北京 ', destination: '昆明 ', duration: '4.7',
      price_options: ['成人:1999', 7, { price_option_id: 'P3', name: '儿童', adult_price: 999, cost_price: 500, status: 'inactive' }],
      product_status: '已下架', owner: '李计调', overview: '第一天;第二天；\n\n第三天', highlights: '', notice: ' 须知 ',
      itineraries: ['第2天 抵达昆明', { itinerary_id: 'I2', title: '石林', meals: '早餐' }],
      optional_fee_packages: ['接机', { package_id: 'K2', service_content: '全程', cost_price: 20, price: '30' }],
      cover_image: 'https://cdn.example/c.png',
    }, TYPES, EMPLOYEES)
    expect(form).toMatchObject({
      name: '云南环线', tour_type: 'international', line_type: 'long', departure_city: '北京', destination: '昆明', duration_days: 4,
      status: 'inactive', leader_id: 'E1', leader_name: '', notes: '须知', cover_name: '已保存本地封面',
    })
    expect(form.price_options.map((o) => [o.description, o.price, o.settlement_price, o.is_default, o.status])).toEqual([
      ['成人', 1999, 0, true, 'active'], ['价格 2', 0, 0, false, 'active'], ['儿童', 999, 500, false, 'inactive'],
    ])
    expect(form.price_options[2]?.id).toBe('P3')
    expect(form.overview_items.map((l) => l.content)).toEqual(['第一天', '第二天', '第三天'])
    expect(form.highlight_items.map((l) => l.content)).toEqual([''])
    expect(form.itineraries.map((d) => [d.title, d.meals])).toEqual([['抵达昆明', ''], ['石林', '早餐']])
    expect(form.optional_packages.map((p) => [p.id === 'K2', p.name, p.content, p.price, p.settlement_price])).toEqual([
      [false, '接机', '', undefined, undefined], [true, '', '全程', 30, 20],
    ])
  })

  test.each<[string, Record<string, unknown>, Partial<RouteForm>]>([
    ['no options: one default from the price', { adult_price: 88, settlement_price: 60, status: 'draft' }, { status: 'draft' }],
    ['an unknown type text stays', { tour_type: '研学', line_type: 'x' }, { tour_type: '研学', line_type: 'short' }],
    ['days at least 1', { duration_days: 0 }, { duration_days: 1 }],
    ['an owner name without an employee is kept as a name, not an id', { leader_name: '外聘导游' }, { leader_id: '', leader_name: '外聘导游' }],
    ['未指定 is no owner', { leader_name: '未指定' }, { leader_id: '', leader_name: '' }],
    ['an unknown status reads active', { status: '审核中' }, { status: 'active' }],
  ])('reading: %s', (_what, record, expected) => {
    const form = readRouteForm(record, TYPES, EMPLOYEES)
    expect(form).toMatchObject(expected)
    expect(form.price_options.filter((o) => o.is_default)).toHaveLength(1)
  })

  test('price options: added as 价格 n, the first default, removing the default moves it, one choice only', () => {
    const one = emptyRouteForm().price_options
    expect(one.map((o) => [o.description, o.is_default])).toEqual([['默认价格', true]])
    const two = addPriceOption(one)
    expect(two[1]).toMatchObject({ description: '价格 2', price: 0, settlement_price: 0, is_default: false, status: 'active' })
    expect(removePriceOption(two, two[0]!.id).map((o) => [o.description, o.is_default])).toEqual([['价格 2', true]])
    expect(removePriceOption(one, one[0]!.id)).toHaveLength(1)
    expect(chooseDefault(two, two[1]!.id).map((o) => o.is_default)).toEqual([false, true])
  })

  test.each<[string, Partial<RouteForm>, Record<string, string>]>([
    ['a valid form', {}, {}],
    ['blank required fields', { name: ' ', tour_type: '', line_type: '', departure_city: ' ', destination: '', duration_days: 1.5, status: '' }, {
      name: '请输入线路名称', tour_type: '请选择线路类型', line_type: '请选择长短线', departure_city: '请输入出发城市', destination: '请输入目的地',
      duration_days: '行程天数需为正整数', status: '请选择状态',
    }],
    ['no days', { duration_days: undefined }, { duration_days: '行程天数需为正整数' }],
    ['61 days, once brought to 60', { duration_days: 61 }, { duration_days: '行程天数不能大于 60' }],
    ['a price of three decimals, once rounded', { price_options: [{ id: 'a', description: '成人', price: 1.005, settlement_price: 1, is_default: true, status: 'active' }] }, { price_options: '请至少填写一组价格说明、价格和正确的结算价' }],
    ['a negative settlement price', { price_options: [{ id: 'a', description: '成人', price: 1, settlement_price: -1, is_default: true, status: 'active' }] }, { price_options: '请至少填写一组价格说明、价格和正确的结算价' }],
    ['no default replaces the other text', { price_options: [{ id: 'a', description: '', price: 1, settlement_price: 1, is_default: false, status: 'active' }] }, { price_options: '请选择默认下单价格' }],
    ['no options', { price_options: [] }, { price_options: '请选择默认下单价格' }],
    ['a package with price 0 but no name', { optional_packages: [{ id: 'p', name: '', content: '', price: 0, settlement_price: undefined }] }, { optional_packages: '自选包需填写名称和正确的价格/结算价' }],
    ['a named package without prices', { optional_packages: [{ id: 'p', name: '接机', content: '', price: undefined, settlement_price: 0 }] }, { optional_packages: '自选包需填写名称和正确的价格/结算价' }],
    ['an empty package is ignored', { optional_packages: [{ id: 'p', name: '', content: ' ', price: undefined, settlement_price: undefined }] }, {}],
  ])('checks: %s', (_what, patch, errors) => expect(routeFormErrors(validForm(patch))).toEqual(errors))

  test('the built record overlays the edited one', () => {
    const form = validForm({
      duration_days: 5, status: 'draft', leader_id: 'E1', overview_items: [{ id: 'o', content: ' 看山 ' }, { id: 'o2', content: ' ' }],
      price_options: [{ id: 'a', description: ' 成人 ', price: 100, settlement_price: 80, is_default: false, status: 'active' }, { id: 'b', description: '早鸟', price: 90, settlement_price: 70, is_default: true, status: 'inactive' }],
      itineraries: [{ id: 'd', title: ' 抵达 ', transportation: '飞机', accommodation: '', meals: '', attractions: '', description: '' }],
      optional_packages: [{ id: 'p', name: ' 接机 ', content: ' 专车 ', price: 50, settlement_price: 30 }, { id: 'q', name: '', content: '', price: undefined, settlement_price: undefined }],
      description: ' <p>x</p> ',
    })
    const owners = ownerOptions(EMPLOYEES, 'E1')
    const built = builtRouteRecord(form, { id: ' T1 ', extra: 'kept', share_view_count: 3 }, TYPES, owners)
    expect(built).toMatchObject({
      extra: 'kept', id: 'T1', product_id: 'T1', title: '丽江五日', name: '丽江五日', subtitle: '丽江 / 5天 / 早鸟',
      status: '草稿', product_status: '草稿', product_status_code: 'draft', tone: 'warn', tab: 'review', tags: ['国内游', '长线'],
      amount: 90, adult_price: 90, settlement_price: 70, tour_type: '国内游', line_type: '长线', duration_days: 5, duration: 5,
      leader_id: 'E1', leader_name: '李计调', owner: '李计调', owner_id: '李计调', overview: '看山', highlights: '', description: '<p>x</p>', share_view_count: 3,
    })
    expect(built.price_options).toEqual([
      { id: 'a', description: '成人', price: 100, settlement_price: 80, is_default: false, status: 'active', sort: 1 },
      { id: 'b', description: '早鸟', price: 90, settlement_price: 70, is_default: true, status: 'inactive', sort: 2 },
    ])
    expect(built.itineraries).toEqual([{ id: 'd', day_number: 1, title: '抵达', transportation: '飞机', accommodation: '', meals: '', attractions: '', description: '' }])
    expect(built.optional_fee_packages).toEqual([{ id: 'p', name: '接机', content: '专车', price: 50, settlement_price: 30 }])
    // no owner: 未指定, unless the record's unmatched name was kept
    expect(builtRouteRecord(validForm(), null, TYPES, owners)).toMatchObject({ id: '', leader_id: '', leader_name: '未指定', share_view_count: 0 })
    expect(builtRouteRecord(validForm({ leader_name: '外聘导游' }), null, TYPES, owners)).toMatchObject({ leader_id: '', leader_name: '外聘导游' })
  })
})

describe('route pictures', () => {
  const MB = 1024 * 1024
  const KIND = '仅支持 JPG、PNG、GIF、WEBP、BMP 图片'
  test.each<[string, string, number, string, string]>([
    ['a.JPG', 'image/jpeg', 5 * MB, '', ''],
    ['a.jfif', '', 1, '', ''],
    ['a.png', 'image/png', 5 * MB + 1, '描述图片不能超过 5MB', '封面图片不能超过 5MB'],
    ['a.svg', 'image/svg+xml', 1, KIND, KIND],
    ['a.png', 'image/svg+xml', 1, KIND, KIND],
    ['a.webp', 'application/octet-stream', 1, KIND, ''],
    ['noextension', 'image/png', 1, KIND, KIND],
  ])('image %s (%s, %i bytes): description %j, cover %j', (name, type, size, description, cover) => {
    expect([imageFileProblem({ name, type, size }), coverFileProblem({ name, type, size })]).toEqual([description, cover])
  })

  test.each<[string, string, number, boolean]>([
    ['a.pdf', 'application/pdf', 50 * MB, true],
    ['a.PDF', '', 1, true],
    ['a.pdf', 'application/pdf', 50 * MB + 1, false],
    ['a.pdf', 'image/png', 1, false],
    ['a.png', 'application/pdf', 1, false],
  ])('PDF %s (%s, %i bytes) accepted: %s', (name, type, size, accepted) => {
    expect(pdfFileProblem({ name, type, size })).toBe(accepted ? '' : '仅支持 PDF，文件不能超过 50MB')
  })

  test('a conversion answer: page images by page, then the plain list, without blanks and repeats', () => {
    expect(pdfAnswerAddresses({
      images: [{ page: 2, url: 'https://f.example/2.png' }, { page: 1, file_url: 'https://f.example/1.png' }, { page: 3, preview_url: '' }, null],
      urls: ['https://f.example/1.png', 'https://f.example/extra.png', '', 'javascript:alert(1)'],
    })).toEqual(['https://f.example/1.png', 'https://f.example/2.png', 'https://f.example/extra.png'])
    expect(pdfAnswerAddresses(null)).toEqual([])
  })
})
