// Lint rule: the core sits below the subsystems, so a file under web/core/
// never reaches into another folder of web/ — by import, re-export, dynamic
// import or import.meta.glob. The wiring above the subsystems is web/app/.
import path from 'node:path'

const webRoot = path.resolve(import.meta.dirname, '..')
const coreRoot = path.join(webRoot, 'core')

/** The folder of web/ that a relative reference from `file` lands in, when that is not core. */
function foreignFolder(file, reference) {
  if (typeof reference !== 'string' || !reference.startsWith('.')) return null
  const target = path.resolve(path.dirname(file), reference)
  const fromWeb = path.relative(webRoot, target)
  if (fromWeb.startsWith('..') || path.isAbsolute(fromWeb)) return null
  if (target === coreRoot || target.startsWith(coreRoot + path.sep)) return null
  return fromWeb.split(path.sep)[0] || '.'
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

export const coreImports = {
  meta: {
    type: 'problem',
    docs: { description: 'files under web/core/ import nothing from the subsystem folders' },
    schema: [],
    messages: { upward: 'web/core/ must not import from web/{{folder}}/ ({{reference}}); wire it in web/app/ instead' },
  },
  create(context) {
    const file = context.filename
    if (!file.startsWith(coreRoot + path.sep)) return {}
    const check = (node) => {
      if (!node || node.type !== 'Literal') return
      const reference = String(node.value).startsWith('!') ? String(node.value).slice(1) : node.value
      const folder = foreignFolder(file, reference)
      if (folder) context.report({ node, messageId: 'upward', data: { folder, reference: String(node.value) } })
    }
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
      CallExpression: (node) => {
        if (isImportMetaGlob(node.callee)) for (const pattern of globPatterns(node)) check(pattern)
      },
    }
  },
}

export default { rules: { 'core-imports': coreImports } }
