import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { receiptPrintDefaults } from '../../enterprise/receiptPrint'
import { normalizeEnterpriseInfo, useEnterpriseStore } from '../../enterprise/store'
import { serviceAnswer, useTestStoreContainer } from '../helpers/serviceAnswer'

beforeEach(useTestStoreContainer)
afterEach(() => vi.unstubAllGlobals())

describe('enterprise store', () => {
  test('normalises the enterprise record with empty texts for what is missing', () => {
    expect(normalizeEnterpriseInfo({ id: 'e1', name: '青禾', logo: null, receipt_print_settings: [1] } as never)).toEqual({
      enterprise_id: 'e1',
      name: '青禾',
      short_name: '',
      contact_phone: '',
      contact_email: '',
      address: '',
      description: '',
      logo: '',
      receipt_print_settings: receiptPrintDefaults(),
    })
  })

  test('loads the roles page into role rows; a failed load keeps the list', async () => {
    const fetch = vi.fn(async () =>
      serviceAnswer({
        data: [
          { role_id: 'r1', code: 'finance', name: '财务人员', permissions: ['finance.view'], menus: ['/finance/records'], is_system: true, status: 'active' },
          { role_id: 'r2', code: 'reception', name: '', permissions: null, status: 'inactive' },
        ],
        total: 2,
      }),
    )
    vi.stubGlobal('fetch', fetch)
    const store = useEnterpriseStore()
    await store.loadRoles()
    expect(String((fetch.mock.calls[0] as unknown[])[0])).toBe('http://service.test/api/roles?page=1&per_page=500')
    expect(store.rows('enterprise-roles').map((r) => [r.id, r.title, r.role_code, r.permission_codes, r.is_system, r.tone])).toEqual([
      ['r1', '财务', 'finance', ['finance.view'], 'true', 'success'],
      ['r2', '自定义角色', 'reception', [], 'false', 'info'],
    ])
    vi.stubGlobal('fetch', vi.fn(async () => serviceAnswer(null, 500)))
    await expect(store.loadRoles()).rejects.toBeTruthy()
    expect(store.rows('enterprise-roles')).toHaveLength(2)
  })
})
