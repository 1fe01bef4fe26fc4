// Lint rule: the folders of web/ stand in rows, and a file imports only its own
// folder and the rows below it (by import, re-export, dynamic import or
// import.meta.glob): never a row above, never another folder of its own row.
// What a lower row needs from above is handed in (app/wiring.ts, the page
// table, topics, slots). The order list (orderList/) is a top unit of its
// own. No import is excused.
import path from 'node:path'

const webRoot = path.resolve(import.meta.dirname, '..')

/** Folder (or unit) → row; a higher row stands above. */
export const ROWS = {
  core: 0,
  shell: 1,
  engine: 2,
  enterprise: 3,
  customers: 4,
  departures: 4,
  payments: 4,
  office: 4,
  products: 5,
  orders: 6,
  finance: 7,
  marketing: 7,
  messages: 7,
  costs: 8,
  goods: 8,
  orderList: 9,
  // the wiring above everything
  app: 10,
}
const TOP = Math.max(...Object.values(ROWS))


/** Files whose import.meta.glob collects pieces by name from every folder (the inversion points). */
export const GLOB_WIRING = ['customers/contributions.ts', 'engine/slots.ts', 'shell/handlers/discover.ts']

/** The unit of a path inside web/ ('' outside the rows: tests, tooling, the root). */
export function unitOf(fromWeb) {
  const parts = fromWeb.split(path.sep)
  if (parts.length < 2) return ''
  return parts[0] in ROWS ? parts[0] : parts[0] === '*' ? '*' : ''
}

/** The unit a relative reference from `file` lands in, or null outside web/ or for a bare package. */
export function targetUnit(file, reference) {
  if (typeof reference !== 'string' || !reference.startsWith('.')) return null
  const fromWeb = path.relative(webRoot, path.resolve(path.dirname(file), reference))
  if (fromWeb.startsWith('..') || path.isAbsolute(fromWeb)) return null
  // a reference to a folder itself (`../engine`) lands in that folder
  return unitOf(path.join(fromWeb, '_')) || null
}

function globPatterns(node) {
  const [first] = node.arguments
  if (!first) return []
  if (first.type === 'Literal') return [first]
  if (first.type === 'ArrayExpression') return first.elements.filter((element) => element && element.type === 'Literal')
  return []
}

const isImportMetaGlob = (callee) =>
  callee.type === 'MemberExpression' &&
  callee.object.type === 'MetaProperty' &&
  callee.object.meta.name === 'import' &&
  callee.property.type === 'Identifier' &&
  callee.property.name === 'glob'

export const layers = {
  meta: {
    type: 'problem',
    docs: { description: 'a folder of web/ imports only its own folder and the rows below it' },
    schema: [],
    messages: {
      upward: 'web/{{from}}/ (row {{fromRow}}) must not import from web/{{folder}}/ (row {{row}}): {{reference}}; hand it in from above instead',
      peer: 'web/{{from}}/ and web/{{folder}}/ stand in one row (row {{row}}): {{reference}}; share it through a lower row or hand it in',
    },
  },
  create(context) {
    const file = context.filename
    const fromWeb = path.relative(webRoot, file)
    const from = fromWeb.startsWith('..') ? '' : unitOf(fromWeb)
    if (!from || from === '*') return {}
    const check = (node, glob = false) => {
      if (!node || node.type !== 'Literal') return
      const raw = String(node.value)
      // a negated glob pattern takes files out; it imports nothing
      if (glob && raw.startsWith('!')) return
      const folder = targetUnit(file, raw)
      if (!folder || folder === from) return
      // a glob over every folder reaches every row: the wiring's alone, and the named inversion points'
      if (folder === '*' && (ROWS[from] === TOP || (glob && GLOB_WIRING.includes(fromWeb.split(path.sep).join('/'))))) return
      const row = folder === '*' ? TOP : ROWS[folder]
      if (row < ROWS[from]) return
      const data = { from, fromRow: String(ROWS[from]), folder, row: folder === '*' ? 'every' : String(row), reference: raw }
      context.report({ node, messageId: row === ROWS[from] && folder !== '*' ? 'peer' : 'upward', data })
    }
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
      CallExpression: (node) => {
        if (isImportMetaGlob(node.callee)) for (const pattern of globPatterns(node)) check(pattern, true)
      },
    }
  },
}

export default { rules: { layers } }
