// The benchmark's two small servers: the static server that gives the
// browsers the built front end (as a web server would: hashed assets cached
// for good, the start page revalidated), and the mark server that hears the
// pages' marks and hands the main window its commands.
import { createHash } from 'node:crypto'
import { existsSync, readFileSync, statSync } from 'node:fs'
import { createServer } from 'node:http'
import { extname, join, normalize, resolve, sep } from 'node:path'

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.ttf': 'font/ttf',
}

export async function serveDist(dir) {
  const root = resolve(dir)
  const files = new Map()
  const server = createServer((req, res) => {
    let path
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    } catch {
      res.writeHead(400).end()
      return
    }
    let file = normalize(join(root, path))
    if (!file.startsWith(root + sep) && file !== root) {
      res.writeHead(403).end()
      return
    }
    if (file === root || (existsSync(file) && statSync(file).isDirectory())) file = join(root, 'index.html')
    if (!existsSync(file)) {
      res.writeHead(404).end()
      return
    }
    let entry = files.get(file)
    if (!entry) {
      const body = readFileSync(file)
      entry = { body, etag: `"${createHash('sha1').update(body).digest('hex')}"` }
      files.set(file, entry)
    }
    const hashed = file.startsWith(join(root, 'assets') + sep)
    const headers = {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': hashed ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: entry.etag,
    }
    if (req.headers['if-none-match'] === entry.etag) {
      res.writeHead(304, headers).end()
      return
    }
    res.writeHead(200, headers).end(entry.body)
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) }
}

/**
 * Marks arrive as POST /mark (JSON, stamped with the arrival time too);
 * GET /next is held open until `command` queues something for the page.
 */
export async function startMarkServer(port) {
  const marks = []
  const waiters = new Set()
  let queued = []
  let pending = null
  const cors = { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' }
  const flush = () => {
    if (pending && queued.length) {
      const res = pending
      pending = null
      res.writeHead(200, { ...cors, 'Content-Type': 'application/json' }).end(JSON.stringify(queued.shift()))
    }
  }
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname
    if (req.method === 'POST' && path === '/mark') {
      let body = ''
      req.on('data', (d) => (body += d))
      req.on('end', () => {
        res.writeHead(204, cors).end()
        try {
          const mark = { ...JSON.parse(body), arrived: performance.timeOrigin + performance.now() }
          marks.push(mark)
          for (const w of [...waiters]) w()
        } catch {}
      })
    } else if (req.method === 'GET' && path === '/next') {
      // a page that polls again replaces its earlier poll
      if (pending) pending.writeHead(204, cors).end()
      pending = res
      res.on('close', () => {
        if (pending === res) pending = null
      })
      flush()
    } else {
      res.writeHead(404, cors).end()
    }
  })
  server.keepAliveTimeout = 60000
  await new Promise((resolveListen, reject) => {
    server.once('error', reject)
    server.listen(port, '127.0.0.1', resolveListen)
  })
  return {
    url: `http://127.0.0.1:${port}`,
    /** Forgets the marks and commands of the previous start. */
    reset() {
      marks.length = 0
      queued = []
      if (pending) pending.writeHead(204, cors).end()
      pending = null
    },
    command(cmd) {
      queued.push(cmd)
      flush()
    },
    /** The first mark (from index `from` on) that `test` keeps. */
    wait(test, what, timeoutMs = 30000, from = 0) {
      return new Promise((resolveWait, reject) => {
        const check = () => {
          for (let i = from; i < marks.length; i++) {
            if (test(marks[i])) {
              waiters.delete(check)
              clearTimeout(timer)
              resolveWait({ ...marks[i], index: i })
              return
            }
          }
        }
        const timer = setTimeout(() => {
          waiters.delete(check)
          reject(new Error(`no ${what} mark within ${timeoutMs} ms`))
        }, timeoutMs)
        waiters.add(check)
        check()
      })
    },
    since: (from) => marks.slice(from),
    get count() {
      return marks.length
    },
    close: () => new Promise((r) => {
      if (pending) pending.writeHead(204, cors).end()
      server.closeAllConnections?.()
      server.close(r)
    }),
  }
}
