// Lint rule: a page reads the user's rights through shell/useAccess.ts (useAccess, or permits
// for a helper given the user and the role's codes), so every offer sees the role's codes
// when the user has none of their own. The raw checks of core/permissions.ts are called
// only there and in core/permissions.ts itself.
import path from 'node:path'

const webRoot = path.resolve(import.meta.dirname, '..')
const ALLOWED = new Set([path.join(webRoot, 'core', 'permissions.ts'), path.join(webRoot, 'shell', 'useAccess.ts')])
const RAW = new Set(['hasPermission', 'hasAnyPermission'])

export const accessReading = {
  meta: {
    type: 'problem',
    docs: { description: 'rights are read through useAccess / permits (shell/useAccess.ts)' },
    schema: [],
    messages: { raw: '{{name}} is read through useAccess().can / permits (shell/useAccess.ts), which apply the role\'s codes' },
  },
  create(context) {
    if (ALLOWED.has(context.filename)) return {}
    const report = (node, name) => context.report({ node, messageId: 'raw', data: { name } })
    return {
      ImportSpecifier: (node) => {
        const name = node.imported.type === 'Identifier' ? node.imported.name : node.imported.value
        if (RAW.has(name)) report(node, name)
      },
      CallExpression: (node) => {
        const callee = node.callee
        if (callee.type === 'Identifier' && RAW.has(callee.name)) report(node, callee.name)
        else if (callee.type === 'MemberExpression' && !callee.computed && callee.property.type === 'Identifier' && RAW.has(callee.property.name)) report(node, callee.property.name)
      },
    }
  },
}

export default { rules: { 'access-reading': accessReading } }
