// Memory of a process tree as its footprint: the distinct physical pages
// mapped by any of its processes, each counted once however many of them map
// it (read from /proc/<pid>/pagemap, which gives page frame numbers to root
// only), plus the distinct swap slots. PSS is read beside it: it splits pages
// shared with processes outside the tree, so it moves with whatever else
// runs on the machine, while the footprint does not.
import { closeSync, openSync, readFileSync, readSync } from 'node:fs'
import { descendants } from '../e2e/desktop/harness.mjs'

const PAGE = 4096
const CHUNK_PAGES = 1 << 16

/** Mappings with resident or swapped pages, from /proc/<pid>/smaps. */
function residentMappings(pid) {
  const text = readFileSync(`/proc/${pid}/smaps`, 'utf8')
  const out = []
  let current = null
  for (const line of text.split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ (\d+)\s*(.*)$/.exec(line)
    if (head) {
      const path = head[4]
      current = { start: parseInt(head[1], 16), end: parseInt(head[2], 16), anon: isAnonymous(head[3], path), rss: 0, swap: 0 }
      out.push(current)
      continue
    }
    if (!current) continue
    const field = /^(Rss|Swap):\s+(\d+) kB/.exec(line)
    if (field) current[field[1] === 'Rss' ? 'rss' : 'swap'] = Number(field[2])
  }
  return out.filter((m) => m.rss > 0 || m.swap > 0)
}

// Anonymous: no file behind it (heap, stacks, shared memory of the graphics
// and IPC buffers); everything else is file-backed (libraries, fonts, caches).
function isAnonymous(inode, path) {
  if (!path || path.startsWith('[')) return true
  return inode === '0' || path.startsWith('/memfd:') || path.startsWith('/dev/shm/') || path.startsWith('/SYSV')
}

/** Adds one process's pages to the sets; gives its own distinct page count. */
function addProcess(pid, sets) {
  const maps = residentMappings(pid)
  const fd = openSync(`/proc/${pid}/pagemap`, 'r')
  const buf = Buffer.alloc(CHUNK_PAGES * 8)
  let own = 0
  let zeroFrames = 0
  try {
    for (const m of maps) {
      for (let page = m.start / PAGE; page < m.end / PAGE; page += CHUNK_PAGES) {
        const count = Math.min(CHUNK_PAGES, m.end / PAGE - page)
        const got = readSync(fd, buf, 0, count * 8, page * 8) / 8
        for (let i = 0; i < got; i++) {
          const hi = buf.readUInt32LE(i * 8 + 4)
          if (!(hi & 0xc0000000)) continue
          const value = (hi & 0x7fffff) * 0x100000000 + buf.readUInt32LE(i * 8)
          own++
          if (hi & 0x80000000) {
            if (value === 0) zeroFrames++
            ;(m.anon ? sets.anon : sets.file).add(value)
          } else {
            sets.swap.add(value)
          }
        }
      }
    }
  } finally {
    closeSync(fd)
  }
  if (zeroFrames > 0 && zeroFrames === own) throw new Error('page frame numbers read as 0: the footprint needs root (CAP_SYS_ADMIN)')
  return own
}

function pssKiB(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
  return Number(/^Pss:\s+(\d+) kB/m.exec(text)?.[1] ?? 0)
}

/**
 * Footprint of `pid` and all its descendants, in KiB: { total, anon, file,
 * swap, pss, processes: [{ pid, name, kib, pssKiB }] }. A page that is both
 * in a file mapping of one process and an anonymous one of another (rare)
 * counts in both kinds but once in the total.
 */
export async function footprint(pid) {
  const procs = [{ pid, name: commName(pid) }, ...(await descendants(pid))]
  const sets = { anon: new Set(), file: new Set(), swap: new Set() }
  const processes = []
  let pss = 0
  for (const p of procs) {
    try {
      const pages = addProcess(p.pid, sets)
      const ownPss = pssKiB(p.pid)
      pss += ownPss
      processes.push({ pid: p.pid, name: p.name, kib: (pages * PAGE) / 1024, pssKiB: ownPss })
    } catch (error) {
      if (error.code === 'ENOENT' || error.code === 'ESRCH') continue // gone meanwhile
      throw error
    }
  }
  const frames = new Set([...sets.anon, ...sets.file])
  const kib = (n) => (n * PAGE) / 1024
  return { total: kib(frames.size + sets.swap.size), anon: kib(sets.anon.size), file: kib(sets.file.size), swap: kib(sets.swap.size), pss, processes }
}

function commName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
  } catch {
    return '?'
  }
}
