// Starts a local stand-in service for one test file (in-memory data, test
// control on, a free port), so files running in parallel never share one.
// When the service's folder is not in this checkout, those tests are skipped.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync } from 'node:fs'
import { resolve } from 'node:path'

export const serviceDir = process.env.STAND_IN_DIR
  ? resolve(process.env.STAND_IN_DIR)
  : resolve(__dirname, '../../../local-service')

export const standInAvailable = existsSync(resolve(serviceDir, 'package.json')) && process.env.SKIP_STAND_IN !== '1'

export interface RunningStandIn {
  url: string
  stop: () => Promise<void>
}

export async function startStandIn(): Promise<RunningStandIn> {
  const child: ChildProcess = spawn(
    'npm',
    ['--prefix', serviceDir, 'start', '--silent', '--', '--memory', '--test-control', '--port', '0'],
    { stdio: ['ignore', 'pipe', 'pipe'], detached: true },
  )
  let stderr = ''
  child.stderr?.on('data', (chunk: Buffer) => {
    stderr += chunk.toString()
  })
  const url = await new Promise<string>((resolveUrl, reject) => {
    let out = ''
    const timer = setTimeout(() => reject(new Error(`stand-in did not start in 30 s\n${stderr}`)), 30000)
    child.stdout?.on('data', (chunk: Buffer) => {
      out += chunk.toString()
      const match = /LISTENING (http:\/\/\S+)/.exec(out)
      if (match) {
        clearTimeout(timer)
        resolveUrl(match[1]!)
      }
    })
    child.on('exit', (code) => {
      clearTimeout(timer)
      reject(new Error(`stand-in exited with ${code}\n${stderr}`))
    })
  })
  return {
    url,
    stop: async () => {
      if (child.exitCode !== null || child.pid === undefined) return
      const exited = new Promise((r) => child.once('exit', r))
      // npm starts the service as its child: end the whole group we started
      process.kill(-child.pid, 'SIGTERM')
      await exited
    },
  }
}
