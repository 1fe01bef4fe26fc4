// Clocking in the real program without a position: with the page's request
// refused by the host and with the position service failing, the clock-in
// sends {} and the server's fence rule decides (refused in reject mode,
// recorded as an exception in allow mode). The test position is read once per
// program start, so each mode has a program of its own; the fixed position
// is in office.test.mjs. Also: the program goes by its desktop file's name.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { DEMO_PASSWORD, standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, hangMs, invoke, signedInProgram, x11Windows } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable
const REFUSAL = '未获取到定位信息，无法校验考勤范围'

/** The administrator's calls on the stand-in, for the fence rules. */
async function administrator(url) {
  const login = await fetch(`${url}/api/users/login`, {
    method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
  })
  const token = (await login.json()).data.token
  return async (method, apiPath, body) => {
    const res = await fetch(`${url}/api/${apiPath}`, {
      method, headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' }, body: JSON.stringify(body),
    })
    assert.equal(res.status, 200, `${method} ${apiPath}`)
    return (await res.json()).data
  }
}

const fenceRule = (mode) => ({
  work_start_time: '09:00', work_end_time: '18:00', work_periods: [{ name: '常规班次', start_time: '09:00', end_time: '18:00' }],
  geofence_enabled: true, geofence_failure_mode: mode, max_location_accuracy_meters: 100,
})

for (const { position, username } of [{ position: 'deny', username: 'manager' }, { position: 'fail', username: 'manager' }]) {
  describe(`a clock-in whose position is ${position === 'deny' ? 'refused by the host' : 'not found'}`, { skip: ready ? false : 'program or stand-in not built' }, () => {
    let program, admin

    before(async () => {
      program = await signedInProgram({
        username,
        desktop: { env: { MIROVEL_TEST_GEOLOCATION: position } },
        prepare: async ({ service }) => {
          admin = await administrator(service.url)
          await admin('PUT', 'attendance/settings', fenceRule('reject'))
        },
      })
    })
    after(async () => {
      if (program) await program.stop()
    })

    test('sends {} and shows the refusal in reject mode, then clocks as an exception in allow mode', async () => {
      const { driver, service, ui, go, waitFor, bodyText, api } = program
      const clockIns = async () => (await service.control.requests()).filter((r) => r.method === 'POST' && r.path === '/api/attendance/clock-in')
      await go('#/office/attendance', '.attendance__clock')
      const button = () => driver.executeScript("const b = document.querySelector('.attendance__clock'); return b.disabled ? '' : b.innerText.trim()")
      await waitFor('the clock button', async () => (await button()) === '上班打卡')
      await (await ui.css('.attendance__clock')).click()
      await waitFor('the server refusal', async () => (await bodyText()).includes(REFUSAL), 30000)
      assert.deepEqual((await clockIns()).map((r) => r.body), [{}])
      assert.equal(await api('attendance/today'), null)
      await checkLayout(driver, `attendance-clock-${position}-refused`)

      await admin('PUT', 'attendance/settings', fenceRule('allow'))
      await waitFor('the clock button again', async () => (await button()) === '上班打卡')
      await (await ui.css('.attendance__clock')).click()
      await waitFor('the clock-in', async () => (await bodyText()).includes('上班打卡成功'), 30000)
      assert.deepEqual((await clockIns()).map((r) => r.body), [{}, {}])
      const today = await api('attendance/today')
      assert.equal(today.location_exception, true)
      assert.equal(today.location_note, REFUSAL)
      await waitFor('the clock-out step', async () => (await button()) === '下班打卡')
      await checkLayout(driver, `attendance-clock-${position}-allowed`)
      // what the page was told: refused (1) or no position found (2)
      const code = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
        navigator.geolocation.getCurrentPosition(() => done(0), (e) => done(e.code), { maximumAge: 0, timeout: ${hangMs(10000)} })`)
      assert.equal(code, position === 'deny' ? 1 : 2)
    })

    if (position === 'deny') {
      test('the windows carry the desktop file\'s class', async () => {
        const { driver, mainHandle } = program
        await driver.switchTo().window(mainHandle)
        const title = (await invoke(driver, 'plugin:window|title')).value
        const main = (await x11Windows(program.app.display)).find((w) => w.name === title)
        const wmClass = execFileSync('xprop', ['-id', main.id, 'WM_CLASS'], { env: { ...process.env, DISPLAY: program.app.display }, encoding: 'utf8' })
        assert.match(wmClass, /"mirovel-desktop-v2"/)
      })
    }
  })
}
