// The API client against the real stand-in service (not a mocked fetch).
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { api } from '../../../app/api'
import {
  AUTH_EXPIRED_EVENT,
  apiDownload,
  apiRequest,
  clearAuthToken,
  configureApiClient,
  getAuthToken,
  resolveApiAssetURL,
  resolveOriginURL,
  setAuthToken,
  TEXT_INVALID_PATH_ID,
} from '../../../core/api/client'
import { ApiRequestError } from '../../../core/api/types'
import { expectConsole, notOkAnswer as notOk } from '../../helpers/console'
import { currentStandInUrl, DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

async function failure(promise: Promise<unknown>): Promise<{ message: string; status: number }> {
  const error = await promise.then(
    () => {
      throw new Error('expected a failure')
    },
    (e: unknown) => e,
  )
  expect(error).toBeInstanceOf(ApiRequestError)
  const { message, status } = error as ApiRequestError
  return { message, status }
}

/** The request has reached the service (where a rule holds it). */
const reachedService = (path: string) =>
  waitUntil(`${path} to reach the service`, async () => expect((await standIn.requests()).some((r) => r.path === path)).toBe(true))

function countExpiredEvents(): { count: () => number; stop: () => void } {
  let n = 0
  const handler = () => (n += 1)
  window.addEventListener(AUTH_EXPIRED_EVENT, handler)
  return { count: () => n, stop: () => window.removeEventListener(AUTH_EXPIRED_EVENT, handler) }
}

async function signIn(username = 'admin'): Promise<void> {
  const answer = await api.login(username, DEMO_PASSWORD)
  setAuthToken(String(answer.token))
}

describe('address helpers', () => {
  beforeAll(() => configureApiClient({ baseUrl: 'https://svc.example.cn/api/', origin: 'https://svc.example.cn' }))
  test.each([
    ['x.png', 'https://svc.example.cn/api/x.png'],
    ['uploads/a.png', 'https://svc.example.cn/api/uploads/a.png'],
    ['/uploads/a.png', 'https://svc.example.cn/uploads/a.png'],
    ['https://cdn.example.cn/a.png', 'https://cdn.example.cn/a.png'],
    [' JavaScript:alert(1)', ''],
    ['data:image/png;base64,AA', ''],
    ['blob:https://x/1', ''],
    ['', ''],
  ])('resolveApiAssetURL(%s)', (value, expected) => expect(resolveApiAssetURL(value)).toBe(expected))

  test.each([
    ['/x.png', 'https://svc.example.cn/x.png'],
    ['//evil.example/x.png', ''],
    ['javascript:alert(1)', ''],
    ['x.png', ''],
    ['http://other.example/x', 'http://other.example/x'],
  ])('resolveOriginURL(%s)', (value, expected) => expect(resolveOriginURL(value)).toBe(expected))
})

describe.skipIf(!standInAvailable)('against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    localStorage.clear()
    clearAuthToken()
    await standIn.reset()
  })
  afterEach(async () => {
    await standIn.clearRules()
  })

  test('sign-in, then requests carry the bearer token, JSON type only with a body, and only filled query fields', async () => {
    await signIn()
    expect(getAuthToken()).not.toBe('')
    await standIn.clearRequests()
    const user = await apiRequest<Record<string, unknown>>('/users/current', {
      query: { page: 1, keyword: '', status: null, missing: undefined, flag: false, zero: 0 },
    })
    expect(user).toMatchObject({ username: 'admin' })
    const [logged] = await standIn.requests()
    expect(logged).toMatchObject({ method: 'GET', path: '/api/users/current', hasAuthorization: true })
    expect(logged!.query).toEqual({ page: '1', flag: 'false', zero: '0' })
    expect(logged!.contentType ?? '').not.toContain('json')
  })

  test('the login request sends client_type and a JSON body; the password never shows in the log', async () => {
    await signIn()
    const login = (await standIn.requests()).find((r) => r.path === '/api/users/login')!
    expect(login.contentType).toContain('application/json')
    expect(login.body).toMatchObject({ username: 'admin', password: '***', client_type: 'enterprise_desktop' })
  })

  test('a wrong password is a 401 that clears nothing and raises no expiry', async () => {
    await signIn()
    const token = getAuthToken()
    const expired = countExpiredEvents()
    const error = await failure(api.login('admin', 'wrong-password'))
    expired.stop()
    await expectConsole('error', notOk('POST', '/api/users/login', 401))
    // the service's own Chinese text is shown as it is; without one, the sign-in status text
    expect(error.status).toBe(401)
    expect(error.message).toMatch(/^用户名或密码错误/)
    expect(getAuthToken()).toBe(token)
    expect(expired.count()).toBe(0)
  })

  test.each([
    ['204 gives nothing', { status: 204 }, { value: undefined }],
    ['{code: 0} without data gives nothing', { status: 200, body: { code: 0, message: 'ok' } }, { value: undefined }],
    ['data null is a result', { status: 200, body: { code: 0, message: 'ok', data: null } }, { value: null }],
    [
      'no code and no data cannot be read',
      { status: 200, body: {} },
      { error: { message: '服务器返回的数据无法读取，请稍后重试；若持续出现请联系管理员', status: 200 } },
    ],
    [
      'a failing code inside HTTP 200',
      { status: 200, body: { code: 422, message: 'validation failed', errors: { phone: ['required'] } } },
      { error: { message: '联系电话：不能为空', status: 422 } },
    ],
    [
      'envelope 401 in HTTP 200 is an ordinary failure',
      { status: 200, body: { code: 401, message: '' } },
      { error: { message: '登录状态已失效，请重新登录', status: 401 }, keepsToken: true },
    ],
    [
      'a 500 with a text body',
      { status: 500, body: 'upstream exploded', contentType: 'text/plain' },
      { error: { message: '服务器处理异常，请稍后重试；若持续出现请联系管理员', status: 500 } },
    ],
    [
      'a 409 with a Chinese message',
      { status: 409, body: { code: 409, message: '订单已被他人修改', data: null } },
      { error: { message: '订单已被他人修改', status: 409 } },
    ],
    [
      'a 403',
      { status: 403, body: { code: 403, message: 'forbidden', data: null } },
      { error: { message: '当前账号无权执行此操作，请联系管理员开通权限', status: 403 } },
    ],
  ])('%s', async (_name, fail, expected) => {
    await signIn()
    const token = getAuthToken()
    await standIn.rule({ method: 'GET', path: '/api/users/current', fail, times: 1 })
    const expiredEvents = countExpiredEvents()
    const outcome = apiRequest('users/current')
    if ('error' in expected) {
      expect(await failure(outcome)).toEqual(expected.error)
    } else {
      expect(await outcome).toEqual(expected.value)
    }
    if (fail.status >= 400) await expectConsole('error', notOk('GET', '/api/users/current', fail.status))
    expiredEvents.stop()
    expect(expiredEvents.count()).toBe(0)
    expect(getAuthToken()).toBe(token)
  })

  test('three parallel 401 answers raise one expiry; after the next sign-in a 401 raises it again', async () => {
    await signIn()
    await standIn.invalidateTokens()
    const expired = countExpiredEvents()
    const errors = await Promise.all([1, 2, 3].map(() => failure(api.currentUser())))
    expect(expired.count()).toBe(1)
    // the first 401 cancels the rest, which then fail as "session changed" or "expired"
    expect(errors.some((e) => e.message === '登录状态已失效，请重新登录' && e.status === 401)).toBe(true)
    for (const e of errors) expect([401, 0]).toContain(e.status)
    expect(getAuthToken()).toBe('')
    await signIn()
    await standIn.invalidateTokens()
    await failure(api.currentUser())
    expect(expired.count()).toBe(2)
    expired.stop()
    // each request either got its 401 or was cancelled on the way
    expect((await expectConsole('error', notOk('GET', '/api/users/current', 401))).length).toBeGreaterThanOrEqual(2)
  })

  test('a token change cancels a request still waiting for its answer (status 0, offline text)', async () => {
    await signIn()
    await standIn.rule({ path: '/api/users/current', holdUntilReleased: true, times: 1 })
    await standIn.clearRequests()
    const pending = failure(api.currentUser())
    await reachedService('/api/users/current')
    setAuthToken('another-token')
    // a cancel is quiet, as in a browser: the console guard sees nothing
    expect(await pending).toEqual({ message: '无法连接服务器，请检查网络连接后重试', status: 0 })
  })

  test('an answer whose body arrives after the token changed fails as a changed session', async () => {
    await signIn()
    await standIn.rule({ path: '/api/users/current', holdBodyUntilReleased: true, times: 1 })
    const fetched = vi.spyOn(globalThis, 'fetch')
    const pending = failure(api.currentUser())
    // fetch settles with the headers; the body waits for the release
    await fetched.mock.results[0]!.value
    fetched.mockRestore()
    clearAuthToken()
    await standIn.release()
    expect(await pending).toEqual({ message: '登录会话已变更，请重新操作', status: 0 })
  })

  test("the caller's own signal cancels a request that would never be answered", async () => {
    await signIn()
    await standIn.rule({ path: '/api/users/current', neverAnswer: true, times: 1 })
    const controller = new AbortController()
    await standIn.clearRequests()
    const pending = failure(apiRequest('users/current', { signal: controller.signal }))
    await reachedService('/api/users/current')
    controller.abort()
    // a cancel is quiet, as in a browser: the console guard sees nothing
    expect(await pending).toEqual({ message: '无法连接服务器，请检查网络连接后重试', status: 0 })
  })

  test('a service that is not there fails with status 0', async () => {
    configureApiClient({ baseUrl: 'http://127.0.0.1:9/api' })
    try {
      expect(await failure(api.currentUser())).toEqual({ message: '无法连接服务器，请检查网络连接后重试', status: 0 })
      await expectConsole('error', /^Error: connect ECONNREFUSED 127\.0\.0\.1:9$/)
    } finally {
      configureApiClient({ baseUrl: `${currentStandInUrl()}/api` })
    }
  })

  test('downloads: bytes on success, the error text on failure, expiry on any 401', async () => {
    await signIn()
    await standIn.rule({ path: '/api/downloads/sample', fail: { status: 200, body: 'a,b\r\n1,2', contentType: 'text/csv' }, times: 1 })
    const blob = await apiDownload('downloads/sample', { query: { month: '2026-01' } })
    expect(await blob.text()).toBe('a,b\r\n1,2')
    const logged = (await standIn.requests()).find((r) => r.path === '/api/downloads/sample')!
    expect(logged.hasAuthorization).toBe(true)
    expect(logged.contentType ?? '').toBe('')

    await standIn.rule({ path: '/api/downloads/sample', fail: { status: 404, body: { code: 404, message: 'not found', data: null } }, times: 1 })
    expect(await failure(apiDownload('downloads/sample'))).toEqual({ message: '请求的数据不存在或已被删除，请刷新后重试', status: 404 })

    const expired = countExpiredEvents()
    await standIn.rule({ path: '/api/downloads/sample', fail: { status: 401, body: { code: 401, message: '' } }, times: 1 })
    expect(await failure(apiDownload('downloads/sample'))).toEqual({ message: '登录状态已失效，请重新登录', status: 401 })
    expect(expired.count()).toBe(1)
    expired.stop()
    await expectConsole('error', [notOk('GET', '/api/downloads/sample', 404), notOk('GET', '/api/downloads/sample', 401)])
  })

  test('files: upload, controlled upload with its scan status, PDF pages', async () => {
    await signIn()
    const uploaded = await api.uploadFile(new File(['hello'], 'hello.txt', { type: 'text/plain' }))
    const address = resolveApiAssetURL(uploaded.url ?? uploaded.file_url ?? uploaded.preview_url)
    expect(address).toMatch(/^http:\/\/127\.0\.0\.1:\d+\//)
    expect(await (await globalThis.fetch(address)).text()).toBe('hello')

    const controlled = await api.uploadControlledFile(new File(['%PDF-1.4'], 'v.pdf', { type: 'application/pdf' }), 'tour_cost_claim_business')
    expect(controlled.file_id).toBeTruthy()
    const status = await api.getControlledFileScanStatus(controlled.file_id)
    expect(status.scan_status ?? status.status).toBeTruthy()
    const multipart = (await standIn.requests()).find((r) => r.path === '/api/files/controlled-upload')!
    expect(multipart.contentType).toContain('multipart/form-data')
  })

  test('an identifier with path characters stays one path segment', async () => {
    await signIn()
    await standIn.clearRequests()
    await failure(api.getControlledFileScanStatus('../../users/current?x=1'))
    const logged = await standIn.requests()
    expect(logged).toHaveLength(1)
    expect(logged[0]!.path).toMatch(/^\/api\/files\/controlled\/.+\/scan-status$/)
    expect(logged[0]!.query).toEqual({})
    await expectConsole('error', notOk('GET', logged[0]!.path, 404))
  })

  test('identifiers that cannot be a segment, and dot segments, fail before anything is sent', async () => {
    await signIn()
    await standIn.clearRequests()
    const refused = { message: TEXT_INVALID_PATH_ID, status: 0 }
    for (const id of ['', '.', '..']) {
      expect(await failure(api.updateTodo(id, true))).toEqual(refused)
      expect(await failure(api.getControlledFileScanStatus(id))).toEqual(refused)
    }
    for (const path of ['todos/..', 'todos/../users/current', 'files/%2E%2e/x', 'todos/.']) {
      expect(await failure(apiRequest(path, { method: 'PUT' }))).toEqual(refused)
      expect(await failure(apiDownload(path))).toEqual(refused)
    }
    expect(await standIn.requests()).toEqual([])
    // dots that are part of an identifier are no dot segment
    for (const id of ['...', '%2e%2e', 'a..b']) await failure(api.updateTodo(id, true))
    expect((await standIn.requests()).map((r) => r.path)).toEqual(['/api/todos/...', '/api/todos/%252e%252e', '/api/todos/a..b'])
    await expectConsole('error', ['/api/todos/...', '/api/todos/%252e%252e', '/api/todos/a..b'].map((path) => notOk('PUT', path, 404)))
  })

  test.each([
    ['no message', { code: 401, message: '', data: null }],
    ['a generic English message', { code: 401, message: 'unauthorized', data: null }],
    ['an English message naming the password', { code: 401, message: 'wrong password', data: null }],
    ['no envelope at all', undefined],
  ])('a wrong password answered with %s reads as the sign-in text', async (_name, body) => {
    await standIn.rule({ method: 'POST', path: '/api/users/login', fail: body ? { status: 401, body } : { status: 401, body: '', contentType: 'text/plain' }, times: 1 })
    expect(await failure(api.login('admin', 'wrong-password'))).toEqual({ message: '用户名或密码错误，请检查后重新输入', status: 401 })
    await expectConsole('error', notOk('POST', '/api/users/login', 401))
  })
})
