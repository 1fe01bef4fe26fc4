// The service address: the build's settings, or the address an end-to-end
// test run hands to the page, and the time limits it may hand with it.
import { describe, expect, test } from 'vitest'
import { resolveApiSettings } from '../../core/config'
import { limits, PRODUCT_LIMITS, resolveLimits } from '../../core/limits'

const BUILD = { VITE_API_BASE_URL: 'https://erp.example.com/api/', VITE_API_ORIGIN: 'https://files.example.com/x' }
const FROM_BUILD = { baseUrl: 'https://erp.example.com/api', origin: 'https://files.example.com' }

describe('resolveApiSettings', () => {
  test.each([
    ['no build settings', {}, undefined, { baseUrl: 'http://127.0.0.1:8787/api', origin: 'http://127.0.0.1:8787' }],
    ['the build settings, trailing slashes removed', BUILD, undefined, FROM_BUILD],
    ['an origin that is not an http address falls back to the base address', { VITE_API_BASE_URL: 'https://erp.example.com/api', VITE_API_ORIGIN: 'files' }, undefined, { baseUrl: 'https://erp.example.com/api', origin: 'https://erp.example.com' }],
    ['a handed address wins, with its own origin', BUILD, { apiBaseUrl: 'http://127.0.0.1:40123/api/' }, { baseUrl: 'http://127.0.0.1:40123/api', origin: 'http://127.0.0.1:40123' }],
    ['a handed address is trimmed', BUILD, { apiBaseUrl: '  http://127.0.0.1:40123/api  ' }, { baseUrl: 'http://127.0.0.1:40123/api', origin: 'http://127.0.0.1:40123' }],
  ])('%s', (_name, build, handed, expected) => {
    expect(resolveApiSettings(build, handed)).toEqual(expected)
  })

  test.each([
    ['nothing', undefined],
    ['null', null],
    ['a bare text', 'http://127.0.0.1:40123/api'],
    ['an empty address', { apiBaseUrl: '' }],
    ['a relative address', { apiBaseUrl: '/api' }],
    ['another scheme', { apiBaseUrl: 'javascript:alert(1)' }],
    ['a file address', { apiBaseUrl: 'file:///etc/passwd' }],
    ['not a text', { apiBaseUrl: 40123 }],
    ['only an origin', { apiOrigin: 'http://127.0.0.1:40123' }],
  ])('handed settings with %s are ignored', (_name, handed) => {
    expect(resolveApiSettings(BUILD, handed)).toEqual(FROM_BUILD)
  })
})

describe('resolveLimits', () => {
  test.each([
    ['nothing handed', undefined, {}],
    ['no limits handed', { apiBaseUrl: 'http://127.0.0.1:40123/api' }, {}],
    ['known limits in range are taken', { limits: { actionWindowMs: 2000, orderRefundMs: 1 } }, { actionWindowMs: 2000, orderRefundMs: 1 }],
    ['the longest a limit may be', { limits: { lateWindowWatchMs: 310_000 } }, { lateWindowWatchMs: 310_000 }],
    [
      "the windows' own saves through main",
      { limits: { goodsActionMs: 6000, scatteredCostClaimMs: 6000, tourProductSubmitMs: 6000, employeeImportMs: 6000, balanceAdjustMs: 6000 } },
      { goodsActionMs: 6000, scatteredCostClaimMs: 6000, tourProductSubmitMs: 6000, employeeImportMs: 6000, balanceAdjustMs: 6000 },
    ],
    [
      "the supplier, ground-agent, departure cost-claim and new-departure windows' waits",
      { limits: { goodsSupplierFormMs: 6000, groundAgentFormMs: 6000, departureCostClaimMs: 6000, departureCreateMs: 6000 } },
      { goodsSupplierFormMs: 6000, groundAgentFormMs: 6000, departureCostClaimMs: 6000, departureCreateMs: 6000 },
    ],
    [
      'unknown names, non-whole, zero, negative, too long and text are ignored',
      { limits: { nosuch: 10, toString: 5, actionWindowMs: 1.5, orderCreateMs: 0, dialogOpenMs: -1, unreadRefreshMs: 310_001, paymentPollMs: '10', windowCreateMs: Number.NaN } },
      {},
    ],
    ['limits that are not an object', { limits: [1000] }, {}],
  ])('%s', (_name, handed, changed) => {
    const limits = resolveLimits(handed)
    expect(limits).toEqual({ ...PRODUCT_LIMITS, ...changed })
    expect(Object.isFrozen(limits)).toBe(true)
  })

  test('the built limits are the product ones outside an end-to-end build', () => {
    expect(limits).toEqual(PRODUCT_LIMITS)
  })
})
