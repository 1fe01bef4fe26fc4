// Starts the local stand-in service once for the unit tests that talk to a
// real service (in-memory data, test control on, a free port). When the
// service's folder is not in this checkout, those tests are skipped.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync } from 'node:fs'
import { resolve } from 'node:path'
import 'vitest'
import type { TestProject } from 'vitest/node'

declare module 'vitest' {
  export interface ProvidedContext {
    standInUrl: string
  }
}

const serviceDir = resolve(__dirname, '../../../local-service')

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  if (!existsSync(resolve(serviceDir, 'package.json')) || process.env.SKIP_STAND_IN === '1') {
    project.provide('standInUrl', '')
    return async () => undefined
  }
  const child: ChildProcess = spawn('npm', ['--prefix', serviceDir, 'start', '--silent', '--', '--memory', '--test-control', '--port', '0'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: false,
  })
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
  project.provide('standInUrl', url)
  return async () => {
    if (child.exitCode === null) {
      child.kill('SIGTERM')
      await new Promise((r) => child.once('exit', r))
    }
  }
}
